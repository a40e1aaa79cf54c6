/*
 * Drives the real window through a random but repeatable series of clicks against a simulated
 * luminaire and checks each operation before starting the next. The loop in soak() draws the
 * operation, typo and double click, clicks, then hands the new log lines to a Judge, which parses
 * them as a small grammar: title, body, closing line. The Judge's findings are then compared with
 * the device's real address, the faults it applied and the window's state. Some state is carried
 * from one operation to the next, because a late reply or a failed reset can show its effect
 * later. The first problem ends the run with a report holding the settings needed to replay it.
 */
#include "environmentnumber.h"
#include "loglines.h"
#include "serial.h"
#include "windowharness.h"

#include <QElapsedTimer>
#include <QMap>
#include <QtTest>

#include <algorithm>
#include <random>

namespace {

// The values index operations[], and soak() draws them with rng() % 6. A new enumerator therefore
// needs a table row in the same position, a new modulus in both draws and a case in Judge::body().
enum Operation { Request, Off, Standby, Alarm, Temperature, Version };
// WrongNumber is still readable, so the window tries to make contact and should get no answer.
// Unreadable must be refused before that.
enum Typo { NoTypo, WrongNumber, Unreadable };

struct OperationInfo
{
    const char *name;
    const char *button;
    QString title;
};

// Rows stand in the order of Operation, since both the clicks and the Judge look them up by its
// value. The title must equal the log's title line exactly, so the three modes carry their own
// mode name in it.
const OperationInfo operations[] = {
    {"request", Widget::request, Expected::requestTitle},
    {"off", Widget::off, Expected::modeTitle + Expected::lightOff},
    {"standby", Widget::standby, Expected::modeTitle + Expected::lightStandby},
    {"alarm", Widget::alarm, Expected::modeTitle + Expected::lightAlarm},
    {"temperature", Widget::temperature, Expected::temperatureTitle},
    {"version", Widget::version, Expected::versionTitle},
};

const QString number = shownSerial;

// Meaningful for Off, Standby and Alarm alone: anything that is not Off or Standby falls through
// to LightAlarm, even Version.
quint8 modeOf(Operation op)
{
    return op == Off ? Serial::LightOff : op == Standby ? Serial::LightStandby : Serial::LightAlarm;
}

QString modeName(quint8 mode)
{
    return mode == Serial::LightOff       ? Expected::lightOff
           : mode == Serial::LightStandby ? Expected::lightStandby
                                          : Expected::lightAlarm;
}

// Reads one operation's log lines back against what the window may write for it; says what went
// wrong, or returns the outcome for the tally.
class Judge
{
public:
    Judge(Operation judged, Typo typed, const Lines &written)
        : op(judged)
        , typo(typed)
        , lines(written)
    {}

    // Empty means that the log was acceptable so far. The other results are worth reading only
    // while it is empty.
    QString problem;
    // Serves as part of the tally key and is also compared word for word in soak() for wrong
    // numbers, so a change of wording here must be made there too.
    QString outcome;
    // Set as soon as the log should hold a reset line, whether the reset then worked or not;
    // resetDone tells that.
    bool resetSent = false;
    bool resetDone = false;
    // For an addressed operation this needs both the expected answer and a finished reset. For a
    // request the serial number alone is enough.
    bool succeeded = false;

    // Call once per Judge, since the read position is not rewound. An empty log fails at once with
    // "no title", which soak() relies on later.
    void run()
    {
        if (!take(Kind::Title, operations[op].title))
            return fail(QStringLiteral("no title"));
        if (op == Request)
            request();
        else
            addressed();
        if (problem.isEmpty() && at != lines.size())
            fail(QStringLiteral("lines after the closing line"));
    }

private:
    Operation op;
    Typo typo;
    // A reference, not a copy: the list must outlive the Judge.
    const Lines &lines;
    // Index of the next unread line. It moves only when a line matches, so after a failed match
    // the caller can try another form of the same line.
    qsizetype at = 0;

