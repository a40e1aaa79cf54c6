/*
 * Runs the command-line tool as a separate process against a simulated luminaire and checks what a
 * script can see of it: stdout, stderr and the exit status. The usual path is to set up a
 * SimDevice, queue its faults, build a Cli on the device's port, call finish(), and only then
 * compare the printed lines. Tests that reach the luminaire also look at the device afterwards,
 * since a right message with a wrong address or mode left behind is still a failure. Queued faults
 * are used up one request at a time, so their order in a row follows the order of requests the
 * tool is expected to send.
 */
#include "answercases.h"
#include "metatypes.h"
#include "operatortexts.h"
#include "programrun.h"
#include "serial.h"
#include "simdevice.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

// Must be the number the simulated luminaire carries by default: it is both given with --serial
// and expected back from the serial command. Plain output groups the digits in fours, while JSON
// gives the same number without spaces.
const QString serialText = QStringLiteral("0123 4567 89AB CDEF");

// A printed line below a title: indented and marked with its kind.
QString info(const QString &text)
{
    // The four leading spaces are more than layout: Cli::lines() tells these lines from titles by
    // them, so the indent here and the check there have to change together.
    return QStringLiteral("    · ") + text;
}
QString success(const QString &text)
{
    return QStringLiteral("    ✓ ") + text;
}
// A warning does not settle the exit status by itself: an unsupported version is a warning with
// status 0, an unconfirmed address reset is a warning with status 5.
QString warning(const QString &text)
{
    return QStringLiteral("    ! ") + text;
}
// Expected with status 1 for a failed command and with 130 when a stop signal breaks the command
// off.
QString error(const QString &text)
{
    return QStringLiteral("    ✗ ") + text;
}

// An addressed command is framed by these two: contact once the luminaire has taken the work
// address, reset once it is confirmed back at address 0. The result lines stand between them.
const QString contact = info(Expected::contact);
const QString reset = info(Expected::addressReset);
const QString measuring = info(Expected::measuring);
const QString alarmTitle = Expected::modeTitle + Expected::lightAlarm;
const QString offTitle = Expected::modeTitle + Expected::lightOff;
// The values the simulated luminaire answers with when a test sets nothing else. A test that
// changes the firmware version cannot use versionRead.
const QString serialRead = success(Expected::serialShown + serialText);
const QString versionRead = success(Expected::versionShown + QStringLiteral("1.04"));
// Holds only where the luminaire starts in the off mode, as a fresh SimDevice does; the line names
// the mode before as well as the one after.
const QString offToAlarm = success(Expected::changedMode(Expected::lightOff, Expected::lightAlarm));
const QString noSerial = error(Expected::serialNotRead + Expected::noAnswer);
const QString wiringHint = info(Expected::wiringHint);

// Takes the number as printed, with its one decimal, so that the rounding and the sign are
// compared as text and not as a floating-point value.
QString temperatureRead(const char *celsius)
{
    return success(Expected::temperatureShown.arg(QLatin1String(celsius)));
}

// talvera-cli as a bench script starts it: no display, no platform plugin chosen.
QProcessEnvironment withoutDisplay()
{
    // A copy of the test's own environment: the removals reach only the child process, and the
    // rest, such as the search path, is passed on unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

// One run of the tool. No test starts the process by a call of its own, so the device, its mode
// and its faults have to be ready before a Cli is built. Call finish() before errorOutput(), and
// before lines() if the whole output is wanted.
class Cli : public ProgramRun
{
public:
    explicit Cli(const QStringList &arguments)
        : ProgramRun(QStringLiteral(TALVERA_CLI), arguments, withoutDisplay())
    {}

    // Waits for the end and returns the exit code, or -1 for a crash or a hang.
    int finish()
    {
        // Call it once for a run: waitForFinished() also returns false for a process already
        // finished, which would turn a good run into -1. A program killed by a signal has
        // CrashExit and gives -1 too, so an expected 130 can only come from a tool that caught the
        // signal and exited by itself.
        if (!process().waitForFinished(30000) || process().exitStatus() != QProcess::NormalExit)
            return -1;
        output();
        // Read only after the process has ended, so that the text is complete, and kept because
        // reading takes it out of the process: a second read would give nothing.
        m_error = QString::fromUtf8(process().readAllStandardError());
        return process().exitCode();
    }

    // Empty until finish() has returned normally; after a crash or a hang it stays empty too.
    QString errorOutput() const { return m_error; }

    // The printed lines with the title times taken off, after checking their form.
    QStringList lines()
    {
        // Two digits three times with colons make 8 characters, and the two spaces after them make
        // 10, the number removed below. "12:34:56  Title" becomes "Title".
        static const QRegularExpression titleTime(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  "));
        QStringList lines = output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : lines) {
            // A title without a well-formed time is left as it is, so the comparison with the
            // expected bare title fails only if something else precedes it. The form is checked,
            // not the value of the time.
            if (!line.startsWith(QLatin1String("    ")) && titleTime.match(line).hasMatch())
                line.remove(0, 10);
        }
        return lines;
    }

private:
    QString m_error;
};

// Puts the port in front of the row's own arguments, so a row that brings a --port of its own
// gives the option twice.
QStringList withPort(const SimDevice &device, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--port"), device.portName()} + arguments;
}

} // namespace

