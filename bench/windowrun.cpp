/*
 * Starts a window program, waits for it to exit and turns its printed clock readings into
 * milliseconds since just before launch.
 */
#include "windowrun.h"
#include "measure.h"

#include <QProcess>

WindowRun WindowRun::start(const QString &program, const QStringList &arguments)
{
    WindowRun run;
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = wallNs();
    process.start(program, arguments);
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return run;
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    run.ok = lines.size() == Stages + 1;
    // A line that is not a number clears ok, which ends the loop and skips the memory figure.
    for (int i = 0; run.ok && i < Stages; ++i)
        run.ms[i] = (lines.at(i).toLongLong(&run.ok) - started) / 1e6;
    if (run.ok)
        run.peakKb = lines.at(Stages).toDouble(&run.ok);
    return run;
}
