/*
 * Times a click on each operation button and sets it against the least time the pauses and the
 * line allow. Each round clicks the six operations in turn, so a slow spell of the machine spreads
 * over them instead of falling on one. The window, the simulated device and the line log work
 * together: the window sends, the device answers at the line's pace, and the log keeps the times
 * from which the floor is worked out. The medians over the rounds become a goal for each operation
 * and a note.
 */
#include "operations.h"
#include "benches.h"
#include "measure.h"
#include "pacedline.h"
#include "table.h"
#include "windowharness.h"

#include <QTemporaryDir>

namespace {

struct Operation
{
    const char *button;
    const char *name;
    // The waits the operation makes by itself, which leave no trace in the traffic; lineMs() is
    // added to them for the floor.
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
            // The result is dropped: what earlier clicks logged must not be reported as this
            // click's.
            h.newLines();
            // Both logs are cleared together, since lineMs() adds the holds of one to the replies
            // of the other. A leftover in either would raise the floor and hide a slow click.
            h.device.clearLog();
            line.clear();
            const qint64 start = wallNs();
            h.click(op.button);
            const qint64 end = wallNs();
            op.measuredMs.append((end - start) / 1e6);
            op.floorMs.append(op.pausesMs + lineMs(h.device, line));
            // These two need a click that sent a request and got a reply; wallNs() also stamps the
            // line's times, so they can be subtracted directly.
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
        // The medians are compared, not single clicks: with a floor of 300 ms, a click of 309 ms
        // meets the goal and one of 311 ms misses it.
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
                       "and reply, 10 bits a byte (the simulator answers once the request has "
                       "crossed the line, one byte time later in whole ms, so the floor is "
                       "within 0.1 ms an exchange of the bytes × 10 / baud rate); medians of %1 "
                       "clicks each")
            .arg(Rounds));
    table.note(QStringLiteral("3: the window's own time before the first request reaches the "
                              "line + after the last reply has left it: %1")
                   .arg(spent.join(QStringLiteral(", "))));
}
