#include "cputime.h"
#include "hex.h"
#include "metatypes.h"
#include "ptyend.h"
#include "ptypair.h"
#include "serial.h"
#include "simdevice.h"
#include "wireframe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <unistd.h>

static const QByteArray serialNumber = hex("0123456789ABCDEF");
static const QByteArray serialReply = WireFrame::reply(0, 0x33, 0, serialNumber);

static double lineMs(qsizetype bytes)
{
    return bytes * Serial::BitsPerByte * 1000 / 9600.0;
}

// When each request and each reply was on the line at 9600 Bd, as the luminaire's side sees it.
class WireTimes
{
public:
    explicit WireTimes(SimDevice &device)
        : m_device(device)
    {
        m_clock.start();
        device.setTrafficCallback(
            [this](SimDevice::Direction direction, const QByteArray &bytes, const QString &) {
                if (bytes.isEmpty())
                    return;
                const double startMs = m_clock.nsecsElapsed() / 1e6;
                std::lock_guard lock(m_mutex);
                const Span span{startMs, startMs + lineMs(bytes.size()), bytes};
                (direction == SimDevice::Direction::Received ? m_requests : m_replies).append(span);
            });
    }
    ~WireTimes() { m_device.setTrafficCallback({}); }

    // Repeats that went out while a reply was on the line: on a real one both are garbled. The
    // next command follows an answer closely, where the simulator's pacing is only as good as its
    // thread's timing.
    int repeatsIntoAnswers() const
    {
        std::lock_guard lock(m_mutex);
        int count = 0;
        for (qsizetype i = 1; i < m_requests.size(); ++i) {
            const Span &request = m_requests.at(i);
            if (request.bytes != m_requests.at(i - 1).bytes)
                continue;
            for (const Span &reply : m_replies) {
                if (request.fromMs < reply.untilMs && reply.fromMs < request.untilMs)
                    ++count;
            }
        }
        return count;
    }

private:
    struct Span
    {
        double fromMs;
        double untilMs;
        QByteArray bytes;
    };

    SimDevice &m_device;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    QList<Span> m_requests;
    QList<Span> m_replies;
};

class tst_Transact : public QObject
{
    Q_OBJECT

private slots:
    void exchange_data();
    void exchange();
    void windowEdge_data();
    void windowEdge();
    void lateByTheToolsClock_data();
    void lateByTheToolsClock();
    void nextExchangeWaits_data();
    void nextExchangeWaits();
    void closedPort();
    void writeFailureNeverReachesTheLine();
    void unpluggedDuringWindow();
    void openAndClose();
    void echoThenSilence();
    void lineTrace_data();
    void lineTrace();

private:
    static Script lateLastByte();
    static Script pastTheQuietGap();
    static Script endlessFrame();
};

Script tst_Transact::lateLastByte()
{
    return {{0, serialReply.chopped(1)}, {700, serialReply.right(1)}};
}

// Begun in the window, it stops for longer than the quiet gap and ends after the window, before
// the time its length allows. The window has been quiet for long when it closes, and the rest
// comes 60 ms after that: a reader held up by a busy machine still sees the silence first.
Script tst_Transact::pastTheQuietGap()
{
    return {{Serial::ResponseWindowMs - 150, serialReply.left(5)}, {210, serialReply.mid(5)}};
}

// A start byte in the window and a length of the largest frame, then a byte every 10 ms: the
// gaps never reach the quiet gap, and the frame would take 600 ms to fill.
Script tst_Transact::endlessFrame()
{
    Script script{{Serial::ResponseWindowMs - 60, hex("3A 00 3B")}};
    for (int i = 0; i < 61; ++i)
        script.append({10, hex("55")});
    return script;
}