// The shell tool run as a process against the simulated luminaire on a pseudo-terminal.
class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void chainedSession();
    void serialNumberAtWorkAddress();
    void json();
    void resetNotConfirmed_data();
    void resetNotConfirmed();
    void answersOutOfStep_data();
    void answersOutOfStep();
    void usageErrors_data();
    void usageErrors();
    void unopenablePort_data();
    void unopenablePort();
    void failureStops_data();
    void failureStops();
    void stopSignalPutsLuminaireBack_data();
    void stopSignalPutsLuminaireBack();
    void information_data();
    void information();
    void helpInRussian();
    void portWithSpaces();
    void portListAsJson();
};

void tst_Cli::commands_data()
{
    // Columns: what follows --port, the faults for the first requests in order, the stdout lines
    // without times, the exit status, and the address the luminaire must be left at.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("address");

    const QStringList named{"--serial", serialText};
    // A default Fault lets one request through normally. It serves as a placeholder: for an
    // addressed command the first entry meets the address assignment, the second the command
    // itself, and the ones after it the reset.
    const Fault ok;
    QTest::newRow("serial") << QStringList{"serial"} << QList<Fault>{}
                            << QStringList{Expected::requestTitle, serialRead} << 0 << 0;
    // The mode asked for is the one already set, so the line says it was kept. The command still
    // makes contact, puts the luminaire back and counts as a success.
    QTest::newRow("off, already off")
        << named + QStringList{"off"} << QList<Fault>{}
        << QStringList{offTitle, contact, success(Expected::keptMode(Expected::lightOff)), reset}
        << 0 << 0;
    QTest::newRow("standby") << named + QStringList{"standby"} << QList<Fault>{}
                             << QStringList{Expected::modeTitle + Expected::lightStandby, contact,
                                            success(Expected::changedMode(Expected::lightOff,
                                                                          Expected::lightStandby)),
                                            reset}
                             << 0 << 0;
    // The expected lines are the same as without --trace: the trace goes to stderr and must not
    // disturb what a script reads from stdout.
    QTest::newRow("alarm, traced") << named + QStringList{"--trace", "alarm"} << QList<Fault>{}
                                   << QStringList{alarmTitle, contact, offToAlarm, reset} << 0 << 0;
    // The luminaire is given a raw reading of -8 in commands(), which is printed as -0.5, that is
    // 1/16 degree a step. A value between -1 and 0 shows whether the minus sign survives a whole
    // part of zero.
    QTest::newRow("temperature") << named + QStringList{"temperature"} << QList<Fault>{}
                                 << QStringList{Expected::temperatureTitle, contact, measuring,
                                                temperatureRead("-0.5"), reset}
                                 << 0 << 0;
    QTest::newRow("version") << named + QStringList{"version"} << QList<Fault>{}
                             << QStringList{Expected::versionTitle, contact, versionRead, reset}
                             << 0 << 0;
    // The assignment passes and the version request is answered with status 3. That is an answer
    // about the luminaire and not a failure of the run, hence status 0.
    QTest::newRow("version not supported is a warning")
        << named + QStringList{"version"} << QList<Fault>{ok, Fault::status(3)}
        << QStringList{Expected::versionTitle, contact, warning(Expected::versionNotSupported),
                       reset}
        << 0 << 0;
    // Three silences pin the number of tries at exactly three. With fewer tries a fault would be
    // left in the queue, and a fourth would be answered normally and show the serial number.
    QTest::newRow("serial number unreadable")
        << QStringList{"serial"}
        << QList<Fault>{Fault::silence(), Fault::silence(), Fault::silence()}
        << QStringList{Expected::requestTitle, noSerial, wiringHint} << 1 << 0;
    // With --keep-going the alarm command is still reached, but the failed read left no serial
    // number to address the luminaire by. It ends in an error with neither a contact nor a reset
    // line.
    QTest::newRow("serial number unreadable, kept going")
        << QStringList{"--keep-going", "serial", "alarm"}
        << QList<Fault>{Fault::silence(), Fault::silence(), Fault::silence()}
        << QStringList{Expected::requestTitle, noSerial, wiringHint, alarmTitle,
                       error(Expected::serialUnknown)}
        << 1 << 0;
    // The assignment passes, the mode request is refused with status 6, and the reset after it is
    // answered normally. A failed command must still put the luminaire back at address 0.
    QTest::newRow("mode refused") << named + QStringList{"alarm"}
                                  << QList<Fault>{ok, Fault::status(6)}
                                  << QStringList{alarmTitle, contact,
                                                 error(Expected::modeNotSet +
                                                       Expected::deviceError +
                                                       Expected::statusText(6)),
                                                 reset}
                                  << 1 << 0;
    // Here the very first request, the assignment, is refused. There is no contact line, yet the
    // reset is still sent and confirmed.
    QTest::newRow("work address refused, put back all the same")
        << named + QStringList{"alarm"} << QList<Fault>{Fault::status(15)}
        << QStringList{alarmTitle,
                       error(Expected::noContact + Expected::deviceError +
                             Expected::statusText(15)),
                       reset}
        << 1 << 0;
    // Assignment and mode change pass, then each of the three reset tries goes unheard. The mode
    // change is still reported as done, but status 5 and the work address tell that the luminaire
    // was not put back.
    QTest::newRow("reset lost: the luminaire may be left at the work address")
        << named + QStringList{"alarm"}
        << QList<Fault>{ok, ok, Fault::silence(), Fault::silence(), Fault::silence()}
        << QStringList{alarmTitle, contact, offToAlarm,
                       warning(Expected::resetFailed + Expected::noAnswer)}
        << 5 << int(Serial::WorkAddress);
}

