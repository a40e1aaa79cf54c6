/*
 * Checks what a Serial object sends and returns when it talks to a simulated device through the
 * device's port. For the table-driven tests, a _data function lists rows and the test of the same
 * name prepares the luminaire, opens the port and lets run() turn the row's command number into a
 * Serial call. Outcomes are judged from both ends: the Serial::Result handed back, and the frames
 * or luminaire state held by the device. Address, scripted replies and line settings must be in
 * place before the exchange starts. The last two tests keep one device across several commands,
 * because each expectation depends on what the previous command left behind.
 */
#include "hex.h"
#include "metatypes.h"
#include "serial.h"
#include "simdevice.h"
#include "wireframe.h"

#include <QtTest>

// Test-side numbering, stored as int in the data columns and mapped to a Serial call in run().
// These are not the command bytes on the wire: ReadSerial is 0 here, while its request carries
// 0x33.
enum Command { ReadSerial, SetAddress, SetLight, StartMeasurement, ReadTemperature, ReadVersion };

// The six luminaire commands against the simulated luminaire: the exact request on the wire and
// how each one judges the size of the reply's payload.
class tst_Commands : public QObject
{
    Q_OBJECT

private slots:
    void command_data();
    void command();
    void throughEchoingAdapter_data();
    void throughEchoingAdapter();
    void addressCommandMovesTheLuminaire();
    void lightCommandReportsPreviousMode();

private:
    // Shared by both table-driven tests, so that they issue a given command in the same way.
    static Serial::Result run(Serial &serial, int command, const QByteArray &argument);
};

void tst_Commands::command_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("argument");
    // Replies scripted for the device. An empty list leaves the simulated luminaire to answer by
    // itself.
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("code");
    // The luminaire's own error number. It stays 0 when the reply is rejected for its size, since
    // the luminaire reported no error then.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray serial = hex("0123456789ABCDEF");
    const QByteArray none;
    const QList<Fault> plain;
    const int ok = Serial::Ok;
    const int bad = Serial::BadResponse;
    // Builds a complete reply frame around a chosen payload, so a row can try sizes and contents
    // that the simulated luminaire would not produce itself.
    auto reply = [](int address, int command, const QByteArray &payload) {
        return QList<Fault>{
            Fault::reply(WireFrame::reply(quint8(address), quint8(command), 0, payload))};
    };

    const QByteArray readSerial = hex("3A 00 01 33 4D 79");
    QTest::newRow("serial number")
        << int(ReadSerial) << none << plain << readSerial << ok << 0 << serial;
    // The serial number must be exactly 8 bytes: 7 here and 9 in the next row both give
    // BadResponse. The rejected payload is still handed back, so the row expects the 7 bytes that
    // came.
    QTest::newRow("serial number of 7 bytes")
        << int(ReadSerial) << none << QList<Fault>{Fault::shortPayload(7)} << readSerial << bad << 0
        << serial.left(7);
    QTest::newRow("serial number of 9 bytes")
        << int(ReadSerial) << none << reply(0, 0x33, serial + 'x') << readSerial << bad << 0
        << serial + 'x';

    // The third byte counts what follows it up to the last two bytes: 0A is 10, for the command
    // AD, 8 serial bytes and the new address 01. The 3-byte serial further down gives 05 by the
    // same count, 1 + 3 + 1.
    const QByteArray toWork = hex("3A 00 0A AD 01 23 45 67 89 AB CD EF 01 5E 0B");
    QTest::newRow("address") << int(SetAddress) << serial << plain << toWork << ok << 0
                             << serial + '\x01';
    QTest::newRow("address reply of 8 bytes")
        << int(SetAddress) << serial << QList<Fault>{Fault::shortPayload(8)} << toWork << bad << 0
        << serial;
    // For this command 9 bytes is a lower limit, not an exact size: 8 fail above, while 10 here
    // and 12 below pass.
    QTest::newRow("address reply of 10 bytes")
        << int(SetAddress) << serial << reply(1, 0xAD, serial + "\x01\x02") << toWork << ok << 0
        << serial + "\x01\x02";
    // What the luminaire puts in its address reply is not read, whatever its layout.
    QTest::newRow("address reply of 9 zero bytes")
        << int(SetAddress) << serial << reply(1, 0xAD, QByteArray(9, '\0')) << toWork << ok << 0
        << QByteArray(9, '\0');
    // Appending the char '\0' adds a real ninth byte. The reply also comes from address 0 instead
    // of 1, and is accepted all the same.
    QTest::newRow("address reply naming the old address")
        << int(SetAddress) << serial << reply(0, 0xAD, serial + '\0') << toWork << ok << 0
        << serial + '\0';
    QTest::newRow("address reply of 12 bytes in another order")
        << int(SetAddress) << serial << reply(1, 0xAD, hex("01 00 00 00") + serial) << toWork << ok
        << 0 << hex("01 00 00 00") + serial;
    // Ten bytes go in and the two 77 bytes must not reach the wire, so the expected request is the
    // same as for the plain 8-byte serial.
    QTest::newRow("serial longer than 8 bytes is cut")
        << int(SetAddress) << serial + "\x77\x77" << plain << toWork << ok << 0 << serial + '\x01';
    // The reply is scripted because these 3 bytes are not the simulated luminaire's full serial
    // number, and it does not answer to a number other than its own.
    QTest::newRow("serial shorter than 8 bytes is sent whole")
        << int(SetAddress) << serial.left(3) << reply(1, 0xAD, serial + '\x01')
        << hex("3A 00 05 AD 01 23 45 01 6D 8B") << ok << 0 << serial + '\x01';

    const QByteArray alarm = hex("3A 01 02 65 64 76 82");
    QTest::newRow("light mode") << int(SetLight) << none << plain << alarm << ok << 0 << hex("00");
    // The reply has to hold the previous mode, so an empty one is rejected. Callers may therefore
    // read payload.at(0) after Ok.
    QTest::newRow("light mode, empty reply")
        << int(SetLight) << none << reply(1, 0x65, {}) << alarm << bad << 0 << none;
    // A status other than 0 is a valid answer that refuses the command: the result is DeviceError,
    // with 6 passed on in deviceError and no payload.
    QTest::newRow("light mode refused") << int(SetLight) << none << QList<Fault>{Fault::status(6)}
                                        << alarm << int(Serial::DeviceError) << 6 << none;

    const QByteArray start = hex("3A 01 01 66 DC 86");
    QTest::newRow("measurement, empty reply")
        << int(StartMeasurement) << none << plain << start << ok << 0 << none;
    // Starting a measurement puts no condition on the payload size: none and one byte both give
    // Ok.
    QTest::newRow("measurement, reply with data")
        << int(StartMeasurement) << none << reply(1, 0x66, "\x05") << start << ok << 0
        << QByteArray("\x05");

    const QByteArray temperature = hex("3A 01 01 67 1D 46");
    QTest::newRow("temperature") << int(ReadTemperature) << none << plain << temperature << ok << 0
                                 << hex("9001");
    QTest::newRow("temperature of 1 byte")
        << int(ReadTemperature) << none << QList<Fault>{Fault::shortPayload(1)} << temperature
        << bad << 0 << hex("90");
    QTest::newRow("temperature busy")
        << int(ReadTemperature) << none << QList<Fault>{Fault::status(8)} << temperature
        << int(Serial::DeviceError) << 8 << none;

    const QByteArray version = hex("3A 01 01 6E DD 40");
    // The explicit length keeps the two trailing zero bytes. Without it the QByteArray would end
    // at the first zero and hold 4 bytes instead of 6.
    QTest::newRow("version") << int(ReadVersion) << none << plain << version << ok << 0
                             << QByteArray("1.04\0\0", 6);
    QTest::newRow("version, empty reply")
        << int(ReadVersion) << none << reply(1, 0x6E, {}) << version << bad << 0 << none;
    QTest::newRow("version not supported")
        << int(ReadVersion) << none << QList<Fault>{Fault::status(3)} << version
        << int(Serial::DeviceError) << 3 << none;
}

