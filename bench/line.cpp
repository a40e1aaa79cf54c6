#include "benches.h"
#include "checkactions.h"
#include "checkresult.h"
#include "measure.h"
#include "operationrunner.h"
#include "operations.h"
#include "operatortexts.h"
#include "pacedline.h"
#include "serial.h"
#include "serialnumber.h"
#include "table.h"
#include "texts.h"
#include "windowharness.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A luminaire whose answer to the start of a measurement comes 10 ms after the tool has stopped
// listening for it: it lands in the repeat's window, and the repeat's own answer comes while the
// tool waits for the measurement.
constexpr int StartLateByMs = Serial::ListenOnMs + 10;
constexpr int UsbLatencyTimerMs = 16;

bool failedLine(const LogLine &line)
{
    return line.kind == MainWindow::Error || line.kind == MainWindow::Warning;
}

// The temperature through the window on a paced line, its start answered past its window.
void benchLateStart(Table &table)
{
    constexpr int Rounds = 5;
    constexpr double SlackMs = 30;
    constexpr int PausesMs = 2 * Operations::AddressPauseMs + Operations::MeasurementMs;
    // Requests in order: the work address, the start, its repeat, the reading, the reset; the
    // repeat and its answer run while the tool waits anyway.
    const QList<int> requests{Serial::SetAddress, Serial::StartTempMeasurement,
                              Serial::StartTempMeasurement, Serial::ReadTemperature,
                              Serial::SetAddress};
    const QList<int> overlapped{2};

    QTemporaryDir registerFolder;
    WindowHarness h;
    h.window.useRegister(registerFolder.filePath(QStringLiteral("register.sqlite")));
    if (!h.readSerialNumber()) {
        table.error(QStringLiteral("line: the serial number could not be read"));
        return;
    }
    LineLog line;
    paceLine(h.device, line);
    QList<double> measured;
    QList<double> floor;
    for (int round = 0; round < Rounds; ++round) {
        h.newLines();
        h.device.clearLog();
        line.clear();
        h.device.enqueue({Fault(), Fault::latency(Serial::ResponseWindowMs + StartLateByMs)});
        const qint64 start = wallNs();
        h.click(Widget::temperature);
        measured.append((wallNs() - start) / 1e6);

        QList<int> sent;
        for (const RequestFrame &frame : h.device.receivedFrames())
            sent.append(frame.command);
        if (sent != requests) {
            table.error(QStringLiteral("line: late start: requests %1").arg(sent.size()));
            return;
        }
        floor.append(PausesMs + Serial::ResponseWindowMs + StartLateByMs +
                     lineMs(h.device, line, overlapped));
        const QList<LogLine> lines = h.newLines();
        for (const LogLine &logLine : lines) {
            if (failedLine(logLine))
                table.error(QStringLiteral("line: late start: ") + logLine.text);
        }
    }
    const double m = median(measured);
    const double f = median(floor);
    table.goal(QStringLiteral("11 temperature, its start answered %1 ms past its window")
                   .arg(StartLateByMs),
               Table::value(m, "ms"), QStringLiteral("floor ") + Table::value(f, "ms"),
               Table::difference(m - f, "ms"), QStringLiteral("≤ floor + %1 ms").arg(SlackMs),
               m <= f + SlackMs);
    table.note(
        QStringLiteral("11: floor = the pauses, the window the start's answer missed and "
                       "the %1 ms by which it missed it (10 ms past the %2 ms the tool "
                       "listens on after an empty window), and the paced line of every other "
                       "exchange (the repeat and its answer fall in the measurement's "
                       "pause); medians of %3 clicks")
            .arg(StartLateByMs)
            .arg(Serial::ListenOnMs)
            .arg(Rounds));
}