    // The first failure wins. Callers often reach a second, vaguer fail() such as "unexpected
    // line" after a precise one, and that must not hide the cause.
    void fail(const QString &why)
    {
        if (problem.isEmpty())
            problem = QStringLiteral("%1 at line %2").arg(why).arg(at);
    }

    bool take(Kind kind, const QString &text)
    {
        if (at < lines.size() && lines.at(at).kind == kind && lines.at(at).text == text) {
            ++at;
            return true;
        }
        return false;
    }

    // A line "<prefix><reason>" of the given kind; gives the reason.
    bool takeReason(Kind kind, const QString &prefix, QString &reason)
    {
        if (at >= lines.size() || lines.at(at).kind != kind ||
            !lines.at(at).text.startsWith(prefix))
            return false;
        // What follows the prefix must be a known reason in full. Otherwise the line stays unread
        // and the failure is recorded here, so the caller's final else branch changes nothing.
        reason = lines.at(at).text.mid(prefix.size());
        if (!Expected::isReason(reason)) {
            fail(QStringLiteral("unknown reason"));
            return false;
        }
        ++at;
        return true;
    }

    void request()
    {
        QString reason;
        // Silent at address 0, it may still sit at the work address; then it is put back first.
        if (take(Kind::Info, Expected::foundAtWorkAddress)) {
            reset();
            if (!problem.isEmpty())
                return;
            if (!take(Kind::Success, Expected::serialShown + number))
                return fail(QStringLiteral("found at the work address, but no number"));
            // Assigned, not appended, so it replaces any " / reset failed" text that reset() has
            // just added. A failed reset still shows in resetSent and resetDone.
            outcome = QStringLiteral("success at the work address");
            succeeded = true;
        } else if (take(Kind::Success, Expected::serialShown + number)) {
            outcome = QStringLiteral("success");
            succeeded = true;
        } else if (takeReason(Kind::Error, Expected::serialNotRead, reason)) {
            if (!take(Kind::Info, Expected::wiringHint))
                return fail(QStringLiteral("no wiring hint"));
            outcome = QStringLiteral("error: ") + reason;
        } else {
            fail(QStringLiteral("unexpected line"));
        }
    }

    void addressed()
    {
        // A refused number ends the operation: there is no contact and so no reset line, and any
        // further line is caught by the end check in run().
        if (typo == Unreadable) {
            if (!take(Kind::Error, Expected::notRecognised))
                return fail(QStringLiteral("unreadable number not refused"));
            outcome = QStringLiteral("error: number refused");
            return;
        }
        QString reason;
        if (take(Kind::Info, Expected::contact)) {
            // The body comes first because reset() appends to the outcome that it sets. After a
            // problem the read position is no longer reliable, so the reset line is not looked
            // for.
            body();
            if (problem.isEmpty())
                reset();
            succeeded = succeeded && resetDone;
        } else if (takeReason(Kind::Error, Expected::noContact, reason)) {
            outcome = QStringLiteral("error: no contact: ") + reason;
            // The luminaire may have taken the work address on an attempt whose answer was lost;
            // only a request that never left spares the reset.
            if (reason != Expected::writeFailed || at < lines.size())
                reset();
        } else {
            fail(QStringLiteral("unexpected line"));
        }
    }

