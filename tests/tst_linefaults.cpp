#include "answercases.h"
#include "cputime.h"
#include "hex.h"
#include "loglines.h"
#include "metatypes.h"
#include "operations.h"
#include "ptyend.h"
#include "ptypair.h"
#include "serial.h"
#include "windowharness.h"
#include "wireframe.h"

#include <QApplication>
#include <QProcess>
#include <QSerialPort>
#include <QtTest>

#include <mutex>
#include <unistd.h>

static bool windowPortOpen(const WindowHarness &h)
{
    return h.window.findChild<Serial *>()->isOpen();
}

// When the luminaire talked and when each request reached it, as the luminaire's side of the
// line sees them. The line is not paced: each piece of a reply is written at once as it is
// reported, so the time it was reported is when the tool could first hear all of it.
class LineTimes
{
public:
    explicit LineTimes(SimDevice &device)
        : m_device(device)
    {
        m_clock.start();
        device.setTrafficCallback(
            [this](SimDevice::Direction direction, const QByteArray &bytes, const QString &) {
                const qint64 now = m_clock.nsecsElapsed();
                std::lock_guard lock(m_mutex);
                if (direction == SimDevice::Direction::Received)
                    m_requests.append({quint8(bytes.at(3)), now});
                else if (!bytes.isEmpty())
                    m_talksNs.append(now);
            });
    }
    ~LineTimes() { m_device.setTrafficCallback({}); }

    // How long the luminaire had been silent when a request reached it: the request with this
    // command, counted from 0.
    double silenceBeforeMs(int command, int occurrence) const
    {
        std::lock_guard lock(m_mutex);
        for (const Request &request : m_requests) {
            if (request.command != command || occurrence-- > 0)
                continue;
            qint64 lastNs = 0;
            for (qint64 talkNs : m_talksNs) {
                if (talkNs < request.atNs)
                    lastNs = talkNs;
            }
            return (request.atNs - lastNs) / 1e6;
        }
        return qQNaN();
    }

private:
    struct Request
    {
        int command;
        qint64 atNs;
    };

    SimDevice &m_device;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
    QList<qint64> m_talksNs;
};

// Broken luminaires, a noisy line and an unplugged adapter, as the operator meets them in the
// window.
class tst_LineFaults : public QObject
{
    Q_OBJECT

private slots:
    void deviceStatus_data();
    void deviceStatus();
    void garbledReplies_data();
    void garbledReplies();
    void lateAddressReplyBeforeTheReset();
    void waitsOverlap_data();
    void waitsOverlap();
    void answersOutOfStep_data();
    void answersOutOfStep();
    void unplugged_data();
    void unplugged();
    void portHeldByAnotherProgram();
    void firstWriteFails();
};

void tst_LineFaults::deviceStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    for (int status = 1; status <= 16; ++status)
        QTest::addRow("status %d", status) << status << Expected::statusText(status);
    QTest::newRow("status 255") << 255 << Expected::statusText(255);
}

void tst_LineFaults::deviceStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    h.device.enqueue({Fault(), Fault::status(quint8(status))});

    h.click(Widget::alarm);

    QCOMPARE(
        h.newLines(),
        (Lines{alarmTitle, contact,
               line(Kind::Error, Expected::modeNotSet + Expected::deviceError + text), reset}));
    QCOMPARE(h.device.receivedFrames().size(), 3);
    QCOMPARE(h.device.luminaire().lightMode(), quint8(Serial::LightOff));
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