void tst_Cli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<Fault>, faults);
    QFETCH(QStringList, lines);
    QFETCH(int, exitCode);
    QFETCH(int, address);

    // The order matters: the raw temperature and the faults have to be in place before the tool
    // sends its first request.
    SimDevice device;
    device.modifyLuminaire([](Luminaire &l) { l.setTemperature(-8); });
    device.enqueue(faults);
    Cli cli(withPort(device, arguments));

    QCOMPARE(cli.finish(), exitCode);
    QCOMPARE(cli.lines(), lines);
    // The line trace, where there is one, is the only thing that goes to stderr, but for where
    // a luminaire left in doubt may be.
    const QString errors = cli.errorOutput();
    // Status 5 is the one case where stderr must hold text, exactly one line naming the port. A
    // traced run with another status is not compared, since its trace is free in form.
    if (exitCode == 5)
        QCOMPARE(errors, Expected::mayBeAtWorkAddressCli(device.portName()) + QLatin1Char('\n'));
    else if (!arguments.contains(QLatin1String("--trace")))
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // A fault left over would mean that the tool sent fewer requests than the row counts on, so
    // the expected lines would have come about in some other way.
    QCOMPARE(device.pendingFaults(), 0);
    QCOMPARE(device.luminaire().address(), quint8(address));
}

// A luminaire an earlier run left at the work address is found, put back and then used.
void tst_Cli::serialNumberAtWorkAddress()
{
    // The serial command has to succeed without finding the luminaire at address 0: it reports the
    // work address, resets it and only then shows the number. The alarm command then goes through
    // its usual contact and reset, which is why the reset line is expected twice.
    SimDevice device;
    device.modifyLuminaire([](Luminaire &l) { l.setAddress(Serial::WorkAddress); });
    Cli cli(withPort(device, {"serial", "alarm"}));

    QCOMPARE(cli.finish(), 0);
    QCOMPARE(cli.lines(), (QStringList{Expected::requestTitle, info(Expected::foundAtWorkAddress),
                                       reset, serialRead, alarmTitle, contact, offToAlarm, reset}));
    QCOMPARE(device.luminaire().address(), quint8(Serial::DefaultAddress));
    QCOMPARE(device.luminaire().lightMode(), quint8(Serial::LightAlarm));
}

void tst_Cli::chainedSession()
{
    // Starting in standby makes the two mode lines depend on real readings: the first must name
    // standby as the mode before, and the last must name alarm, set earlier in the same run.
    SimDevice device;
    device.modifyLuminaire([](Luminaire &l) { l.setLightMode(Serial::LightStandby); });
    Cli cli(withPort(device, {"serial", "alarm", "temperature", "version", "off"}));

    QCOMPARE(cli.finish(), 0);
    const QStringList expected{
        Expected::requestTitle,
        serialRead,
        alarmTitle,
        contact,
        success(Expected::changedMode(Expected::lightStandby, Expected::lightAlarm)),
        reset,
        Expected::temperatureTitle,
        contact,
        measuring,
        temperatureRead("25.0"),
        reset,
        Expected::versionTitle,
        contact,
        versionRead,
        reset,
        offTitle,
        contact,
        success(Expected::changedMode(Expected::lightAlarm, Expected::lightOff)),
        reset,
    };
    // Comparing the whole list fixes the order of the commands too, and shows that the luminaire
    // is put back after each addressed command and not just once at the end.
    QCOMPARE(cli.lines(), expected);
    QCOMPARE(device.luminaire().lightMode(), quint8(Serial::LightOff));
    QCOMPARE(device.luminaire().address(), quint8(Serial::DefaultAddress));
    // Read once, then each of the four named by the serial number it read.
    const QList<RequestFrame> frames = device.receivedFrames();
    // 0x33 is the request that reads the serial number. It has to come first, because the other
    // commands are given no --serial here.
    QCOMPARE(frames.first().command, quint8(0x33));
    int assignments = 0;
    for (const RequestFrame &frame : frames) {
        // 0xAD is the address assignment, with the serial number in its first 8 bytes. The same
        // request moves a luminaire to the work address and back again.
        if (frame.command == 0xAD) {
            QCOMPARE(frame.data.left(8), device.luminaire().serialNumber());
            ++assignments;
        }
    }
    // Four addressed commands with two assignments each, one to the work address and one back to
    // 0, make 8. The serial command adds none, and a repeated request would raise the count.
    QCOMPARE(assignments, 8);
}

