#include "benches.h"
#include "measure.h"
#include "simdevice.h"
#include "table.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <atomic>

namespace {

// Milliseconds from starting the program to the first byte of its first request reaching the
// simulated luminaire; a negative value when the run failed.
double untilFirstRequest(SimDevice &device, const QStringList &arguments)
{
    std::atomic<qint64> firstByteNs{0};
    device.clearLog();
    device.setTrafficCallback(
        [&firstByteNs](SimDevice::Direction direction, const QByteArray &, const QString &) {
            qint64 none = 0;
            if (direction == SimDevice::Direction::Received)
                firstByteNs.compare_exchange_strong(none, wallNs());
        });

    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = wallNs();
    process.start(arguments.first(), arguments.mid(1));
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        device.setTrafficCallback({});
        return -1;
    }
    // The traffic report comes from the device thread, possibly just after the program ended.
    for (int i = 0; i < 100 && firstByteNs == 0; ++i)
        QThread::msleep(1);
    device.setTrafficCallback({});
    return firstByteNs == 0 ? -1 : (firstByteNs - started) / 1e6;
}

} // namespace

void benchFirstRequest(Table &table)
{
    constexpr int Runs = 20;
    SimDevice device;
    const QString port = device.portName();
    const QString dir = QCoreApplication::applicationDirPath();
    // The window: built as main.cpp builds it, shown, and "Запрос" clicked as soon as it can be.
    const QStringList window{dir + QStringLiteral("/bench-window-tool"), QStringLiteral("request"),
                             port};
    const QStringList cli{QStringLiteral(TALVERA_CLI), QStringLiteral("--port"), port,
                          QStringLiteral("serial")};

    untilFirstRequest(device, window);
    untilFirstRequest(device, cli);
    QList<double> windowMs;
    QList<double> cliMs;
    int failures = 0;
    for (int i = 0; i < Runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool cliFirst = i % 2 == 0;
            const bool runCli = (k == 0) == cliFirst;
            const double ms = untilFirstRequest(device, runCli ? cli : window);
            if (ms < 0)
                ++failures;
            else
                (runCli ? cliMs : windowMs).append(ms);
        }
    }
    if (failures > 0 || cliMs.isEmpty() || windowMs.isEmpty()) {
        table.error(QStringLiteral("first request: %1 runs failed").arg(failures));
        return;
    }
    const double cliMedian = median(cliMs);
    const double windowMedian = median(windowMs);
    table.info(QStringLiteral("7 start to first request on the wire: `talvera-cli` / window "
                              "(median of %1)")
                   .arg(Runs),
               Table::value(cliMedian, "ms"), Table::value(windowMedian, "ms"),
               Table::ratio(cliMedian / windowMedian));
}
