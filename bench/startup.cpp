/*
 * Starts two bench programs again and again in child processes, each in two variants, and reports
 * how long the window takes to show and how much memory the process needs at its peak. Each start
 * yields one WindowRun, whose stage times and peak are appended to the lists of its variant. Only
 * after the last run are the lists reduced to medians, which feed two goals and one explanatory
 * note in the table.
 */
#include "benches.h"
#include "measure.h"
#include "table.h"
#include "windowrun.h"

#include <QCoreApplication>

void benchStartup(Table &table)
{
    constexpr int Runs = 20;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString tool = dir + QStringLiteral("/bench-window-tool");
    const QString empty = dir + QStringLiteral("/bench-window-empty");
    using Stage = WindowRun::Stage;
    constexpr int Stages = WindowRun::Stages;
    struct Variant
    {
        QString program;
        QStringList arguments;
        QList<double> stageMs[Stages];
        QList<double> peakKb;
    };
    // The tool's window and the empty one are what the targets compare; the other two tell where
    // the difference goes: the port probe the window's constructor makes, and text at all.
    Variant variants[] = {{tool, {}, {}, {}},
                          {empty, {}, {}, {}},
                          {tool, {QStringLiteral("probe")}, {}, {}},
                          {empty, {QStringLiteral("label")}, {}, {}}};
    // These index variants, so their order must follow the initialiser above; the last one is the
    // count.
    enum { Tool, Empty, Probe, Label, Variants };

    // One start of each with the result dropped, so that costs of a first start, such as reading
    // libraries from disk, stay out of the medians.
    for (const Variant &v : variants)
        WindowRun::start(v.program, v.arguments);
    int failures = 0;
    for (int i = 0; i < Runs; ++i) {
        for (int k = 0; k < Variants; ++k) {
            // The order rotates by one each round: 0 1 2 3, then 1 2 3 0. Over 20 rounds each
            // variant takes each place 5 times, so no variant gains from its position.
            Variant &v = variants[(i + k) % Variants];
            const WindowRun run = WindowRun::start(v.program, v.arguments);
            // A failed run leaves no sample, so the medians then rest on fewer than Runs values.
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

    auto shown = [&variants](int k) { return median(variants[k].stageMs[Stage::Shown]); };
    // A difference of two medians, not the median of the differences for single runs.
    auto building = [&variants](int k) {
        return median(variants[k].stageMs[Stage::Built]) -
               median(variants[k].stageMs[Stage::Application]);
    };
    // From kB as the kernel counts them to MiB: 51200 gives 50.
    auto peak = [&variants](int k) { return median(variants[k].peakKb) / 1024; };
    table.goal(QStringLiteral("4 start to window shown (median of %1)").arg(Runs),
               Table::value(shown(Tool), "ms"),
               QStringLiteral("empty `QMainWindow` ") + Table::value(shown(Empty), "ms"),
               Table::ratio(shown(Tool) / shown(Empty)), QStringLiteral("≤ 3×"),
               shown(Tool) <= 3 * shown(Empty));
    table.goal(QStringLiteral("4 peak resident memory (VmHWM)"), Table::value(peak(Tool), "MiB"),
               QStringLiteral("empty `QMainWindow` ") + Table::value(peak(Empty), "MiB"),
               Table::ratio(peak(Tool) / peak(Empty)), QStringLiteral("≤ 1.5×"),
               peak(Tool) <= 1.5 * peak(Empty));
    table.note(QStringLiteral("4: the application is made %1 ms after the start (the empty "
                              "window: %2 ms); the tool's window then takes %3 ms to build, of "
                              "which `findComPorts` alone takes %4 ms, and %5 ms more to show; "
                              "an empty window with one label of text: %6 ms to shown, %7 MiB")
                   .arg(median(variants[Tool].stageMs[Stage::Application]), 0, 'f', 1)
                   .arg(median(variants[Empty].stageMs[Stage::Application]), 0, 'f', 1)
                   .arg(building(Tool), 0, 'f', 1)
                   .arg(building(Probe), 0, 'f', 1)
                   .arg(shown(Tool) - median(variants[Tool].stageMs[Stage::Built]), 0, 'f', 1)
                   .arg(shown(Label), 0, 'f', 1)
                   .arg(peak(Label), 0, 'f', 1));
}