    void body()
    {
        QString reason;
        switch (op) {
        case Off:
        case Standby:
        case Alarm: {
            const QString mode = modeName(modeOf(op));
            if (at < lines.size() && lines.at(at).kind == Kind::Success) {
                const QString text = lines.at(at).text;
                // Without a claim about the mode before, when only a repeat was answered.
                bool known = text == Expected::keptMode(mode) || text == Expected::modeSet + mode;
                // A change from the target mode to itself is not accepted: for Off, "changed from
                // standby" and "changed from alarm" pass, while "changed from off" does not.
                for (quint8 previous : {Serial::LightOff, Serial::LightStandby, Serial::LightAlarm})
                    known = known || (previous != modeOf(op) &&
                                      text == Expected::changedMode(modeName(previous), mode));
                if (!known)
                    return fail(QStringLiteral("unexpected success line"));
                ++at;
                succeed();
            } else if (takeReason(Kind::Error, Expected::modeNotSet, reason)) {
                outcome = QStringLiteral("error: ") + reason;
            } else {
                fail(QStringLiteral("unexpected line"));
            }
            break;
        }
        case Temperature:
            // Three stages can end the log: a start that failed, a measurement whose result was
            // not read, or a shown value. Any value other than 25.0 counts as an unexpected line,
            // so a garbled reading cannot pass as a success.
            if (takeReason(Kind::Error, Expected::notStarted, reason)) {
                outcome = QStringLiteral("error: not started: ") + reason;
            } else if (!take(Kind::Info, Expected::measuring)) {
                fail(QStringLiteral("unexpected line"));
            } else if (take(Kind::Success,
                            Expected::temperatureShown.arg(QStringLiteral("25.0")))) {
                succeed();
            } else if (takeReason(Kind::Error, Expected::temperatureNotRead, reason)) {
                outcome = QStringLiteral("error: not read: ") + reason;
            } else {
                fail(QStringLiteral("unexpected line"));
            }
            break;
        case Version:
            // A reply cut short on the line can still carry a valid checksum.
            if (take(Kind::Success, versionRead.text)) {
                // Only the full version text succeeds. The shortened forms below are tolerated but
                // leave succeeded false, so on an undisturbed line they still fail the run.
                succeed();
            } else if (take(Kind::Success, Expected::versionShown + QStringLiteral("1")) ||
                       take(Kind::Success, Expected::versionShown + QStringLiteral("1.")) ||
                       take(Kind::Success, Expected::versionShown + QStringLiteral("1.0"))) {
                outcome = QStringLiteral("success: version cut short");
            } else if (take(Kind::Warning, Expected::versionNotSupported)) {
                outcome = QStringLiteral("warning: version not supported");
            } else if (takeReason(Kind::Error, Expected::versionNotRead, reason)) {
                outcome = QStringLiteral("error: ") + reason;
            } else {
                fail(QStringLiteral("unexpected line"));
            }
            break;
        // Not reached, because run() sends Request to request().
        case Request:
            break;
        }
    }

    void succeed()
    {
        outcome = QStringLiteral("success");
        succeeded = true;
    }

    void reset()
    {
        QString reason;
        // Set before the line is read, so it also holds when the reset failed.
        resetSent = true;
        if (take(Kind::Info, Expected::addressReset))
            resetDone = true;
        else if (takeReason(Kind::Warning, Expected::resetFailed, reason))
            outcome += QStringLiteral(" / reset failed: ") + reason;
        else
            fail(QStringLiteral("no reset line"));
    }
};

} // namespace

// Thousands of operations through the real window against a luminaire on a line that garbles,
// delays and drops at random, with the odd typo from the operator. Replays from its seed.
class tst_Soak : public QObject
{
    Q_OBJECT

public:
    tst_Soak();

private slots:
    void soak();
};

tst_Soak::tst_Soak()
{
    // Qt Test's watchdog would stop a long run after five minutes; two seconds an operation
    // still catches a hang.
    const int count = int(environmentNumber("SOAK_OPERATIONS", 150));
    // A value set from outside is kept. Otherwise the limit is in milliseconds: 150 operations
    // stay at 300 s, 1000 operations get 2000 s. It is set in the constructor so that it is in
    // place before the test function starts.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qMax(300, 2 * count) * 1000));
}