void tst_Cli::json()
{
    SimDevice device;
    device.modifyLuminaire([](Luminaire &l) {
        // Values unlike the defaults, so the JSON must carry what was read: the raw -8 comes out
        // as -0.5 and the bytes 02 00 05 as "2.0.5".
        l.setTemperature(-8);
        l.setFirmwareVersion(QByteArray::fromHex("020005"));
    });
    // Taken before the Cli is built and again after it has ended, the two times enclose the run,
    // and each reported start has to fall between them.
    const QDateTime before = QDateTime::currentDateTime();
    Cli cli(withPort(device, {"--json", "serial", "standby", "temperature", "version"}));
    QCOMPARE(cli.finish(), 0);
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList lines = cli.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One object on one line for each of the four commands, so a script can read the output line
    // by line.
    QCOMPARE(lines.size(), 4);
    QList<QJsonObject> objects;
    for (const QString &line : lines) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        QVERIFY2(document.isObject(), qPrintable(error.errorString() + ": " + line));
        objects.append(document.object());
    }

    // A millisecond of slack for the first start. After that the variable moves along with the
    // loop, so no command may claim to have started before the one ahead of it.
    QDateTime previousStart = before.addMSecs(-1);
    const QStringList commands{"serial", "standby", "temperature", "version"};
    // The stamp must have exactly three digits of milliseconds and a zone, either Z or an offset
    // such as +03:00. Without the zone a reader elsewhere could not place the time.
    static const QRegularExpression stamp(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"));
    for (int i = 0; i < objects.size(); ++i) {
        const QJsonObject &o = objects.at(i);
        QCOMPARE(o.value("command").toString(), commands.at(i));
        QCOMPARE(o.value("ok").toBool(), true);
        QCOMPARE(o.value("serialNumber").toString(), QStringLiteral("0123456789ABCDEF"));
        const QString start = o.value("start").toString();
        QVERIFY2(stamp.match(start).hasMatch(), qPrintable(start));
        const QDateTime started = QDateTime::fromString(start, Qt::ISODateWithMs);
        QVERIFY(started >= previousStart && started <= after);
        previousStart = started;
        QVERIFY(o.value("durationMs").isDouble());
        QCOMPARE(o.value("entries").toArray().first().toObject().value("kind").toString(),
                 QStringLiteral("title"));
        // Said of every luminaire given the work address; the serial number was read at 0.
        QCOMPARE(o.value("addressResetConfirmed"),
                 i == 0 ? QJsonValue(QJsonValue::Undefined) : QJsonValue(true));
    }

    // The default of -1 matters: 0 is a real mode, off, and a missing key read with the usual
    // default of 0 would pass for it. The luminaire goes from 0 to 30, standby.
    QCOMPARE(objects.at(1).value("previousMode").toInt(-1), 0);
    QCOMPARE(objects.at(1).value("mode").toInt(-1), 30);
    QCOMPARE(objects.at(2).value("temperatureCelsius").toDouble(), -0.5);
    // The duration has to take in the wait for the measurement, not just the exchange of requests;
    // a lower bound is enough, since a busy machine may take longer.
    QCOMPARE_GE(objects.at(2).value("durationMs").toInt(), 1100);
    QCOMPARE(objects.at(3).value("firmwareVersion").toString(), QStringLiteral("2.0.5"));
    QCOMPARE(objects.at(0).value("previousMode"), QJsonValue(QJsonValue::Undefined));

    // The entries repeat the printed lines in the same order, with the kind as a word in place of
    // the mark and the text without indent.
    const QJsonArray entries = objects.at(2).value("entries").toArray();
    const QList<QPair<QString, QString>> expected{
        {"title", Expected::temperatureTitle},
        {"info", Expected::contact},
        {"info", Expected::measuring},
        {"success", Expected::temperatureShown.arg(QStringLiteral("-0.5"))},
        {"info", Expected::addressReset},
    };
    QCOMPARE(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i).toObject().value("kind").toString(), expected.at(i).first);
        QCOMPARE(entries.at(i).toObject().value("text").toString(), expected.at(i).second);
    }
}

