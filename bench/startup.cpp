#include "benches.h"
#include "measure.h"
#include "table.h"

#include <QCoreApplication>

#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Milliseconds from the start to the application made, to the window built and to it shown.
enum Stage { Application, Built, Shown, Stages };

struct Run
{
    bool ok = false;
    double ms[Stages] = {};
    double peakKb = 0;
};

// Starts the program and reads what it reports: when its window was built and shown, and its
// peak resident memory.
Run start(const QString &program, const char *argument = nullptr)
{
    Run run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray path = program.toLocal8Bit();
    char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>(argument), nullptr};

    pid_t pid = 0;
    const qint64 started = wallNs();
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }

    QByteArray text;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    ::close(out[0]);

    int status = 0;
    waitpid(pid, &status, 0);
    const QList<QByteArray> lines = text.trimmed().split('\n');
    run.ok = lines.size() == Stages + 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (int i = 0; run.ok && i < Stages; ++i)
        run.ms[i] = (lines.at(i).toLongLong(&run.ok) - started) / 1e6;
    if (run.ok)
        run.peakKb = lines.at(Stages).toDouble(&run.ok);
    return run;
}

} // namespace

void benchStartup(Table &table)
{
    constexpr int Runs = 20;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString tool = dir + QStringLiteral("/bench-window-tool");
    const QString empty = dir + QStringLiteral("/bench-window-empty");
    struct Variant
    {
        QString program;
        const char *argument;
        QList<double> stageMs[Stages];
        QList<double> peakKb;
    };
    // The tool's window and the empty one are what the targets compare; the other two tell where
    // the difference goes: the port probe the window's constructor makes, and text at all.
    Variant variants[] = {{tool, nullptr, {}, {}},
                          {empty, nullptr, {}, {}},
                          {tool, "probe", {}, {}},
                          {empty, "label", {}, {}}};
    enum { Tool, Empty, Probe, Label, Variants };

    for (const Variant &v : variants)
        start(v.program, v.argument);
    int failures = 0;
    for (int i = 0; i < Runs; ++i) {
        for (int k = 0; k < Variants; ++k) {
            Variant &v = variants[(i + k) % Variants];
            const Run run = start(v.program, v.argument);
            if (!run.ok) {
                ++failures;
                continue;
            }
            for (int stage = 0; stage < Stages; ++stage)
                v.stageMs[stage].append(run.ms[stage]);
            v.peakKb.append(run.peakKb);
        }
    }
    if (failures > 0)
        table.error(QStringLiteral("start-up: %1 runs failed").arg(failures));

    auto shown = [&variants](int k) { return median(variants[k].stageMs[Shown]); };
    auto building = [&variants](int k) {
        return median(variants[k].stageMs[Built]) - median(variants[k].stageMs[Application]);
    };
    auto peak = [&variants](int k) { return median(variants[k].peakKb) / 1024; };
    table.add(
        QStringLiteral("5 start to window shown: tool / empty `QMainWindow` (%1 each)").arg(Runs),
        Table::value(shown(Tool), "ms"), Table::value(shown(Empty), "ms"),
        shown(Tool) / shown(Empty), QStringLiteral("≤ 1.3×"),
        Table::verdict(shown(Tool) <= 1.3 * shown(Empty)));
    table.add(QStringLiteral("5 peak resident memory (VmHWM): tool / empty"),
              Table::value(peak(Tool), "MiB"), Table::value(peak(Empty), "MiB"),
              peak(Tool) / peak(Empty), QStringLiteral("≤ 1.2×"),
              Table::verdict(peak(Tool) <= 1.2 * peak(Empty)));
    table.note(QStringLiteral("5: the application is made %1 ms after the start (the empty "
                              "window: %2 ms); the tool's window then takes %3 ms to build, of "
                              "which `findComPorts` alone takes %4 ms, and %5 ms more to show; "
                              "an empty window with one label of text: %6 ms to shown, %7 MiB")
                   .arg(median(variants[Tool].stageMs[Application]), 0, 'f', 1)
                   .arg(median(variants[Empty].stageMs[Application]), 0, 'f', 1)
                   .arg(building(Tool), 0, 'f', 1)
                   .arg(building(Probe), 0, 'f', 1)
                   .arg(shown(Tool) - median(variants[Tool].stageMs[Built]), 0, 'f', 1)
                   .arg(shown(Label), 0, 'f', 1)
                   .arg(peak(Label), 0, 'f', 1));
}