void tst_Transact::exchange_data()
{
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");

    const QByteArray noise = hex("00 FF 0D 0A 12");
    const Fault silence = Fault::silence();
    const int ok = Serial::Ok;

    QTest::newRow("answer") << QList<Fault>{} << ok << 0 << 1 << 0 << 450;
    QTest::newRow("no answer: three windows") << QList<Fault>{silence, silence, silence}
                                              << int(Serial::NoResponse) << 0 << 3 << 1450 << 3000;
    QTest::newRow("noise only") << QList<Fault>{Fault::reply(noise), Fault::reply(noise),
                                                Fault::reply(noise)}
                                << int(Serial::NoResponse) << 0 << 3 << 1450 << 3000;
    QTest::newRow("noise then frame")
        << QList<Fault>{Fault::reply(noise + serialReply)} << ok << 0 << 1 << 0 << 450;
    QTest::newRow("split frame") << QList<Fault>{Fault::script({{0, serialReply.left(2)},
                                                                {80, serialReply.mid(2, 5)},
                                                                {80, serialReply.mid(7)}})}
                                 << ok << 0 << 1 << 150 << 450;
    QTest::newRow("reply after 300 ms")
        << QList<Fault>{Fault::latency(300)} << ok << 0 << 1 << 250 << 480;
    QTest::newRow("last byte after the window")
        << QList<Fault>{Fault::script(lateLastByte()), Fault::script(lateLastByte()),
                        Fault::script(lateLastByte())}
        << int(Serial::BadResponse) << 0 << 3 << 1450 << 3000;
    QTest::newRow("begun in the window, then silent past the quiet gap")
        << QList<Fault>{Fault::script(pastTheQuietGap()), Fault::script(pastTheQuietGap()),
                        Fault::script(pastTheQuietGap())}
        << int(Serial::BadResponse) << 0 << 3 << 1450 << 3000;
    // Each window closes at the frame's time on the line plus an adapter tick past its end, not
    // when the frame is full; the repeats wait for the bytes to stop (three windows with their
    // frames' time come to about 1,750 ms without that wait).
    QTest::newRow("begun in the window, bytes that never end")
        << QList<Fault>{Fault::script(endlessFrame()), Fault::script(endlessFrame()),
                        Fault::script(endlessFrame())}
        << int(Serial::BadResponse) << 0 << 3 << 2200 << 4500;
    QTest::newRow("':' and one byte at window end")
        << QList<Fault>{Fault::reply(hex("3A 00")), Fault::reply(hex("3A 00")),
                        Fault::reply(hex("3A 00"))}
        << int(Serial::BadResponse) << 0 << 3 << 1450 << 3000;
    QTest::newRow("checksum errors")
        << QList<Fault>{Fault::corruptCrc(), Fault::corruptCrc(), Fault::corruptCrc()}
        << int(Serial::ChecksumError) << 0 << 3 << 0 << 450;
    QTest::newRow("bad first attempt, good second")
        << QList<Fault>{Fault::corruptCrc()} << ok << 0 << 2 << 0 << 450;
    QTest::newRow("no answer, then an answer")
        << QList<Fault>{silence} << ok << 0 << 2 << 450 << 950;
    QTest::newRow("echo of another command")
        << QList<Fault>{Fault::wrongEcho(), Fault::wrongEcho(), Fault::wrongEcho()}
        << int(Serial::BadResponse) << 0 << 3 << 0 << 450;
    QTest::newRow("stray ':' ahead of the frame")
        << QList<Fault>{Fault::strayStart()} << ok << 0 << 2 << 0 << 450;
    QTest::newRow("bytes after the frame")
        << QList<Fault>{Fault::tooLong()} << ok << 0 << 1 << 0 << 450;
    for (int status : {3, 7, 8})
        QTest::addRow("status %d is final", status)
            << QList<Fault>{Fault::status(quint8(status))} << int(Serial::DeviceError) << status
            << 1 << 0 << 450;
}

void tst_Transact::exchange()
{
    QFETCH(QList<Fault>, faults);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(int, requests);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);

    SimDevice device;
    QVERIFY2(device.isOpen(), qPrintable(device.errorString()));
    device.enqueue(faults);
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));

    const CpuWatch watch;
    const Serial::Result r = serial.transact(0, 0x33, {});
    const qint64 elapsed = watch.elapsedMs();
    const double cpu = watch.cpuMs();

    QCOMPARE(int(r.code), code);
    QCOMPARE(int(r.deviceError), status);
    QCOMPARE(r.payload, code == Serial::Ok ? serialNumber : QByteArray());
    const QList<RequestFrame> frames = device.receivedFrames();
    QCOMPARE(frames.size(), requests);
    QCOMPARE(r.attempts, requests);
    for (const RequestFrame &frame : frames)
        QCOMPARE(frame.raw.toHex(' '), QByteArray("3a 00 01 33 4d 79"));
    QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
    QVERIFY2(cpu < cpuBudgetMs(150), qPrintable(QStringLiteral("%1 ms of CPU").arg(cpu)));
}

