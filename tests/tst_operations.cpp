/*
 * Clicks the buttons of a real window connected to a simulated luminaire and judges each operation
 * from both ends: the log lines and control states in the window, the frames received and the
 * address left in the device. WindowHarness joins the two. A test usually sets up the device,
 * reads the serial number into the field, queues any faults and then clicks, and that order
 * matters because a queued fault is spent on the next request. The tables cover normal runs,
 * unusable serial numbers, failures at each stage and a second click arriving too early.
 */
#include "loglines.h"
#include "metatypes.h"
#include "serial.h"
#include "windowharness.h"

#include <QElapsedTimer>
#include <QtTest>

// The five addressed operations on the real window against the simulated luminaire: each gives
// the luminaire the work address by its serial number, acts, and puts it back at address 0.
class tst_Operations : public QObject
{
    Q_OBJECT

private slots:
    void session_data();
    void session();
    void unreadableSerialNumber_data();
    void unreadableSerialNumber();
    void failures_data();
    void failures();
    void queuedClicks_data();
    void queuedClicks();
};

void tst_Operations::session_data()
{
    QTest::addColumn<bool>("echo");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<int>("latencyTimerMs");

    QTest::newRow("plain adapter") << false << 0 << 0;
    // An adapter that hears itself must leave the log as it is.
    QTest::newRow("echoing adapter") << true << 9600 << 0;
    QTest::newRow("echoing USB adapter") << true << 9600 << 16;
}

// Runs six operations in a row on one window and one device, so it also shows that an operation
// leaves both ready for the next.
void tst_Operations::session()
{
    QFETCH(bool, echo);
    QFETCH(int, baudRate);
    QFETCH(int, latencyTimerMs);

    WindowHarness h;
    // The line settings are applied before the serial number is read, so that exchange runs under
    // them too.
    h.device.setEcho(echo);
    h.device.setBaudRate(baudRate);
    h.device.setLatencyTimer(latencyTimerMs);
    // The starting state fixes two expected lines: the first alarm step reports a change from
    // standby, and -8 is shown as "-0.5", one unit being a sixteenth of a degree.
    h.device.modifyLuminaire([](Luminaire &l) {
        l.setLightMode(Serial::LightStandby);
        l.setTemperature(-8);
    });
    QVERIFY(h.readSerialNumber());

    struct Step
    {
        const char *button;
        Lines lines;
    };
    // Order matters: each mode line names the mode left by the step before. The modes go standby,
    // alarm, alarm again (reported as kept), off, standby; the last two steps do not change it.
    const Step steps[] = {
        {Widget::alarm,
         {alarmTitle, contact,
          line(Kind::Success, Expected::changedMode(Expected::lightStandby, Expected::lightAlarm)),
          reset}},
        {Widget::alarm,
         {alarmTitle, contact, line(Kind::Success, Expected::keptMode(Expected::lightAlarm)),
          reset}},
        {Widget::off,
         {line(Kind::Title, Expected::modeTitle + Expected::lightOff), contact,
          line(Kind::Success, Expected::changedMode(Expected::lightAlarm, Expected::lightOff)),
          reset}},
        {Widget::standby,
         {line(Kind::Title, Expected::modeTitle + Expected::lightStandby), contact,
          line(Kind::Success, Expected::changedMode(Expected::lightOff, Expected::lightStandby)),
          reset}},
        {Widget::temperature,
         {temperatureTitle, contact, measuring,
          line(Kind::Success, Expected::temperatureShown.arg(QStringLiteral("-0.5"))), reset}},
        {Widget::version, {versionTitle, contact, versionRead, reset}},
    };
    for (const Step &step : steps) {
        QElapsedTimer timer;
        timer.start();
        h.click(step.button);
        qInfo("%s: %lld ms", step.button, timer.elapsed());
        QCOMPARE(h.newLines(), step.lines);
        // Controls stay usable until the serial number is accepted, then are locked to the end.
        QList<bool> enabled(step.lines.size(), false);
        // For the five-line temperature step this expects true followed by four times false.
        enabled.first() = true;
        QCOMPARE(h.enabledAtNewLines(), enabled);
        // Checked after each step, because a luminaire left at the work address would otherwise be
        // noticed only later, if at all.
        QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
        QVERIFY(h.controlsEnabled());
        QVERIFY(h.portIsFree());
    }
    // The count below is 19: address, action and reset for six steps, plus the extra temperature
    // read. The request that fetched the serial number is not part of it.
    QCOMPARE(h.device.luminaire().lightMode(), quint8(Serial::LightStandby));
    // Every exchange went through on its first request: three for each operation, and the
    // temperature reads what it started.
    QCOMPARE(h.device.receivedFrames().size(), 3 * 6 + 1);
}