void tst_Commands::command()
{
    QFETCH(int, command);
    QFETCH(QByteArray, argument);
    QFETCH(QList<Fault>, faults);
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(QByteArray, payload);

    SimDevice device;
    QVERIFY2(device.isOpen(), qPrintable(device.errorString()));
    // Those two commands go out to address 0, where the luminaire starts. The others are sent to
    // WorkAddress and would get no answer unless the luminaire is moved there first, which is done
    // directly so that no extra frame is recorded.
    if (command != ReadSerial && command != SetAddress)
        device.modifyLuminaire([](Luminaire &l) { l.setAddress(Serial::WorkAddress); });
    device.enqueue(faults);
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));

    const Serial::Result r = run(serial, command, argument);
    QCOMPARE(int(r.code), code);
    QCOMPARE(int(r.deviceError), status);
    // Compared as spaced hex, so that a mismatch prints as readable bytes.
    QCOMPARE(r.payload.toHex(' '), payload.toHex(' '));
    const QList<RequestFrame> frames = device.receivedFrames();
    QVERIFY(!frames.isEmpty());
    // The first frame is enough for the wire check: rows ending in BadResponse may have sent the
    // request more than once.
    QCOMPARE(frames.first().raw.toHex(' '), request.toHex(' '));
    // Only a failed exchange is sent again.
    if (code == Serial::Ok || code == Serial::DeviceError)
        QCOMPARE(frames.size(), 1);
}