void tst_Cli::resetNotConfirmed_data()
{
    // The address column is where the luminaire really ends up. The tool cannot tell the cases
    // apart, so its exit status and warning are the same whether that is 0 or the work address.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("address");

    // In each row the first two entries let the assignment and the alarm request through, so the
    // trouble begins with the reset.
    const Fault ok;
    const QStringList alarm{"alarm"};
    // The luminaire acts on the reset and is back at address 0, but its three replies never
    // arrive.
    QTest::newRow("replies lost") << alarm
                                  << QList<Fault>{ok, ok, Fault::dropReply(), Fault::dropReply(),
                                                  Fault::dropReply()}
                                  << int(Serial::DefaultAddress);
    // The reset never reaches the luminaire, so it stays at the work address. To the tool this
    // looks just like the lost replies above.
    QTest::newRow("requests lost")
        << alarm
        << QList<Fault>{ok, ok, Fault::dropRequest(), Fault::dropRequest(), Fault::dropRequest()}
        << int(Serial::WorkAddress);
    // The luminaire went back to address 0 but said so only after every window had closed,
    // with the listening before each repeat counted and a second to spare for a busy machine.
    QTest::newRow("reply after every window")
        << alarm
        << QList<Fault>{ok, ok,
                        Fault::late(Serial::Attempts *
                                        (Serial::ResponseWindowMs + Serial::ListenOnMs) +
                                    1000)}
        << int(Serial::DefaultAddress);
    // Over a failed command, and over the success of the commands after it.
    QTest::newRow("then a command that fails")
        << QStringList{"--keep-going", "alarm", "version"} << QList<Fault>{ok,
                                                                           ok,
                                                                           Fault::dropReply(),
                                                                           Fault::dropReply(),
                                                                           Fault::dropReply(),
                                                                           ok,
                                                                           Fault::status(6)}
        << int(Serial::DefaultAddress);
    // The five faults are used up by the alarm command, so version runs undisturbed and its own
    // reset is confirmed. That success must not cover the doubt left by the first reset.
    QTest::newRow("then a command that succeeds")
        << QStringList{"--keep-going", "alarm", "version"}
        << QList<Fault>{ok, ok, Fault::dropReply(), Fault::dropReply(), Fault::dropReply()}
        << int(Serial::DefaultAddress);
}

// A luminaire not heard taking address 0 again may still be at address 1, where the next
// luminaire's assignment collides with it: a script must not go on as after a success.
void tst_Cli::resetNotConfirmed()
{
    QFETCH(QStringList, commands);
    QFETCH(QList<Fault>, faults);
    QFETCH(int, address);

    SimDevice device;
    device.enqueue(faults);
    Cli cli(withPort(device, QStringList{"--json", "--serial", serialText} + commands));

    // Status 5 outranks the others: it holds when version succeeds afterwards and also when
    // version fails, which alone would give 1.
    QCOMPARE(cli.finish(), 5);
    QCOMPARE(cli.errorOutput(),
             Expected::mayBeAtWorkAddressCli(device.portName()) + QLatin1Char('\n'));
    const QStringList printed = cli.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // --keep-going is an option and prints no object of its own: three arguments with it make two
    // objects, and "alarm" alone makes one.
    QCOMPARE(printed.size(), commands.size() - int(commands.contains("--keep-going")));
    const QJsonObject first = QJsonDocument::fromJson(printed.first().toUtf8()).object();
    // The alarm mode itself was set, but ok is false all the same, so a script that looks only at
    // this field also stops.
    QCOMPARE(first.value("ok"), QJsonValue(false));
    QCOMPARE(first.value("addressResetConfirmed"), QJsonValue(false));
    const QJsonArray entries = first.value("entries").toArray();
    QCOMPARE(entries.last().toObject().value("kind").toString(), QStringLiteral("warning"));
    QVERIFY(entries.last().toObject().value("text").toString().startsWith(Expected::resetFailed));
    // Confirmation belongs to one command: version reports its own reset as confirmed, even in the
    // row where its request is refused, while the run as a whole still ends with 5.
    if (printed.size() > 1) {
        const QJsonObject second = QJsonDocument::fromJson(printed.last().toUtf8()).object();
        QCOMPARE(second.value("addressResetConfirmed"), QJsonValue(true));
    }
    QCOMPARE(device.pendingFaults(), 0);
    QCOMPARE(device.luminaire().address(), quint8(address));
}

void tst_Cli::answersOutOfStep_data()
{
    QTest::addColumn<int>("index");
    // Only the index goes through the table; the test looks the case up again by it. The case's
    // name serves as the name of the row.
    for (int i = 0; i < AnswerCases::cases().size(); ++i)
        QTest::newRow(AnswerCases::cases().at(i).name) << i;
}