void tst_LineFaults::garbledReplies_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<quint8>("mode");

    const Fault ok;
    const Fault lost = Fault::dropReply();
    const quint8 off = Serial::LightOff;
    const quint8 alarm = Serial::LightAlarm;
    const QByteArray overlong = QByteArray::fromHex("3A013C67");

    QTest::newRow("mode reply in the next window")
        << QByteArray(Widget::alarm) << QList<Fault>{ok, Fault::latency(700)}
        << Lines{alarmTitle, contact, alarmSet, reset} << alarm;
    // The luminaire switched though the tool gave up; its late reply lands in the reset's window.
    QTest::newRow("mode reply after the tool gave up")
        << QByteArray(Widget::alarm) << QList<Fault>{ok, Fault::latency(1800), lost, lost}
        << Lines{alarmTitle, contact, line(Kind::Error, Expected::modeNotSet + Expected::noAnswer),
                 reset}
        << alarm;
    // The first request reached the luminaire though its reply was lost; a status on the repeat
    // does not undo it.
    QTest::newRow("work address: reply lost, then a device status")
        << QByteArray(Widget::alarm) << QList<Fault>{lost, Fault::status(9)}
        << Lines{alarmTitle,
                 line(Kind::Error,
                      Expected::noContact + Expected::deviceError + Expected::statusText(9)),
                 reset}
        << off;
    QTest::newRow("work address answered with 8 bytes: put back")
        << QByteArray(Widget::alarm) << QList<Fault>{Fault::shortPayload(8)}
        << Lines{alarmTitle, line(Kind::Error, Expected::noContact + Expected::unreadable), reset}
        << off;
    QTest::newRow("length beyond the largest frame")
        << QByteArray(Widget::temperature)
        << QList<Fault>{ok, ok, Fault::reply(overlong), Fault::reply(overlong),
                        Fault::reply(overlong)}
        << Lines{temperatureTitle, contact, measuring,
                 line(Kind::Error, Expected::temperatureNotRead + Expected::unreadable), reset}
        << off;
    QTest::newRow("stray ':' costs one attempt in every exchange")
        << QByteArray(Widget::temperature)
        << QList<Fault>{Fault::strayStart(), ok, Fault::strayStart(), ok,
                        Fault::strayStart(), ok, Fault::strayStart(), ok}
        << Lines{temperatureTitle, contact, measuring,
                 line(Kind::Success, Expected::temperatureShown.arg(QStringLiteral("25.0"))), reset}
        << off;
    QTest::newRow("stray ':' three times")
        << QByteArray(Widget::version)
        << QList<Fault>{ok, Fault::strayStart(), Fault::strayStart(), Fault::strayStart()}
        << Lines{versionTitle, contact,
                 line(Kind::Error, Expected::versionNotRead + Expected::unreadable), reset}
        << off;
    QTest::newRow("noise, split and trailing bytes, one on each exchange")
        << QByteArray(Widget::alarm)
        << QList<Fault>{Fault::noise(), Fault::split(4, 60), Fault::tooLong()}
        << Lines{alarmTitle, contact, alarmSet, reset} << alarm;
}

void tst_LineFaults::garbledReplies()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<Fault>, faults);
    QFETCH(Lines, lines);
    QFETCH(quint8, mode);

    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    h.device.enqueue(faults);

    h.click(button.constData());

    QCOMPARE(h.newLines(), lines);
    QCOMPARE(h.device.pendingFaults(), 0);
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
    QCOMPARE(h.device.luminaire().lightMode(), mode);
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

// An address reply is judged by its size alone, so only time tells whose it is. A reply to the
// work address that comes 200 ms after the last of its windows, ahead of a reset whose first
// request is lost, is dropped while the line settles: the reset is confirmed by its own answer.
void tst_LineFaults::lateAddressReplyBeforeTheReset()
{
    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    const Fault lost = Fault::dropReply();
    h.device.enqueue({Fault::latency(1700), lost, lost, Fault::dropRequest()});

    h.click(Widget::alarm);

    QCOMPARE(
        h.newLines(),
        (Lines{alarmTitle, line(Kind::Error, Expected::noContact + Expected::noAnswer), reset}));
    QCOMPARE(h.device.receivedFrames().size(), 5);
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
    QVERIFY(h.controlsEnabled());
}

void tst_LineFaults::waitsOverlap_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("minSilenceMs");
    QTest::addColumn<int>("maxSilenceMs");
    QTest::addColumn<Lines>("lines");

    const Fault ok;
    // The answer lands some 10 ms into the repeat's window, after the tool has stopped listening
    // for it; the repeat, queued behind it, is answered at once, while the tool waits for the
    // measurement.
    const Fault pastItsWindow = Fault::latency(Serial::ResponseWindowMs + Serial::ListenOnMs + 20);
    const int guard = Serial::LateAnswerGuardMs;
    const int quiet = Serial::QuietGapMs;
    const int slack = 100;
    const int setAddress = Serial::SetAddress;
    const Lines temperature{
        temperatureTitle, contact, measuring,
        line(Kind::Success, Expected::temperatureShown.arg(QStringLiteral("25.0"))), ::reset};
    const Lines alarm{alarmTitle, contact, alarmSet, ::reset};

    Script trailingNoise{{0, WireFrame::reply(Serial::WorkAddress, Serial::SetLightState, 0,
                                              QByteArray(1, char(Serial::LightOff)))}};
    for (int i = 0; i < 8; ++i)
        trailingNoise.append({20, hex("55")});

    QTest::newRow("answered at once: the setAddress after the pause alone")
        << QByteArray(Widget::alarm) << QList<Fault>{} << setAddress << 1
        << Operations::AddressPauseMs << Operations::AddressPauseMs + slack << alarm;
    QTest::newRow("start answered past its window: settled within the measurement")
        << QByteArray(Widget::temperature) << QList<Fault>{ok, pastItsWindow}
        << int(Serial::ReadTemperature) << 0 << guard << Operations::MeasurementMs + slack
        << temperature;
    QTest::newRow("the repeat's answer late in the measurement: the guard from its last byte")
        << QByteArray(Widget::temperature)
        << QList<Fault>{ok, pastItsWindow, Fault::latency(Serial::ResponseWindowMs + 300)}
        << int(Serial::ReadTemperature) << 0 << guard << guard + slack << temperature;
    QTest::newRow("bytes after the mode's answer past the pause: the setAddress waits for quiet")
        << QByteArray(Widget::alarm) << QList<Fault>{ok, Fault::script(trailingNoise)} << setAddress
        << 1 << quiet << quiet + slack / 2 << alarm;
}