// Every kind of operation and the check at turnarounds across the window's edge, counted from
// the request's last byte on the line as the luminaire counts them, behind a USB adapter.
void benchTurnaroundSweep(Table &table)
{
    constexpr int FirstMs = 440;
    constexpr int LastMs = 540;
    // BENCH_SWEEP_STEP_MS takes longer steps, for a run that only shows the bench still works.
    bool stepGiven = false;
    const int givenStepMs = qEnvironmentVariableIntValue("BENCH_SWEEP_STEP_MS", &stepGiven);
    const int stepMs = stepGiven && givenStepMs > 0 ? givenStepMs : 5;
    struct Click
    {
        const char *button;
        const char *name;
    };
    const Click clicks[] = {{Widget::request, "request"},
                            {Widget::alarm, "alarm"},
                            {Widget::temperature, "temperature"},
                            {Widget::version, "version"}};

    const auto judged = [](WindowHarness &h, const std::function<void()> &click) {
        h.newLines();
        click();
        const QList<LogLine> lines = h.newLines();
        // A found mode that only a repeat answered cannot be told: the technician names it, and
        // the check goes on as it should.
        const bool failed = std::any_of(lines.cbegin(), lines.cend(), [](const LogLine &l) {
            return failedLine(l) && l.text != Texts::Check::modeUnknown();
        });
        const bool succeeded = std::any_of(lines.cbegin(), lines.cend(), [](const LogLine &l) {
            return l.kind == MainWindow::Success;
        });
        return succeeded && !failed && h.device.luminaire().address() == Serial::DefaultAddress;
    };

    int operations = 0;
    int served = 0;
    QStringList failures;
    QStringList times;
    QStringList named;
    for (int turnaround = FirstMs; turnaround <= LastMs; turnaround += stepMs) {
        QTemporaryDir registerFolder;
        auto h = std::make_unique<WindowHarness>();
        h->window.useRegister(registerFolder.filePath(QStringLiteral("register.sqlite")));
        h->device.setBaudRate(Operations::BaudRate);
        h->device.setLatencyTimer(UsbLatencyTimerMs);
        h->device.setReplyLatency(turnaround);
        auto *runner = h->window.findChild<OperationRunner *>();
        runner->setAsker([](const QString &) { return Answer::Yes; });
        // A found mode lost at the window's edge is named by the technician, who sees the
        // luminaire: here the mode it had before the check.
        int modeBeforeCheck = 0;
        runner->setModeAsker([&modeBeforeCheck, &named, turnaround] {
            named.append(QStringLiteral("%1 ms").arg(turnaround));
            return std::optional<int>(modeBeforeCheck);
        });
        QStringList stepTimes;
        const QString serialNumber = SerialNumber::shown(h->device.luminaire().serialNumber());
        const auto tally = [&](bool ok, qint64 start, const char *name) {
            stepTimes.append(QString::number((wallNs() - start) / 1e9, 'f', 1));
            ++operations;
            if (ok)
                ++served;
            else
                failures.append(QStringLiteral("%1 ms %2").arg(turnaround).arg(name));
        };
        for (const Click &click : clicks) {
            // Each operation on its own, whatever the one before it read.
            h->setField(serialNumber);
            const qint64 start = wallNs();
            tally(judged(*h, [&] { h->click(click.button); }), start, click.name);
        }
        h->setField(serialNumber);
        modeBeforeCheck = h->device.luminaire().lightMode();
        const qint64 start = wallNs();
        const bool checked = judged(*h, [&] { h->window.checkActions()->check(); });
        const auto last = h->window.checkActions()->lastCheck();
        tally(checked && last && last->check && isPassing(last->check->verdict()), start, "check");
        times.append(QStringLiteral("%1 ms: %2 s").arg(turnaround).arg(stepTimes.join(u'/')));
    }
    table.goal(QStringLiteral("12 turnaround %1–%2 ms in %3 ms steps behind a %4 ms latency "
                              "timer: request, alarm, temperature, version, check")
                   .arg(FirstMs)
                   .arg(LastMs)
                   .arg(stepMs)
                   .arg(UsbLatencyTimerMs),
               QStringLiteral("%1 of %2 served").arg(served).arg(operations),
               QStringLiteral("every operation"), QStringLiteral("—"),
               QStringLiteral("all, each back at address 0"), served == operations);
    if (!failures.isEmpty())
        table.note(QStringLiteral("12: failed or left at address 1: ") +
                   failures.join(QStringLiteral(", ")));
    if (!named.isEmpty())
        table.note(QStringLiteral("12: the found mode named by the technician, its answer heard "
                                  "only after a repeat: ") +
                   named.join(QStringLiteral(", ")));
    table.note(QStringLiteral("12: clicks at 9600 Bd, request/alarm/temperature/version/check: ") +
               times.join(QStringLiteral(", ")));
}

} // namespace

void benchLine(Table &table)
{
    benchLateStart(table);
    benchTurnaroundSweep(table);
}