// Operations one after another on one port, held open for the whole run.
void tst_Cli::answersOutOfStep()
{
    QFETCH(int, index);
    const AnswerCases::Case &c = AnswerCases::cases().at(index);
    SimDevice device;
    AnswerCases::setUp(c, device);
    // --keep-going is needed because a case may expect errors in the middle: without it the
    // operations after the first failure would not run and their lines would be absent.
    QStringList arguments{"--json", "--keep-going", "--serial", serialText};
    for (AnswerCases::Operation operation : c.operations)
        arguments.append(operation == AnswerCases::Operation::Alarm ? "alarm" : "version");
    Cli cli(withPort(device, arguments));

    // The exit status is worked out from the lines the case expects. Lines with both an error and
    // a reset warning give 5, an error alone gives 1, and neither gives 0.
    const bool failed = std::any_of(c.lines.cbegin(), c.lines.cend(),
                                    [](const LogLine &l) { return l.kind == MainWindow::Error; });
    const bool leftInDoubt = std::any_of(c.lines.cbegin(), c.lines.cend(), [](const LogLine &l) {
        return l.kind == MainWindow::Warning && l.text.startsWith(Expected::resetFailed);
    });
    QCOMPARE(cli.finish(), leftInDoubt ? 5 : failed ? 1 : 0);
    // The cases describe their lines with the window's log kinds, so the words in the JSON are
    // turned back into those before comparing.
    const QHash<QString, MainWindow::LogKind> kinds{{"title", MainWindow::Title},
                                                    {"info", MainWindow::Info},
                                                    {"success", MainWindow::Success},
                                                    {"warning", MainWindow::Warning},
                                                    {"error", MainWindow::Error}};
    // Collected across all objects: the case lists the lines of its operations as one sequence,
    // without a border between commands.
    QList<LogLine> lines;
    QList<QJsonValue> previousModes;
    for (const QString &text : cli.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        for (const QJsonValue entry : object.value("entries").toArray())
            lines.append({kinds.value(entry.toObject().value("kind").toString()),
                          entry.toObject().value("text").toString(),
                          {}});
        // Only results that report a mode take part. If such a result has no previousMode, an
        // Undefined value is added, so a mode set without knowing the one before keeps its place
        // in the list.
        if (object.contains("mode"))
            previousModes.append(object.value("previousMode"));
    }
    QCOMPARE(lines, c.lines);
    QCOMPARE(previousModes, c.previousModes);
    // Beyond the lines, the requests themselves are compared, since the same text could come from
    // a different exchange on the wire.
    QCOMPARE(AnswerCases::requestsOnTheWire(device), c.requests);
    QCOMPARE(device.pendingFaults(), 0);
    QCOMPARE(device.luminaire().lightMode(), c.modeAfter);
    QCOMPARE(device.luminaire().address(), c.addressAfter);
}

void tst_Cli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Whether the simulated port is put in front. Rows without it are those where the port is
    // absent on purpose or plays no part in the mistake.
    QTest::addColumn<bool>("withPort");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option")
        << QStringList{"--colour", "serial"} << true << "Неизвестный параметр «colour»";
    // The mistake comes second, after a command that is right by itself. The serial command must
    // not run either: the whole line is checked before anything is sent.
    QTest::newRow("unknown command")
        << QStringList{"serial", "dim"} << true << "неизвестная команда «dim»";
    // Fifteen hexadecimal digits where sixteen are needed.
    QTest::newRow("serial number short")
        << QStringList{"--serial", "0123 4567 89AB CDE", "alarm"} << true
        << "--serial «0123 4567 89AB CDE» — не серийный номер";
    // Spaces between the groups are accepted, as serialText shows, but dashes are not, even with
    // all sixteen digits there.
    QTest::newRow("serial number with dashes")
        << QStringList{"--serial", "0123-4567-89AB-CDEF", "alarm"} << true << "— не серийный номер";
    QTest::newRow("serial number the window shows after a failure")
        << QStringList{"--serial", Expected::noAnswerField, "version"} << true
        << "— не серийный номер";
    // The same two commands are right the other way round, where serial supplies the number that
    // alarm needs.
    QTest::newRow("addressed before the serial number is known")
        << QStringList{"alarm", "serial"} << true
        << "alarm: нужен --serial или команда serial перед ней";
    QTest::newRow("no command") << QStringList{} << true << "не указана команда";
    QTest::newRow("no port") << QStringList{"serial"} << false << "для команд нужен --port";
    QTest::newRow("port without a name")
        << QStringList{"--port"} << false << "Отсутствует значение после «--port»";
    QTest::newRow("due without a register")
        << QStringList{"--no-register", "--due"} << false << "--no-register ничего не записывает";
    QTest::newRow("ports listed with commands")
        << QStringList{"--list-ports", "serial"} << true << "--list-ports не принимает ни порта";
    // The last one winning unnoticed might name the wrong port or luminaire.
    QTest::newRow("port given twice") << QStringList{"--port", "/dev/ttyUSB9", "serial"} << true
                                      << "--port указан больше одного раза";
    // The two numbers differ only in the last digit, and both are well formed, so only the
    // repetition can be the reason for the refusal.
    QTest::newRow("serial number given twice")
        << QStringList{"--serial", serialText, "--serial", "0123 4567 89AB CDEE", "alarm"} << true
        << "--serial указан больше одного раза";
    // A negative number of days is no option of its own.
    QTest::newRow("due days negative")
        << QStringList{"--due", "-5"} << false << "--due «-5»: укажите число дней от 0 до 3660";
    // The joined form must give the same message as the form with a space before the value.
    QTest::newRow("due days negative, joined")
        << QStringList{"--due=-5"} << false << "--due «-5»: укажите число дней от 0 до 3660";
    // An empty folder would check the luminaire and write no certificate without a word.
    QTest::newRow("certificate folder empty")
        << QStringList{"--confirm", "yes", "--certificate", "", "check"} << true
        << "--certificate: укажите папку для протоколов проверки";
}