// Silence the tool has heard, in a pause or anywhere else, counts towards what a request waits
// for; the request waits no longer than the rules need, and never less.
void tst_LineFaults::waitsOverlap()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<Fault>, faults);
    QFETCH(int, command);
    QFETCH(int, occurrence);
    QFETCH(int, minSilenceMs);
    QFETCH(int, maxSilenceMs);
    QFETCH(Lines, lines);

    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    const LineTimes times(h.device);
    h.device.enqueue(faults);

    h.click(button.constData());

    QCOMPARE(h.newLines(), lines);
    QCOMPARE(h.device.pendingFaults(), 0);
    const double silence = times.silenceBeforeMs(command, occurrence);
    qInfo("%.1f ms of silence before the request", silence);
    QVERIFY2(silence >= minSilenceMs && silence <= maxSilenceMs,
             qPrintable(QString::number(silence)));
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
}

void tst_LineFaults::answersOutOfStep_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < AnswerCases::cases().size(); ++i)
        QTest::newRow(AnswerCases::cases().at(i).name) << i;
}

// Operations clicked one after another, each on a port opened for it.
void tst_LineFaults::answersOutOfStep()
{
    QFETCH(int, index);
    const AnswerCases::Case &c = AnswerCases::cases().at(index);
    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    AnswerCases::setUp(c, h.device);

    for (AnswerCases::Operation operation : c.operations)
        h.click(operation == AnswerCases::Operation::Alarm ? Widget::alarm : Widget::version);

    QCOMPARE(h.newLines(), c.lines);
    QCOMPARE(AnswerCases::requestsOnTheWire(h.device), c.requests);
    QCOMPARE(h.device.pendingFaults(), 0);
    // Requests still queued in the luminaire when the tool is done cannot change these.
    QCOMPARE(h.device.luminaire().lightMode(), c.modeAfter);
    QCOMPARE(h.device.luminaire().address(), c.addressAfter);
    QVERIFY(h.controlsEnabled());
}

void tst_LineFaults::unplugged_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<Lines>("lines");

    const Fault ok;
    const QString gone = Expected::writeFailed;
    const Lines noSerial{requestTitle, line(Kind::Error, Expected::serialNotRead + gone),
                         wiringHint};
    const Lines noContact{alarmTitle, line(Kind::Error, Expected::noContact + gone)};
    const LogLine notReset = line(Kind::Warning, Expected::resetFailed + gone);
    const Lines noTemperature{temperatureTitle, contact, measuring,
                              line(Kind::Error, Expected::temperatureNotRead + gone), notReset};
    const Lines versionThenNotReset{versionTitle, contact, versionRead, notReset};

    QTest::newRow("serial number, nothing answered")
        << QByteArray(Widget::request) << QList<Fault>{Fault::hangUp(100)} << noSerial;
    QTest::newRow("serial number, half a reply")
        << QByteArray(Widget::request) << QList<Fault>{Fault::hangUp(50, 6)} << noSerial;
    // The first request went out and was carried out before the adapter vanished: the luminaire
    // is at the work address, and the warning says so.
    QTest::newRow("work address, nothing answered")
        << QByteArray(Widget::alarm) << QList<Fault>{Fault::hangUp(100)}
        << noContact + Lines{notReset};
    QTest::newRow("work address, three bytes")
        << QByteArray(Widget::alarm) << QList<Fault>{Fault::hangUp(30, 3)}
        << noContact + Lines{notReset};
    QTest::newRow("light mode") << QByteArray(Widget::alarm) << QList<Fault>{ok, Fault::hangUp(0)}
                                << Lines{alarmTitle, contact,
                                         line(Kind::Error, Expected::modeNotSet + gone), notReset};
    QTest::newRow("waiting for the measurement")
        << QByteArray(Widget::temperature) << QList<Fault>{ok, Fault::hangUp(400, 64)}
        << noTemperature;
    QTest::newRow("temperature, half a reply")
        << QByteArray(Widget::temperature) << QList<Fault>{ok, ok, Fault::hangUp(50, 4)}
        << noTemperature;
    QTest::newRow("reset") << QByteArray(Widget::version)
                           << QList<Fault>{ok, ok, Fault::hangUp(100)} << versionThenNotReset;
    QTest::newRow("reset, half a reply")
        << QByteArray(Widget::version) << QList<Fault>{ok, ok, Fault::hangUp(20, 7)}
        << versionThenNotReset;
    QTest::newRow("before the operation")
        << QByteArray(Widget::alarm) << QList<Fault>{}
        << Lines{alarmTitle, line(Kind::Error, Expected::cannotOpen)};
}

