/*
 * Runs the luminaire-sim program as a separate process and checks it from outside: its options,
 * printed output, line behaviour and exit codes. A typical test starts a SimProcess, asks
 * portName() for the port, which also waits until startup is done, then talks to that port through
 * Serial and compares both the results and the printed traffic. Tests with a _data twin run once
 * per row. Two tests write raw frames instead, one over a PtyPair and one over a bare QSerialPort,
 * and rejects() expects the program to quit by itself.
 */
#include "programrun.h"
#include "ptyend.h"
#include "ptypair.h"
#include "serial.h"
#include "wireframe.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Must spell the same bytes as the --serial texts passed in servesThePty() and servesADevice().
const QByteArray serial = QByteArray::fromHex("0011223344556677");

// luminaire-sim as the technician starts it, with its printed output collected.
class SimProcess : public ProgramRun
{
public:
    // LUMINAIRE_SIM has to be defined by the build as a string literal, because QStringLiteral
    // accepts nothing else.
    explicit SimProcess(const QStringList &arguments)
        : ProgramRun(QStringLiteral(LUMINAIRE_SIM), arguments)
    {}

    // Returns the port path from the first line of output, or an empty string if the banner does
    // not finish or does not match. Callers check for empty before they open the port.
    QString portName()
    {
        // Waiting for the banner's closing line means that the line with the path has been printed
        // in full before it is parsed.
        if (!waitForOutput(QStringLiteral("Stop with Ctrl+C.\n")))
            return {};
        // Without the multiline option ^ matches only at the very start of the output, so the
        // announcement has to be the first thing printed.
        static const QRegularExpression line(QStringLiteral("^Simulated luminaire on (\\S+)\n"));
        return line.match(output()).captured(1);
    }

    // Collects the fault names in the order they were printed.
    QStringList faultMarks()
    {
        // The capture stops at the first character that is neither a lower-case letter nor a
        // space, so "[noise 00 FF]" yields "noise " and the bytes themselves are left out.
        static const QRegularExpression mark(QStringLiteral("\\[([a-z ]+)"));
        QStringList marks;
        for (const auto &match : mark.globalMatch(output()))
            marks.append(match.captured(1));
        return marks;
    }
};

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH. The macro has to stand outside the
// unnamed namespace, at global scope.
Q_DECLARE_METATYPE(Serial::ResultCode)

class tst_SimCli : public QObject
{
    Q_OBJECT

private slots:
    void servesThePty();
    void firmwareForms_data();
    void firmwareForms();
    void shapesReplies_data();
    void shapesReplies();
    void printedSeedRepeatsTheFaults();
    void servesADevice();
    void rejects_data();
    void rejects();
    void stopsOnSignal_data();
    void stopsOnSignal();
};

// Walks one paced session through the commands in order. The address set early on is the one the
// later commands use, and the traffic check at the end relies on all of them having run.
void tst_SimCli::servesThePty()
{
    SimProcess sim({"--serial", "0011 2233 4455 6677", "--temperature", "-7.5", "--mode", "standby",
                    "--firmware", "2.17"});
    const QString port = sim.portName();
    QVERIFY2(!port.isEmpty(), qPrintable(sim.output()));
    QVERIFY(sim.output().contains(QLatin1String("serial number 00 11 22 33 44 55 66 77")));
    QVERIFY(sim.output().contains(QLatin1String("paced at 9600 baud")));

    Serial link;
    QVERIFY(link.openComPort(port, 9600));
    Serial::Result r = link.readSerialNumber();
    QCOMPARE(r.code, Serial::Ok);
    QCOMPARE(r.payload.toHex(), serial.toHex());
    QCOMPARE(link.setAddress(serial, 1).code, Serial::Ok);

    // The reply to a light state change carries the previous state, which is the standby given on
    // the command line.
    r = link.setLightState(1, Serial::LightAlarm);
    QCOMPARE(r.code, Serial::Ok);
    QCOMPARE(r.payload, QByteArray(1, char(Serial::LightStandby)));

    QCOMPARE(link.startTempMeasurement(1).code, Serial::Ok);
    // Reads again until the measurement started above is over; r then holds the last reply, whose
    // payload is compared next.
    QTRY_COMPARE_WITH_TIMEOUT((r = link.readTemperature(1)).code, Serial::Ok, 5000);
    // Temperatures are signed sixteenths of a degree, low byte first: -7.5 × 16 = -120 = 0xFF88,
    // sent as 88 FF.
    QCOMPARE(r.payload.toHex(), QByteArray("88ff"));

    r = link.readFirmwareVersion(1);
    QCOMPARE(r.code, Serial::Ok);
    QCOMPARE(r.payload, QByteArray("2.17"));

    // The tx line stops before the two checksum bytes. Its length byte 0A counts command, status
    // and the eight serial bytes.
    const QStringList traffic = {
        "rx 3A 00 01 33 4D 79  to 0: 0x33 read serial number",
        "tx 3A 00 0A 33 00 00 11 22 33 44 55 66 77 ",
        "from 0: 0x33 read serial number: ok, serial 00 11 22 33 44 55 66 77",
        "to 1: 0x65 set light state → 100 (alarm)",
        "from 1: 0x65 set light state: ok, was 30 (standby)",
        "from 1: 0x67 read temperature: ok, -7.50 °C",
        "from 1: 0x6E read firmware version: ok, \"2.17\"",
    };
    // The program prints in its own time, so a line may appear after the reply has already arrived
    // here; hence the wait instead of a plain contains().
    for (const QString &line : traffic)
        QVERIFY2(sim.waitForOutput(line), qPrintable(line + "\n" + sim.output()));
    static const QRegularExpression stamped(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (rx|tx) "),
        QRegularExpression::MultilineOption);
    // Equal counts mean that no rx or tx entry lacks a timestamp at the start of its line.
    QCOMPARE(sim.output().count(stamped),
             sim.output().count(QLatin1String(" rx ")) + sim.output().count(QLatin1String(" tx ")));
}