// The "15 digits" row is one digit short, and "dashes" has sixteen digits but the wrong
// separators, so both the length and the format are tested.
void tst_Operations::unreadableSerialNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no answer") << Expected::noAnswerField;
    QTest::newRow("empty") << "";
    QTest::newRow("15 digits") << "0123 4567 89AB CDE";
    QTest::newRow("dashes") << "0123-4567-89AB-CDEF";
}

void tst_Operations::unreadableSerialNumber()
{
    QFETCH(QString, text);
    WindowHarness h;
    h.setField(text);
    // Keeps the port occupied during the click. An operation that went for the port before
    // checking the field would run into that, and would not log the expected notRecognised line.
    Serial other;
    QVERIFY(other.openComPort(h.device.portName(), 9600));

    h.click(Widget::version);

    QCOMPARE(h.newLines(), (Lines{versionTitle, line(Kind::Error, Expected::notRecognised)}));
    // Both lines appear with the controls enabled: the refusal comes before the point where they
    // are locked.
    QCOMPARE(h.enabledAtNewLines(), (QList<bool>{true, true}));
    QVERIFY(h.controlsEnabled());
    // Counts raw bytes, not frames, so even a partial request would be noticed.
    QVERIFY(h.device.receivedBytes().isEmpty());
}

// Faults are used up one per request, in order, and ok lets a request through; once the list is
// empty the luminaire answers normally. The requests column includes repeats and the reset, and
// address is where the luminaire ends up.
void tst_Operations::failures_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("address");

    const Fault ok;
    const Fault silence = Fault::silence();

    // A status reply is an answer, so the request is not repeated: one refused request plus the
    // reset makes 2. The reset is sent although the address was refused.
    QTest::newRow("luminaire refuses the work address")
        << QByteArray(Widget::alarm) << QList<Fault>{Fault::status(15)}
        << Lines{alarmTitle,
                 line(Kind::Error,
                      Expected::noContact + Expected::deviceError + Expected::statusText(15)),
                 reset}
        << 2 << 0;
    // An unreadable reply is retried, three attempts in total, and the reset brings the count to
    // 4.
    QTest::newRow("work address answered with an unreadable reply: put back")
        << QByteArray(Widget::alarm)
        << QList<Fault>{Fault::corruptCrc(), Fault::corruptCrc(), Fault::corruptCrc()}
        << Lines{alarmTitle, line(Kind::Error, Expected::noContact + Expected::checksum), reset}
        << 4 << 0;
    // Here the luminaire obeys and the reply is lost, so the window cannot know that the address
    // changed. Without the reset after a failed contact, the device would stay at the work
    // address.
    QTest::newRow("work address taken but every reply lost: put back")
        << QByteArray(Widget::alarm)
        << QList<Fault>{Fault::dropReply(), Fault::dropReply(), Fault::dropReply()}
        << Lines{alarmTitle, line(Kind::Error, Expected::noContact + Expected::noAnswer), reset}
        << 4 << 0;
    QTest::newRow("operation fails")
        << QByteArray(Widget::alarm) << QList<Fault>{ok, Fault::status(6)}
        << Lines{alarmTitle, contact,
                 line(Kind::Error,
                      Expected::modeNotSet + Expected::deviceError + Expected::statusText(6)),
                 reset}
        << 3 << 0;
    // Address and mode succeed, then three resets go unanswered: 2 + 3 = 5 requests. The mode was
    // set, so the failure is a warning, and the luminaire keeps work address 1.
    QTest::newRow("reset fails") << QByteArray(Widget::alarm)
                                 << QList<Fault>{ok, ok, silence, silence, silence}
                                 << Lines{alarmTitle, contact, alarmSet,
                                          line(Kind::Warning,
                                               Expected::resetFailed + Expected::noAnswer)}
                                 << 5 << 1;
    QTest::newRow("measurement not started")
        << QByteArray(Widget::temperature) << QList<Fault>{ok, Fault::status(9)}
        << Lines{temperatureTitle, contact,
                 line(Kind::Error,
                      Expected::notStarted + Expected::deviceError + Expected::statusText(9)),
                 reset}
        << 3 << 0;
    // Contact and start succeed and the read is refused, so the measuring line stays in the log
    // ahead of the error. With the reset that makes 4 requests.
    QTest::newRow("temperature not read")
        << QByteArray(Widget::temperature) << QList<Fault>{ok, ok, Fault::status(8)}
        << Lines{temperatureTitle, contact, measuring,
                 line(Kind::Error, Expected::temperatureNotRead + Expected::deviceError +
                                       Expected::statusText(8)),
                 reset}
        << 4 << 0;
    // Status 3 to a version request is logged as a warning with its own text, unlike the other
    // status replies in this table, which are errors.
    QTest::newRow("version not supported")
        << QByteArray(Widget::version) << QList<Fault>{ok, Fault::status(3)}
        << Lines{versionTitle, contact, line(Kind::Warning, Expected::versionNotSupported), reset}
        << 3 << 0;
    // One request for the address, three attempts at the version and one reset give 5.
    QTest::newRow("version unreadable")
        << QByteArray(Widget::version)
        << QList<Fault>{ok, Fault::wrongEcho(), Fault::wrongEcho(), Fault::wrongEcho()}
        << Lines{versionTitle, contact,
                 line(Kind::Error, Expected::versionNotRead + Expected::unreadable), reset}
        << 5 << 0;
}