void tst_Transact::windowEdge_data()
{
    QTest::addColumn<int>("turnaroundMs");
    QTest::addColumn<int>("latencyTimerMs");
    QTest::addColumn<bool>("echo");

    // A reply still on the line when the repeat goes out, none of it handed over yet, meets the
    // repeat on the half-duplex line: an echoing adapter shows the collision, mixing the repeat
    // into the reply, so with echo those turnarounds are left out.
    const auto meetsTheRepeat = [](int turnaround, int timer) {
        const int repeatAtMs = Serial::ResponseWindowMs + Serial::ListenOnMs;
        const int replyMs = int(std::ceil(lineMs(serialReply.size())));
        const int repeatMs =
            int(std::ceil(lineMs(Serial::buildRequest(0, Serial::ReadSerialNumber, {}).size())));
        return turnaround + replyMs > repeatAtMs && turnaround + timer > repeatAtMs - 5 &&
               turnaround < repeatAtMs + repeatMs + 10;
    };
    for (int turnaround : {440, 475, 480, 485, 495, 505, 540, 575}) {
        for (int timer : {0, Serial::AdapterLatencyMs}) {
            for (bool echo : {false, true}) {
                if (echo && meetsTheRepeat(turnaround, timer))
                    continue;
                QTest::addRow("%d ms, %s, %s", turnaround,
                              timer > 0 ? "latency timer" : "no latency timer",
                              echo ? "echo" : "no echo")
                    << turnaround << timer << echo;
            }
        }
    }
}

// A luminaire answering at every turnaround across the window's edge, at 9600 Bd, is served: in
// its own window when its first byte reaches the tool within it or while the tool still listens
// before the repeat, even if the adapter hands over the rest later; in the repeat's window when
// it comes after.
void tst_Transact::windowEdge()
{
    QFETCH(int, turnaroundMs);
    QFETCH(int, latencyTimerMs);
    QFETCH(bool, echo);

    SimDevice device;
    device.setBaudRate(9600);
    device.setReplyLatency(turnaroundMs);
    device.setLatencyTimer(latencyTimerMs);
    device.setEcho(echo);
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));

    const Serial::Result r = serial.readSerialNumber();

    QCOMPARE(r.code, Serial::Ok);
    QCOMPARE(r.payload, serialNumber);
    // Between these the first byte may reach the tool on either side of the repeat.
    constexpr int SchedulingMs = 10;
    const int repeatAtMs = Serial::ResponseWindowMs + Serial::ListenOnMs;
    if (turnaroundMs + latencyTimerMs + SchedulingMs <= repeatAtMs)
        QCOMPARE(r.attempts, 1);
    if (turnaroundMs >= repeatAtMs + SchedulingMs)
        QCOMPARE(r.attempts, 2);
}

void tst_Transact::lateByTheToolsClock_data()
{
    QTest::addColumn<int>("latencyMs");
    QTest::addColumn<bool>("echo");
    for (int latency : {455, 470, 485, 495, 505}) {
        for (bool echo : {false, true}) {
            QTest::addRow("%d ms, %s", latency, echo ? "echo" : "no echo") << latency << echo;
        }
    }
}