void tst_Cli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withPort);
    QFETCH(QString, message);

    SimDevice device;
    // The fetched flag hides the helper function of the same name, so the function has to be named
    // with the leading colons.
    Cli cli(withPort ? ::withPort(device, arguments) : arguments);

    // Status 2 stands for a wrong command line. Stdout stays empty, so a script that reads it
    // never takes the message for a result.
    QCOMPARE(cli.finish(), 2);
    QCOMPARE(cli.output(), QString());
    const QString error = cli.errorOutput();
    QVERIFY2(error.startsWith(QLatin1String("talvera-cli: ")) && error.contains(message),
             qPrintable(error));
    // Exactly one line break, and that at the end: the message is one line, without the help text
    // after it.
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QVERIFY(error.endsWith(QLatin1Char('\n')));
    // Not one byte may reach the luminaire before the command line is found to be right.
    QVERIFY(device.receivedBytes().isEmpty());
}

void tst_Cli::unopenablePort_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("no such device") << false;
    QTest::newRow("held by another program") << true;
}

void tst_Cli::unopenablePort()
{
    QFETCH(bool, held);

    SimDevice device;
    // Declared at this level so that it keeps the port open until the tool has ended; in a
    // narrower scope the port would be free again before the tool tried it.
    Serial other;
    const QString port = held ? device.portName() : QStringLiteral("/dev/ttyNoSuchAdapter");
    if (held)
        QVERIFY(other.openComPort(port, 9600));
    Cli cli({"--port", port, "serial"});

    // Both rows must give the same status and the same message with the port's name. The status
    // differs from that of a wrong command line, so a script can tell the two apart.
    QCOMPARE(cli.finish(), 3);
    QCOMPARE(cli.output(), QString());
    QCOMPARE(cli.errorOutput(),
             QStringLiteral("talvera-cli: ") + Expected::cannotOpen.arg(port) + QLatin1Char('\n'));
    QVERIFY(device.receivedBytes().isEmpty());
}

void tst_Cli::failureStops_data()
{
    QTest::addColumn<bool>("keepGoing");
    QTest::newRow("stops at the failure") << false;
    QTest::newRow("keeps going") << true;
}

void tst_Cli::failureStops()
{
    QFETCH(bool, keepGoing);

    SimDevice device;
    // The alarm command's assignment passes and its mode request is refused. Nothing is queued for
    // version, which succeeds if it is reached.
    device.enqueue({Fault(), Fault::status(6)});
    QStringList arguments{"--serial", serialText, "alarm", "version"};
    if (keepGoing)
        arguments.prepend(QStringLiteral("--keep-going"));
    Cli cli(withPort(device, arguments));

    // The status is 1 in both rows: with --keep-going a later success does not make up for the
    // earlier failure.
    QCOMPARE(cli.finish(), 1);
    QStringList expected{
        alarmTitle, contact,
        error(Expected::modeNotSet + Expected::deviceError + Expected::statusText(6)), reset};
    // The reset line of the failed command is expected either way; --keep-going only decides
    // whether version follows.
    if (keepGoing)
        expected << Expected::versionTitle << contact << versionRead << reset;
    QCOMPARE(cli.lines(), expected);
    QCOMPARE(device.luminaire().address(), quint8(Serial::DefaultAddress));
}

void tst_Cli::stopSignalPutsLuminaireBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void tst_Cli::stopSignalPutsLuminaireBack()
{
    QFETCH(int, signal);

    SimDevice device;
    Cli cli(withPort(device, {"--serial", serialText, "temperature", "version"}));
    // The signal must not be sent earlier: once this line is out, the luminaire is at the work
    // address and the tool is waiting for the measurement, the moment when being stopped would
    // leave it there.
    QVERIFY2(cli.waitForOutput(measuring), qPrintable(cli.output()));
    QCOMPARE(::kill(pid_t(cli.process().processId()), signal), 0);

    // Both signals give 130, so a script cannot tell them apart by it. The reset line after the
    // error shows that the tool put the luminaire back before it exited.
    QCOMPARE(cli.finish(), 130);
    QCOMPARE(cli.lines(), (QStringList{Expected::temperatureTitle, contact, measuring,
                                       error(Expected::interrupted), reset}));
    QCOMPARE(device.luminaire().address(), quint8(Serial::DefaultAddress));
    // The measurement is not read and the next command never starts.
    for (const RequestFrame &frame : device.receivedFrames())
        QVERIFY(frame.command != 0x67 && frame.command != 0x6E);
}