void tst_SimCli::firmwareForms_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<Serial::ResultCode>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("deviceError");

    // The explicit size keeps the two trailing zero bytes, which a plain literal would lose. The
    // empty firmware cell stands for leaving the option out.
    QTest::newRow("default") << QString() << Serial::Ok << QByteArray("1.04\0\0", 6) << 0;
    QTest::newRow("raw bytes") << "hex:01 04 00 07" << Serial::Ok << QByteArray::fromHex("01040007")
                               << 0;
    QTest::newRow("not supported") << "none" << Serial::DeviceError << QByteArray() << 3;
}

void tst_SimCli::firmwareForms()
{
    QFETCH(QString, firmware);
    QFETCH(Serial::ResultCode, code);
    QFETCH(QByteArray, payload);
    QFETCH(int, deviceError);

    QStringList arguments{"--no-pacing"};
    if (!firmware.isEmpty())
        arguments << "--firmware" << firmware;
    SimProcess sim(arguments);
    const QString port = sim.portName();
    QVERIFY2(!port.isEmpty(), qPrintable(sim.output()));

    Serial link;
    QVERIFY(link.openComPort(port, 9600));
    // The firmware is read at address 1, so that address is assigned first. No --serial was given,
    // hence the default serial number here.
    QCOMPARE(link.setAddress(QByteArray::fromHex("0123456789ABCDEF"), 1).code, Serial::Ok);
    const Serial::Result r = link.readFirmwareVersion(1);
    QCOMPARE(r.code, code);
    QCOMPARE(r.payload.toHex(), payload.toHex());
    QCOMPARE(int(r.deviceError), deviceError);
}

void tst_SimCli::shapesReplies_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Serial::ResultCode>("code");
    QTest::addColumn<QString>("traffic");
    QTest::addColumn<int>("minMs");

    // Rate 1 puts a fault on every reply. The list ends with --faults, so each row must append the
    // fault kind as its value.
    const QStringList always{"--no-pacing", "--fault-rate", "1", "--seed", "7", "--faults"};
    // With no reply at all the call may give up only after three response windows, which sets the
    // lower time bound.
    QTest::newRow("dropped replies")
        << always + QStringList{"drop-reply"} << Serial::NoResponse
        << "nothing sent: from 0: 0x33 read serial number: ok, serial 01 23 45 67 89 AB CD EF "
           "[drop reply]"
        << 3 * Serial::ResponseWindowMs;
    QTest::newRow("corrupt checksums") << always + QStringList{"corrupt-crc"}
                                       << Serial::ChecksumError << "[corrupt checksum]" << 0;
    // Noise ahead of the reply must not disturb the tool, so the read still succeeds. CD EF is the
    // end of the serial number, and the mark follows it.
    QTest::newRow("noise before the reply")
        << always + QStringList{"noise"} << Serial::Ok << "CD EF [noise " << 0;
    QTest::newRow("latency") << QStringList{"--latency", "300"} << Serial::Ok
                             << "from 0: 0x33 read serial number: ok" << 300;
    // The text expected here describes the adapter, not a frame.
    QTest::newRow("echoing USB adapter")
        << QStringList{"--echo", "--latency-timer", "16"} << Serial::Ok
        << "adapter echoes the tool's bytes, hands bytes over every 16 ms" << 0;
}