// A luminaire that answers late in its window, counted from the last byte of its request on the
// line, behind an adapter that holds what it receives for a tick: its answer starts as the tool's
// window, counted from the write, would have ended. Every command is answered at its first
// attempt, with no repeat sent into an answer; one just past its window is served too, never
// meeting a repeat on the line. A command given another's answer would fail its echo check.
void tst_Transact::lateByTheToolsClock()
{
    QFETCH(int, latencyMs);
    QFETCH(bool, echo);

    SimDevice device;
    device.setBaudRate(9600);
    device.setLatencyTimer(Serial::AdapterLatencyMs);
    device.setReplyLatency(latencyMs);
    device.setEcho(echo);
    device.modifyLuminaire([](Luminaire &l) { l.setMeasurementMs(0); });
    const WireTimes wire(device);
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));

    const QByteArray ownSerial = device.luminaire().serialNumber();
    const qint16 temperature = device.luminaire().temperature();
    const QByteArray wasOff(1, char(Serial::LightOff));
    QByteArray sixteenths;
    sixteenths.append(char(temperature & 0xFF)).append(char(quint16(temperature) >> 8));
    struct Step
    {
        const char *name;
        std::function<Serial::Result()> run;
        std::optional<QByteArray> payload;
    };
    const Step steps[] = {
        {"work address", [&] { return serial.setAddress(ownSerial, Serial::WorkAddress); }, {}},
        {"alarm", [&] { return serial.setLightState(Serial::WorkAddress, Serial::LightAlarm); },
         wasOff},
        {"start measuring", [&] { return serial.startTempMeasurement(Serial::WorkAddress); }, {}},
        {"temperature", [&] { return serial.readTemperature(Serial::WorkAddress); }, sixteenths},
        {"version", [&] { return serial.readFirmwareVersion(Serial::WorkAddress); }, {}},
        {"reset", [&] { return serial.setAddress(ownSerial, Serial::DefaultAddress); }, {}},
    };

    int requests = 0;
    for (const Step &step : steps) {
        const Serial::Result r = step.run();
        QVERIFY2(r.code == Serial::Ok, step.name);
        if (step.payload)
            QCOMPARE(r.payload, *step.payload);
        if (latencyMs <= Serial::ResponseWindowMs)
            QVERIFY2(r.attempts == 1, step.name);
        requests += r.attempts;
    }

    QCOMPARE(device.receivedFrames().size(), requests);
    QCOMPARE(wire.repeatsIntoAnswers(), 0);
    QCOMPARE(device.luminaire().address(), quint8(Serial::DefaultAddress));
    QCOMPARE(device.luminaire().lightMode(), quint8(Serial::LightAlarm));
}

void tst_Transact::nextExchangeWaits_data()
{
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");

    const Fault silence = Fault::silence();
    const int window = Serial::ResponseWindowMs;
    const int guard = Serial::LateAnswerGuardMs;
    QTest::newRow("answered at once: no wait") << QList<Fault>{} << 0 << window - 100;
    // The repeat went out some 30 ms in and was answered at once; its window still runs.
    QTest::newRow("answered at the repeat: the repeat's window, then the guard")
        << QList<Fault>{Fault::corruptCrc()} << window + guard - 100 << window + guard + 1000;
    QTest::newRow("no answer: the guard")
        << QList<Fault>{silence, silence, silence} << guard - 50 << guard + 1000;
}

// How long the exchange after another takes against a luminaire that answers at once.
void tst_Transact::nextExchangeWaits()
{
    QFETCH(QList<Fault>, faults);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);

    SimDevice device;
    device.enqueue(faults);
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));
    serial.transact(0, 0x33, {});

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(serial.transact(0, 0x33, {}).code, Serial::Ok);
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
}

void tst_Transact::closedPort()
{
    SimDevice device;
    Serial serial;
    QCOMPARE(serial.transact(0, 0x33, {}).code, Serial::PortNotOpen);
    QVERIFY(serial.openComPort(device.portName(), 9600));
    serial.closePort();
    const Serial::Result r = serial.transact(0, 0x33, {});
    QCOMPARE(r.code, Serial::PortNotOpen);
    QCOMPARE(r.deviceError, quint8(0));
    QVERIFY(r.payload.isEmpty());
    QTest::qWait(100);
    QVERIFY(device.receivedBytes().isEmpty());
}

// With the line jammed the request cannot leave within the write wait. Reported as failed, it
// must not slip out later when the line frees and the event loop runs.
void tst_Transact::writeFailureNeverReachesTheLine()
{
    PtyPair pty;
    QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
    Serial serial;
    QVERIFY(serial.openComPort(pty.slavePath(), 9600));
    const int jam = jamLine(pty.slavePath());
    QVERIFY(jam >= 0);

    QElapsedTimer timer;
    timer.start();
    const Serial::Result r = serial.transact(0, 0x33, {});
    QCOMPARE(r.code, Serial::WriteFailed);
    QVERIFY(timer.elapsed() >= 450 && timer.elapsed() < 1400);

    PtyEnd master(pty.masterFd());
    QVERIFY(!master.drain().contains(':'));
    QTest::qWait(300);
    QCOMPARE(master.drain(), QByteArray());
    ::close(jam);
}