void tst_Operations::failures()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<Fault>, faults);
    QFETCH(Lines, lines);
    QFETCH(int, requests);
    QFETCH(int, address);

    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    // Queued after the serial number has been read; earlier, the first fault would hit that
    // exchange instead of the operation.
    h.device.enqueue(faults);

    h.click(button.constData());

    QCOMPARE(h.newLines(), lines);
    QCOMPARE(h.device.receivedFrames().size(), requests);
    QCOMPARE(h.device.luminaire().address(), quint8(address));
    // Holds for each row: however the operation ends, the controls are unlocked and the port is
    // released.
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

// The expected lines and request counts belong to the first click alone, whichever button the
// second one hits. An operation takes 3 requests and a serial number request takes 1.
void tst_Operations::queuedClicks_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("requests");

    const Lines alarm{alarmTitle, contact, alarmSet, reset};
    const Lines version{versionTitle, contact, versionRead, reset};
    const Lines request{requestTitle, serialNumberShown};

    QTest::newRow("double click") << QByteArray(Widget::alarm) << QByteArray(Widget::alarm) << alarm
                                  << 3;
    QTest::newRow("two operations")
        << QByteArray(Widget::alarm) << QByteArray(Widget::version) << alarm << 3;
    QTest::newRow("operation, then request")
        << QByteArray(Widget::version) << QByteArray(Widget::request) << version << 3;
    QTest::newRow("request, then operation")
        << QByteArray(Widget::request) << QByteArray(Widget::alarm) << request << 1;
    QTest::newRow("double click on request")
        << QByteArray(Widget::request) << QByteArray(Widget::request) << request << 1;
}

// The second click comes while the first operation logs its title, before the controls are
// locked, as a fast double click or a key pressed twice does.
void tst_Operations::queuedClicks()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(Lines, lines);
    QFETCH(int, requests);

    WindowHarness h;
    QVERIFY(h.readSerialNumber());

    h.clickDuringFirstLine(first.constData(), second.constData());
    // Whatever the second click might have left queued gets its chance to run.
    QTest::qWait(200);

    // Read after the wait, so an operation started late by the second click would add lines here
    // and requests below: two alarms in a row would give 6 requests, not 3.
    QCOMPARE(h.newLines(), lines);
    QCOMPARE(h.device.receivedFrames().size(), requests);
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

QTEST_MAIN(tst_Operations)
#include "tst_operations.moc"