void tst_Cli::information_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A piece the output must contain, not the whole of it.
    QTest::addColumn<QString>("output");

    QTest::newRow("help") << QStringList{"--help"} << "talvera-cli --port /dev/ttyUSB0 --json";
    QTest::newRow("help, every command")
        << QStringList{"--help"} << "  check         проверить светильник по плану проверки";
    // The line break is part of the text, so nothing may follow the number on its line. The three
    // literals are joined at compile time, which needs TALVERA_VERSION to be a string literal.
    QTest::newRow("version") << QStringList{"--version"} << "talvera-cli " TALVERA_VERSION "\n";
    QTest::newRow("ports") << QStringList{"--list-ports"} << "";
}

void tst_Cli::information()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);

    // No device and no --port: these requests for information have to work without a luminaire.
    Cli cli(arguments);
    QCOMPARE(cli.finish(), 0);
    QVERIFY2(cli.output().contains(output), qPrintable(cli.output()));
    QCOMPARE(cli.errorOutput(), QString());
}

// The help speaks to the technician in Russian, names every command and every exit status the
// tool can end with.
void tst_Cli::helpInRussian()
{
    Cli cli({"--help"});
    QCOMPARE(cli.finish(), 0);
    const QString help = cli.output();
    for (const char *command :
         {"serial", "off", "standby", "alarm", "temperature", "version", "check"}) {
        // Two spaces, the name, at least one more space and then some text. A name listed without
        // a description fails, and the multiline option lets ^ match at each line of the help.
        const QRegularExpression listed(QStringLiteral("^  %1 +\\S").arg(QLatin1String(command)),
                                        QRegularExpression::MultilineOption);
        QVERIFY2(help.contains(listed), command);
    }
    // The space required after the number keeps "  1" from being found in the line for 130.
    for (int status : {0, 1, 2, 3, 4, 5, 6, 7, 8, 130}) {
        const QRegularExpression documented(QStringLiteral("^  %1 +\\S").arg(status),
                                            QRegularExpression::MultilineOption);
        QVERIFY2(help.contains(documented), qPrintable(QString::number(status)));
    }
    // Every sentence of its own in Russian: no line of English words, options and examples aside.
    static const QRegularExpression english(QStringLiteral("\\b(the|and|or|to|is|with)\\b"));
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("talvera-cli")))
            QVERIFY2(!line.contains(english), qPrintable(line));
    }
}

// As the window takes a port name: pasted with spaces around it, it still names the port.
void tst_Cli::portWithSpaces()
{
    SimDevice device;
    // Does not use withPort(), which would pass the name without spaces. Two in front and one
    // behind show that both ends are trimmed.
    Cli cli({"--port", QStringLiteral("  %1 ").arg(device.portName()), "serial"});

    QCOMPARE(cli.finish(), 0);
    QCOMPARE(cli.lines(), (QStringList{Expected::requestTitle, serialRead}));
}

// The ports this machine has: each one object on its own line, the same ports as the plain list.
void tst_Cli::portListAsJson()
{
    // Two runs, one after the other, so the comparison at the end counts on the machine's ports
    // staying the same between them.
    Cli plain({"--list-ports"});
    QCOMPARE(plain.finish(), 0);
    Cli cli({"--list-ports", "--json"});
    QCOMPARE(cli.finish(), 0);
    QCOMPARE(cli.errorOutput(), QString());

    QStringList names;
    const QStringList lines = cli.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // USB ids are expected as four hexadecimal digits in upper case, with leading zeros kept.
    static const QRegularExpression usbId(QStringLiteral("^[0-9A-F]{4}$"));
    for (const QString &line : lines) {
        const QJsonObject port = QJsonDocument::fromJson(line.toUtf8()).object();
        // keys() returns the names sorted, so the expected list is in alphabetical order. A key
        // too many fails as well as one too few.
        QCOMPARE(port.keys(),
                 (QStringList{"description", "name", "path", "productId", "vendorId"}));
        // For example, the path /dev/ttyUSB0 goes with the name ttyUSB0.
        QVERIFY2(port.value("path").toString().endsWith(port.value("name").toString()),
                 qPrintable(line));
        for (const char *id : {"vendorId", "productId"}) {
            const QJsonValue value = port.value(QLatin1String(id));
            // A port without a USB id has null here. The key itself is still there, as checked
            // above, so a script need not ask whether it exists.
            QVERIFY2(value.isNull() || usbId.match(value.toString()).hasMatch(), qPrintable(line));
        }
        names.append(port.value("name").toString());
    }
    // The order has to match as well. On a machine without ports both lists are empty, and the
    // loop above checks nothing.
    QCOMPARE(names, plain.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

// Builds a QCoreApplication, so the test itself needs no display either. The moc file included
// below belongs to the class declared in this source.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