void tst_SimCli::shapesReplies()
{
    QFETCH(QStringList, arguments);
    QFETCH(Serial::ResultCode, code);
    QFETCH(QString, traffic);
    QFETCH(int, minMs);

    SimProcess sim(arguments);
    const QString port = sim.portName();
    QVERIFY2(!port.isEmpty(), qPrintable(sim.output()));

    Serial link;
    QVERIFY(link.openComPort(port, 9600));
    // Started after the port is open, so that program start and opening do not count towards
    // minMs.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(link.readSerialNumber().code, code);
    QCOMPARE_GE(timer.elapsed(), minMs);
    QVERIFY2(sim.waitForOutput(traffic), qPrintable(sim.output()));
}

// The first run gets no seed and has to print the one it chose. The second run is given that seed
// and must produce the same result codes and fault marks for the same twelve reads.
void tst_SimCli::printedSeedRepeatsTheFaults()
{
    const QStringList arguments{"--no-pacing", "--fault-rate", "0.5", "--faults",
                                "corrupt-crc,noise"};
    const auto session = [](SimProcess &sim) {
        QList<Serial::ResultCode> codes;
        Serial link;
        // A failed open returns an empty list, which the size check on the first run catches.
        if (!link.openComPort(sim.portName(), 9600))
            return codes;
        for (int i = 0; i < 12; ++i)
            codes.append(link.readSerialNumber().code);
        return codes;
    };

    SimProcess first(arguments);
    const QList<Serial::ResultCode> codes = session(first);
    QCOMPARE(codes.size(), 12);
    // The newline in the pattern keeps a half-printed number from being taken as the seed.
    const QRegularExpressionMatch seed =
        QRegularExpression(QStringLiteral("seed (\\d+)\n")).match(first.output());
    QVERIFY2(seed.hasMatch(), qPrintable(first.output()));
    // Guards against a comparison of two runs that hardly had a fault.
    QVERIFY(first.faultMarks().size() > 2);

    SimProcess second(arguments + QStringList{"--seed", seed.captured(1)});
    QCOMPARE(session(second), codes);
    QCOMPARE(second.faultMarks(), first.faultMarks());
}

// The program opens the slave end as its serial device while the test plays the tool on the master
// end with raw bytes.
void tst_SimCli::servesADevice()
{
    PtyPair cable;
    QVERIFY(cable.isOpen());
    SimProcess sim(
        {"--device", cable.slavePath(), "--baud", "19200", "--serial", "0011223344556677"});
    // With --device the announced port is the given path itself.
    QCOMPARE(sim.portName(), cable.slavePath());
    QVERIFY(sim.waitForOutput(QStringLiteral("19200 baud, 8N1\n")));

    const QByteArray request = WireFrame::request(0, 0x33);
    QCOMPARE(::write(cable.masterFd(), request.constData(), size_t(request.size())),
             ssize_t(request.size()));
    const QByteArray expected = WireFrame::reply(0, 0x33, 0, serial);
    QCOMPARE(PtyEnd(cable.masterFd()).receive(expected.size(), 3000).bytes.toHex(' '),
             expected.toHex(' '));
    QVERIFY2(sim.waitForOutput(QStringLiteral("rx 3A 00 01 33 4D 79")), qPrintable(sim.output()));
}