void tst_Transact::unpluggedDuringWindow()
{
    SimDevice device;
    device.enqueue(Fault::hangUp(150));
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));

    const CpuWatch watch;
    const Serial::Result r = serial.transact(0, 0x33, {});
    const qint64 elapsed = watch.elapsedMs();
    const double cpu = watch.cpuMs();

    QCOMPARE(r.code, Serial::WriteFailed);
    QVERIFY2(elapsed < 1400, qPrintable(QString::number(elapsed)));
    QVERIFY2(cpu < cpuBudgetMs(50), qPrintable(QStringLiteral("%1 ms of CPU").arg(cpu)));
    serial.closePort();
    QVERIFY(!serial.isOpen());
}

void tst_Transact::openAndClose()
{
    SimDevice device;
    Serial serial;
    QVERIFY(!serial.isOpen());
    QVERIFY(!serial.openComPort(QStringLiteral("/dev/nonexistent-port"), 9600));
    QVERIFY(serial.openComPort(device.portName(), 9600));
    QVERIFY(serial.isOpen());

    Serial other;
    QVERIFY(!other.openComPort(device.portName(), 9600));

    QVERIFY(!serial.openComPort(QString(), 9600));
    QVERIFY(!serial.isOpen());
    QVERIFY(other.openComPort(device.portName(), 9600));
    other.closePort();
    other.closePort();
    QVERIFY(!other.isOpen());
}

// The adapter hands the request back, and the luminaire never answers.
void tst_Transact::echoThenSilence()
{
    SimDevice device;
    device.setEcho(true);
    device.setBaudRate(9600);
    const Fault silence = Fault::silence();
    device.enqueue({silence, silence, silence});
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));

    QElapsedTimer timer;
    timer.start();
    const Serial::Result r = serial.transact(0, 0x33, {});

    QCOMPARE(r.code, Serial::NoResponse);
    QCOMPARE(device.receivedFrames().size(), 3);
    QVERIFY2(timer.elapsed() >= 1450 && timer.elapsed() <= 3000,
             qPrintable(QString::number(timer.elapsed())));
}

void tst_Transact::lineTrace_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<bool>("traced");

    QTest::newRow("off by default") << QString() << false << false;
    QTest::newRow("switched on") << "talvera.line.debug=true" << false << true;
    QTest::newRow("switched on, echoing adapter") << "talvera.line.debug=true" << true << true;
    QTest::newRow("only its info level on") << "talvera.line.info=true" << false << false;
}

// A separate process reads the serial number, as the tool would, with the logging rules a
// technician sets; everything it prints is the trace.
void tst_Transact::lineTrace()
{
    QFETCH(QString, rules);
    QFETCH(bool, echo);
    QFETCH(bool, traced);

    SimDevice device;
    device.setEcho(echo);
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    if (!rules.isEmpty())
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    reader.setProcessEnvironment(environment);
    reader.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--read-serial"), device.portName()});
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(reader.exitCode(), int(Serial::Ok));

    const QStringList lines =
        QString::fromLocal8Bit(reader.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    if (!traced) {
        QCOMPARE(lines, QStringList());
        return;
    }
    QCOMPARE(lines.first(), QStringLiteral("talvera.line: sent 3A 00 01 33 4D 79"));
    QByteArray received;
    static const QRegularExpression chunk(
        QStringLiteral("^talvera\\.line: \\+(\\d+) ms received ([0-9A-F ]+)$"));
    for (const QString &line : lines.mid(1)) {
        const QRegularExpressionMatch match = chunk.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QVERIFY(match.captured(1).toInt() < Serial::ResponseWindowMs);
        received.append(QByteArray::fromHex(match.captured(2).toLatin1()));
    }
    const QByteArray expected = (echo ? QByteArray::fromHex("3A0001334D79") : QByteArray()) +
                                WireFrame::reply(0, 0x33, 0, serialNumber);
    QCOMPARE(received.toHex(' '), expected.toHex(' '));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--read-serial") == 0) {
        QCoreApplication app(argc, argv);
        Serial serial;
        if (!serial.openComPort(QString::fromLocal8Bit(argv[2]), 9600))
            return 100;
        return serial.readSerialNumber().code;
    }
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_Transact test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transact.moc"
