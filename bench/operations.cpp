#include "operations.h"
#include "benches.h"
#include "measure.h"
#include "table.h"
#include "windowharness.h"

#include <QTemporaryDir>

#include <atomic>

namespace {

double wireMs(qsizetype bytes)
{
    return bytes * 10 * 1000.0 / Operations::BaudRate;
}

// The simulated luminaire paces its replies at wire speed, writing each byte as its time begins,
// but a pty hands it the tool's request at once. Holding each reply back by the request's wire
// time plus one byte time, in the simulator's whole milliseconds, gives the line the time a real
// one takes; heldMs adds up what was held. firstRequestNs and lastReplyEndNs, when zero, take
// when the first request arrived and when the last reply's last byte went out.
struct LineLog
{
    std::atomic<int> heldMs = 0;
    std::atomic<qint64> firstRequestNs = 0;
    std::atomic<qint64> lastReplyEndNs = 0;

    void clear()
    {
        heldMs = 0;
        firstRequestNs = 0;
        lastReplyEndNs = 0;
    }
};

void paceLine(SimDevice &device, LineLog &log)
{
    device.setBaudRate(Operations::BaudRate);
    device.setTrafficCallback(
        [&device, &log](SimDevice::Direction direction, const QByteArray &bytes, const QString &) {
            const qint64 now = wallNs();
            if (direction == SimDevice::Direction::Sent) {
                // Reported as the first byte goes out.
                if (!bytes.isEmpty())
                    log.lastReplyEndNs = now + qint64(wireMs(bytes.size() - 1) * 1e6);
                return;
            }
            qint64 none = 0;
            log.firstRequestNs.compare_exchange_strong(none, now);
            const int ms = qRound(wireMs(bytes.size() + 1));
            device.setReplyLatency(ms);
            log.heldMs += ms;
        });
}

// The least time the line took since the device's log was cleared: the holds, then every reply
// from its first byte to its last.
double lineMs(const SimDevice &device, int heldMs)
{
    double ms = heldMs;
    const QList<QByteArray> replies = device.sentFrames();
    for (const QByteArray &reply : replies)
        ms += wireMs(reply.size() - 1);
    return ms;
}

struct Operation
{
    const char *button;
    const char *name;
    int pausesMs;
    QList<double> measuredMs;
    QList<double> floorMs;
    QList<double> beforeMs;
    QList<double> afterMs;
};

} // namespace

void benchOperations(Table &table)
{
    constexpr int Rounds = 7;
    constexpr double SlackMs = 10;

    // Every operation at the work address rests after taking the address and before giving it
    // back; the temperature also waits for its measurement.
    constexpr int AddressPauses = 2 * Operations::AddressPauseMs;
    Operation operations[] = {
        {"pushButton_request", "request (serial number)", 0, {}, {}, {}, {}},
        {"pushButton", "off", AddressPauses, {}, {}, {}, {}},
        {"pushButton_2", "standby 30 %", AddressPauses, {}, {}, {}, {}},
        {"pushButton_3", "alarm 100 %", AddressPauses, {}, {}, {}, {}},
        {"pushButton_4", "temperature", AddressPauses + Operations::MeasurementMs, {}, {}, {}, {}},
        {"pushButton_version", "firmware version", AddressPauses, {}, {}, {}, {}},
    };

    // Each click records, as the tool's do, to a register of its own that starts empty.
    QTemporaryDir registerFolder;
    WindowHarness h;
    h.window.useRegister(registerFolder.filePath(QStringLiteral("register.sqlite")));
    LineLog line;
    paceLine(h.device, line);
    for (int round = 0; round < Rounds; ++round) {
        for (Operation &op : operations) {
            h.newLines();
            h.device.clearLog();
            line.clear();
            const qint64 start = wallNs();
            h.click(op.button);
            const qint64 end = wallNs();
            op.measuredMs.append((end - start) / 1e6);
            op.floorMs.append(op.pausesMs + lineMs(h.device, line.heldMs));
            op.beforeMs.append((line.firstRequestNs - start) / 1e6);
            op.afterMs.append((end - line.lastReplyEndNs) / 1e6);
            const QList<LogLine> lines = h.newLines();
            for (const LogLine &logLine : lines) {
                if (logLine.kind == MainWindow::Error || logLine.kind == MainWindow::Warning) {
                    table.error(QStringLiteral("operations: %1: %2")
                                    .arg(QLatin1String(op.button), logLine.text));
                }
            }
        }
    }

    QStringList spent;
    for (const Operation &op : operations) {
        spent.append(QStringLiteral("%1 %2 + %3 ms")
                         .arg(QLatin1String(op.name))
                         .arg(median(op.beforeMs), 0, 'f', 1)
                         .arg(median(op.afterMs), 0, 'f', 1));
        const double measured = median(op.measuredMs);
        const double floor = median(op.floorMs);
        table.goal(QStringLiteral("3 one click at %1 Bd, window: %2")
                       .arg(Operations::BaudRate)
                       .arg(QLatin1String(op.name)),
                   Table::value(measured, "ms"),
                   QStringLiteral("floor ") + Table::value(floor, "ms"),
                   Table::difference(measured - floor, "ms"),
                   QStringLiteral("≤ floor + %1 ms").arg(SlackMs), measured <= floor + SlackMs);
    }
    table.note(
        QStringLiteral("3: floor = the prescribed pauses plus the wire time of every request "
                       "and reply, 10 bits a byte (the simulator holds each reply back for "
                       "its request's time in whole ms, so the floor is within 0.5 ms an "
                       "exchange of the bytes × 10 / baud rate); medians of %1 clicks each")
            .arg(Rounds));
    table.note(QStringLiteral("3: the window's own time before the first request reaches the "
                              "line + after the last reply has left it: %1")
                   .arg(spent.join(QStringLiteral(", "))));
}