void tst_Soak::soak()
{
    const quint32 seed = environmentNumber("SOAK_SEED", 1);
    const int count = int(environmentNumber("SOAK_OPERATIONS", 150));
    bool ok = false;
    double rate = qEnvironmentVariable("SOAK_FAULT_RATE").toDouble(&ok);
    // An unset or unreadable rate gives 0.12. The test is on ok and not on the value, so a rate of
    // 0 can be asked for.
    if (!ok)
        rate = 0.12;
    qInfo("SOAK_SEED=%u SOAK_OPERATIONS=%d SOAK_FAULT_RATE=%g", seed, count, rate);

    WindowHarness h;
    // Up to 800 ms late: some replies land in a later window, or in the next exchange.
    h.device.setRandomFaults(seed, rate, Fault::randomKinds(), 800);
    // The standard fixes this generator's output, and a plain modulus keeps the picks the same
    // with any library, which the standard distributions do not promise.
    std::mt19937 rng(seed);
    QMap<QString, int> tally;
    // True when the previous operation met no fault, had no typo and succeeded, so that no late
    // reply from it can disturb this one. It starts true because nothing has been sent yet.
    bool quietLine = true;
    // Whether the log's latest line about the luminaire's address warns that it may be at 1.
    bool addressWarned = false;
    Kind previousKind = Kind::Info; // the start-up hint
    int requests = 0;
    int faulted = 0;
    QElapsedTimer total;
    total.start();

    for (int i = 0; i < count; ++i) {
        // All five draws are made in each round, even when a value goes unused. Drawing some of
        // them conditionally would shift the rest of the sequence and change what a given seed
        // replays.
        const auto op = Operation(rng() % 6);
        const quint32 typoRoll = rng() % 100;
        const quint32 typoPlace = rng() % 16;
        // Now and then a second click comes while the first is under way, as a fast double
        // click gives it; it must be ignored.
        const quint32 doubleRoll = rng() % 100;
        const auto second = Operation(rng() % 6);
        Typo typo = NoTypo;
        if (op != Request) {
            // Of 100 rolls, 0 and 1 give a wrong number, 2 an unreadable one and the rest none. A
            // request is never given a typo and leaves the field as it is.
            typo = typoRoll < 2 ? WrongNumber : typoRoll < 3 ? Unreadable : NoTypo;
            QString text = number;
            // Skips the separator after each group of four: place 3 stays 3, place 4 becomes 5 and
            // place 15 becomes 18. The number must therefore have at least 19 characters in that
            // layout.
            const qsizetype digit = typoPlace + typoPlace / 4;
            if (typo == WrongNumber)
                text[digit] = text.at(digit) == u'0' ? u'1' : u'0';
            else if (typo == Unreadable)
                text[digit] = u'G';
            if (h.field() != text)
                h.setField(text);
        }

        // Must be read before the click, as the operation itself may move the luminaire.
        const quint8 addressBefore = h.device.luminaire().address();
        h.device.clearLog();
        QElapsedTimer timer;
        timer.start();
        // The Judge is told about the first operation alone, so lines from a second click that was
        // not ignored fail as unexpected. The second may be the same button as the first.
        if (doubleRoll < 4)
            h.clickDuringFirstLine(operations[op].button, operations[second].button);
        else
            h.click(operations[op].button);
        const qint64 elapsed = timer.elapsed();
        const Lines lines = h.newLines();
        // Holds an entry for each request, with Fault::None for one left undisturbed. That is why
        // its size counts requests and the filtered count gives the faults.
        const QList<Fault> faults = h.device.appliedFaults();
        const int faultCount = int(std::count_if(faults.cbegin(), faults.cend(),
                                                 [](auto &f) { return f.kind() != Fault::None; }));
        const bool clean = faultCount == 0;
        requests += int(faults.size());
        faulted += faultCount;

        Judge judge(op, typo, lines);
        judge.run();
        QString problem = judge.problem;
        const quint8 address = h.device.luminaire().address();
        if (problem.isEmpty() && !h.controlsEnabled())
            problem = QStringLiteral("controls left disabled");
        if (problem.isEmpty() && (h.window.findChild<Serial *>()->isOpen() || !h.portIsFree()))
            problem = QStringLiteral("port left open");
        // Runs through all lines before the address checks, which need the warning state as this
        // operation left it. The previous kind is carried over between operations, so a title with
        // nothing after it is noticed when the next one begins.
        for (const LogLine &l : lines) {
            if (problem.isEmpty() && l.kind == Kind::Title && previousKind == Kind::Title)
                problem = QStringLiteral("a title right after a title");
            previousKind = l.kind;
            if (l.kind == Kind::Info && l.text == Expected::addressReset)
                addressWarned = false;
            else if (l.kind == Kind::Warning && l.text.startsWith(Expected::resetFailed))
                addressWarned = true;
        }
        // Works in one direction: away from the default address there must be a standing warning,
        // possibly from an earlier operation. A warning while the luminaire is at its default
        // address is fine, since a lost answer leaves the window unable to know.
        if (problem.isEmpty() && address != Serial::DefaultAddress && !addressWarned)
            problem =
                QStringLiteral("luminaire at address %1 and no warning about it").arg(address);
        if (problem.isEmpty() && judge.resetDone && address != Serial::DefaultAddress)
            problem = QStringLiteral("reset reported, luminaire at address %1").arg(address);
        if (problem.isEmpty() && !judge.resetSent && address != addressBefore &&
            addressBefore == Serial::DefaultAddress)
            problem = QStringLiteral("work address left without a reset");
        // Faults excuse a failure, and so does a disturbed operation just before. Without either,
        // the operation has to succeed.
        if (problem.isEmpty() && typo == NoTypo && clean && quietLine && !judge.succeeded)
            problem = QStringLiteral("failed on a clean line");
        // Neither the contact nor the reset may be answered, so exactly one outcome is allowed. It
        // is checked after a quiet operation, because a late reply could otherwise pass for an
        // answer.
        if (problem.isEmpty() && typo == WrongNumber && quietLine &&
            judge.outcome != QStringLiteral("error: no contact: ") + Expected::noAnswer +
                                 QStringLiteral(" / reset failed: ") + Expected::noAnswer)
            problem = QStringLiteral("a wrong number got an answer");
        if (problem.isEmpty() && elapsed > 20000)
            problem = QStringLiteral("took %1 ms").arg(elapsed);

        if (!problem.isEmpty()) {
            const QString what = QLatin1String(operations[op].name) +
                                 (typo == NoTypo ? QString() : QStringLiteral(", typo"));
            QString report =
                QStringLiteral("SOAK_SEED=%1 SOAK_OPERATIONS=%2 SOAK_FAULT_RATE=%3: operation %4 "
                               "(%5, address %6 -> %7): %8\n")
                    .arg(QString::number(seed), QString::number(count), QString::number(rate),
                         QString::number(i), what, QString::number(addressBefore),
                         QString::number(address), problem);
            for (const LogLine &l : lines)
                report += QStringLiteral("  log %1: %2\n").arg(int(l.kind)).arg(l.text);
            for (const Fault &f : faults)
                report += QStringLiteral("  fault: %1\n").arg(f.description());
            // QFAIL returns from soak(), so the tally below sees operations without a problem and
            // nothing more.
            QFAIL(qUtf8Printable(report));
        }

        const QString name = QLatin1String(operations[op].name);
        ++tally[(typo == NoTypo ? name : QStringLiteral("typo")) + QStringLiteral(": ") +
                judge.outcome];
        // Relies on Kind listing Warning and Error after the other kinds, in that order.
        // Dereferencing the result needs at least one line, and an empty log has already failed
        // for want of a title.
        const Kind worst = std::max_element(lines.cbegin(), lines.cend(), [](auto &a, auto &b) {
                               return a.kind < b.kind;
                           })->kind;
        // The map prints in key order, so the "=" totals come before the operation names and the
        // "~" extras after them.
        ++tally[QStringLiteral("= %1").arg(worst == Kind::Error     ? "error"
                                           : worst == Kind::Warning ? "warning"
                                                                    : "success")];
        if (doubleRoll < 4)
            ++tally[QStringLiteral("~ second click ignored")];
        if (judge.resetSent)
            ++tally[judge.resetDone ? QStringLiteral("~ reset done")
                                    : QStringLiteral("~ reset failed")];
        // Updated last, since the checks above need the value left by the previous operation.
        quietLine = clean && judge.succeeded && typo == NoTypo;
        if ((i + 1) % 250 == 0)
            qInfo("%d operations, %lld s", i + 1, total.elapsed() / 1000);
    }

    qInfo("%d operations in %lld s; %d of %d requests met a fault", count, total.elapsed() / 1000,
          faulted, requests);
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        qInfo("%6d  %s", it.value(), qUtf8Printable(it.key()));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the definition.
QTEST_MAIN(tst_Soak)
#include "tst_soak.moc"