// An unplugged adapter fails every wait at once; the window must neither hang nor spin on it.
void tst_LineFaults::unplugged()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<Fault>, faults);
    QFETCH(Lines, lines);

    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    if (faults.isEmpty())
        h.device.hangUp();
    h.device.enqueue(faults);
    if (lines.last().text.contains(QLatin1String("%1")))
        lines.last().text = lines.last().text.arg(h.device.portName());

    const CpuWatch watch;
    h.click(button.constData());
    const qint64 elapsed = watch.elapsedMs();
    const double cpu = watch.cpuMs();
    qInfo("%.1f ms of CPU over %lld ms", cpu, elapsed);

    QCOMPARE(h.newLines(), lines);
    QVERIFY(!h.device.isOpen());
    QVERIFY(h.controlsEnabled());
    QVERIFY(!windowPortOpen(h));
    // A wait that spins costs hundreds of ms in every window; painting the log lines has been
    // seen to take 110 ms of CPU on a loaded machine, so the budget sits between the two.
    QVERIFY2(cpu < cpuBudgetMs(200), qPrintable(QStringLiteral("%1 ms of CPU").arg(cpu)));
}

void tst_LineFaults::portHeldByAnotherProgram()
{
    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    const QString name = h.device.portName();
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-port"), name});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    const LogLine refused = line(Kind::Error, Expected::cannotOpen.arg(name));
    h.click(Widget::alarm);
    QCOMPARE(h.newLines(), (Lines{alarmTitle, refused}));
    h.click(Widget::request);
    QCOMPARE(h.newLines(), (Lines{requestTitle, refused}));
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.device.receivedBytes().isEmpty());

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 0);
    h.click(Widget::request);
    QCOMPARE(h.newLines(), (Lines{requestTitle, serialNumberShown}));
}

// A line that takes no data from the very first byte: nothing of the work-address request can
// have reached the luminaire, so there is nothing to put back.
void tst_LineFaults::firstWriteFails()
{
    WindowHarness h;
    PtyPair pty;
    QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
    const int jam = jamLine(pty.slavePath());
    QVERIFY(jam >= 0);
    h.selectPort(pty.slavePath());
    h.setField(shownSerial);

    h.click(Widget::alarm);

    QCOMPARE(h.newLines(),
             (Lines{alarmTitle, line(Kind::Error, Expected::noContact + Expected::writeFailed)}));
    QVERIFY(h.controlsEnabled());
    QVERIFY(!windowPortOpen(h));
    QVERIFY(!PtyEnd(pty.masterFd()).drain().contains(':'));
    ::close(jam);
}

// Another program on the port, as the operator might have left a terminal open: opens it the
// way the tool does and keeps it until its standard input closes.
static int holdPort(const char *name)
{
    QSerialPort port(QString::fromLocal8Bit(name));
    if (!port.open(QIODevice::ReadWrite)) {
        fprintf(stderr, "cannot hold %s: %s\n", name, qPrintable(port.errorString()));
        return 1;
    }
    fputs("held\n", stdout);
    fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-port") == 0) {
        QCoreApplication app(argc, argv);
        return holdPort(argv[2]);
    }
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_LineFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linefaults.moc"