void tst_SimCli::rejects_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown option") << QStringList{"--colour"} << "Unknown option 'colour'";
    QTest::newRow("stray argument") << QStringList{"ttyUSB0"} << "unexpected argument";
    QTest::newRow("missing value") << QStringList{"--serial"} << "Missing value after '--serial'";
    // A fragment with the value in quotes checks that the message repeats what the user typed.
    QTest::newRow("short serial") << QStringList{"--serial", "0123"} << "--serial \"0123\"";
    QTest::newRow("serial not hex") << QStringList{"--serial", "0123456789ABCDEG"} << "16 hex";
    QTest::newRow("firmware odd hex") << QStringList{"--firmware", "hex:123"} << "--firmware";
    QTest::newRow("firmware not ascii") << QStringList{"--firmware", "версия"} << "--firmware";
    // One byte over the limit: 57 payload bytes already make a 64-byte reply with its seven bytes
    // of framing.
    QTest::newRow("firmware too long")
        << QStringList{"--firmware", QString(58, 'x')} << "at most 57 bytes";
    QTest::newRow("temperature text") << QStringList{"--temperature", "warm"} << "--temperature";
    // 2048 × 16 = 32768, one more than a signed 16-bit value can hold.
    QTest::newRow("temperature too high")
        << QStringList{"--temperature", "2048"} << "--temperature";
    QTest::newRow("mode") << QStringList{"--mode", "dim"} << "--mode \"dim\"";
    QTest::newRow("baud zero") << QStringList{"--baud", "0"} << "--baud \"0\"";
    QTest::newRow("latency negative") << QStringList{"--latency", "-5"} << "--latency";
    QTest::newRow("latency timer") << QStringList{"--latency-timer", "256"} << "--latency-timer";
    QTest::newRow("adapter options on a device")
        << QStringList{"--device", "/dev/ptmx", "--echo"} << "on a device the adapter is real";
    QTest::newRow("fault rate") << QStringList{"--fault-rate", "1.5"} << "--fault-rate";
    QTest::newRow("fault kind") << QStringList{"--faults", "noise,fire"}
                                << "unknown fault \"fire\"";
    QTest::newRow("seed") << QStringList{"--seed", "-1"} << "--seed";
    QTest::newRow("device missing") << QStringList{"--device", "/nonexistent/ttyUSB9"}
                                    << "cannot open /nonexistent/ttyUSB9: No such file";
    // /dev/null opens without an error but is not a terminal, so this reaches a later check than
    // the missing path above.
    QTest::newRow("device not serial")
        << QStringList{"--device", "/dev/null"} << "cannot open /dev/null: not a serial device";
    QTest::newRow("device speed") << QStringList{"--device", "/dev/ptmx", "--baud", "12345"}
                                  << "unsupported baud rate 12345";
}

// Uses a plain QProcess, which keeps the two output channels apart: the error must be a single
// line on stderr, with nothing on stdout.
void tst_SimCli::rejects()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    QProcess sim;
    sim.start(QStringLiteral(LUMINAIRE_SIM), arguments);
    // Arguments accepted by mistake would leave the simulator running, and this wait would time
    // out.
    QVERIFY(sim.waitForFinished(10000));
    const QString stderrText = QString::fromUtf8(sim.readAllStandardError());
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY2(stderrText.startsWith(QLatin1String("luminaire-sim: ")), qPrintable(stderrText));
    QVERIFY2(stderrText.contains(error), qPrintable(stderrText));
    QCOMPARE(stderrText.count(QLatin1Char('\n')), 1);
    QVERIFY(stderrText.endsWith(QLatin1Char('\n')));
    QCOMPARE(sim.readAllStandardOutput(), QByteArray());
}

void tst_SimCli::stopsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGINT") << SIGINT << "SIGINT";
    QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
}

// The signal has to end the program cleanly even while a reply is still waiting for its latency of
// 20 seconds.
void tst_SimCli::stopsOnSignal()
{
    QFETCH(int, signal);
    QFETCH(QString, name);

    SimProcess sim({"--latency", "20000"});
    const QString port = sim.portName();
    QVERIFY(!port.isEmpty());
    QSerialPort link(port);
    QVERIFY(link.open(QIODevice::ReadWrite));
    // Written straight to the port, because a Serial call would sit waiting for the reply.
    link.write(WireFrame::request(0, 0x33));
    QVERIFY(link.waitForBytesWritten(1000));
    // Once the request is printed the reply is pending, so the signal cannot overtake the request.
    QVERIFY(sim.waitForOutput(QStringLiteral("rx 3A 00 01 33 4D 79")));

    QCOMPARE(::kill(pid_t(sim.process().processId()), signal), 0);
    // Well before the pending reply would have gone out.
    QVERIFY(sim.process().waitForFinished(10000));
    // A process killed by the signal's default action would report CrashExit, so this shows that
    // the signal was handled.
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY2(sim.output().endsWith(QStringLiteral("Stopped by %1\n").arg(name)),
             qPrintable(sim.output()));
}

// Guiless is enough, as a QCoreApplication needs no display. The moc file is included because the
// Q_OBJECT class lives in a source file.
QTEST_GUILESS_MAIN(tst_SimCli)
#include "tst_simcli.moc"