void tst_Commands::throughEchoingAdapter_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<int>("latencyTimerMs");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray serial = hex("0123456789ABCDEF");
    const struct
    {
        Command command;
        const char *name;
        QByteArray payload;
    } commands[] = {
        {ReadSerial, "0x33", serial},           {SetAddress, "0xAD", serial + '\x01'},
        {SetLight, "0x65", hex("00")},          {StartMeasurement, "0x66", {}},
        {ReadTemperature, "0x67", hex("9001")}, {ReadVersion, "0x6E", QByteArray("1.04\0\0", 6)},
    };
    // Three line timings for each of the six commands make 18 rows.
    for (const auto &c : commands) {
        // Unpaced, the echo and the reply reach the tool in one piece.
        QTest::addRow("%s, echo and reply at once", c.name)
            << int(c.command) << 0 << 0 << c.payload;
        QTest::addRow("%s, byte by byte at 9600 baud", c.name)
            << int(c.command) << 9600 << 0 << c.payload;
        // Paced at 9600 baud as in the row above, but with a 5 ms latency timer that hands the
        // bytes over in groups, so the boundary between echo and reply can fall inside a group.
        QTest::addRow("%s, in USB bursts", c.name) << int(c.command) << 9600 << 5 << c.payload;
    }
}

void tst_Commands::throughEchoingAdapter()
{
    QFETCH(int, command);
    QFETCH(int, baudRate);
    QFETCH(int, latencyTimerMs);
    QFETCH(QByteArray, payload);

    SimDevice device;
    QVERIFY2(device.isOpen(), qPrintable(device.errorString()));
    if (command != ReadSerial && command != SetAddress)
        device.modifyLuminaire([](Luminaire &l) { l.setAddress(Serial::WorkAddress); });
    // With the echo on, the tool's own request comes back ahead of the reply and has to be told
    // apart from it.
    device.setEcho(true);
    device.setBaudRate(baudRate);
    device.setLatencyTimer(latencyTimerMs);
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));

    // The serial number matters to SetAddress alone; run() ignores it for the other commands.
    const Serial::Result r = run(serial, command, hex("0123456789ABCDEF"));

    QCOMPARE(r.code, Serial::Ok);
    QCOMPARE(r.payload.toHex(' '), payload.toHex(' '));
    // A single frame shows that the echo was not taken for a broken reply, which would have caused
    // the request to be sent again.
    QCOMPARE(device.receivedFrames().size(), 1);
}

Serial::Result tst_Commands::run(Serial &serial, int command, const QByteArray &argument)
{
    Serial::Result r;
    switch (command) {
    case ReadSerial:
        r = serial.readSerialNumber();
        break;
    case SetAddress:
        r = serial.setAddress(argument, Serial::WorkAddress);
        break;
    case SetLight:
        r = serial.setLightState(Serial::WorkAddress, Serial::LightAlarm);
        break;
    case StartMeasurement:
        r = serial.startTempMeasurement(Serial::WorkAddress);
        break;
    case ReadTemperature:
        r = serial.readTemperature(Serial::WorkAddress);
        break;
    case ReadVersion:
        r = serial.readFirmwareVersion(Serial::WorkAddress);
        break;
    }
    return r;
}

void tst_Commands::addressCommandMovesTheLuminaire()
{
    SimDevice device;
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));
    const QByteArray number = serial.readSerialNumber().payload;
    QCOMPARE(number, device.luminaire().serialNumber());

    QCOMPARE(serial.setAddress(number, Serial::WorkAddress).code, Serial::Ok);
    QCOMPARE(device.luminaire().address(), quint8(1));
    // The serial number is asked for at address 0, and the luminaire has just left it.
    QCOMPARE(serial.readSerialNumber().code, Serial::NoResponse);
    // The luminaire is picked by its serial number here, not by its current address, so it can be
    // brought back from address 1.
    QCOMPARE(serial.setAddress(number, Serial::DefaultAddress).code, Serial::Ok);
    QCOMPARE(device.luminaire().address(), quint8(0));

    QByteArray other = number;
    // Flips the lowest bit of the last byte, EF to EE, giving a number one bit away from the real
    // one. Such a request must go unanswered and leave the address alone.
    other[7] = char(other.at(7) ^ 1);
    QCOMPARE(serial.setAddress(other, Serial::WorkAddress).code, Serial::NoResponse);
    QCOMPARE(device.luminaire().address(), quint8(0));
}

void tst_Commands::lightCommandReportsPreviousMode()
{
    SimDevice device;
    device.modifyLuminaire([](Luminaire &l) { l.setAddress(Serial::WorkAddress); });
    Serial serial;
    QVERIFY(serial.openComPort(device.portName(), 9600));
    // Alarm comes twice to show that the reply names the mode before the command even when nothing
    // changes. The expected replies are Off, Standby, Alarm, Alarm.
    const uchar modes[] = {Serial::LightStandby, Serial::LightAlarm, Serial::LightAlarm,
                           Serial::LightOff};
    uchar previous = Serial::LightOff;
    for (uchar mode : modes) {
        const Serial::Result r = serial.setLightState(Serial::WorkAddress, mode);
        QCOMPARE(r.code, Serial::Ok);
        QCOMPARE(uchar(r.payload.at(0)), previous);
        QCOMPARE(device.luminaire().lightMode(), mode);
        previous = mode;
    }
}

QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
