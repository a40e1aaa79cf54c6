/*
 * Pins down the bytes of serial requests, the judging of received bytes as replies and the
 * operator texts for the outcomes. A frame here is the byte 3A, an address, a length, a command,
 * its data and a two-byte checksum; in a reply the first data byte is the device's status.
 * Serial::acceptResponse() is tried on replies alone, on bytes that trickle in, and on windows
 * that begin with the adapter's copy of the request. Several row names are themselves the frame
 * under test, so renaming such a row changes what it checks.
 */
#include "hex.h"
#include "operatortexts.h"
#include "serial.h"

#include <QtTest>

using Acceptance = Serial::Acceptance;

// Qt Test pairs a slot with its table by the _data suffix, so the two must be renamed together.
// The class has no fields, so no slot depends on what another left behind.
class tst_Frame : public QObject
{
    Q_OBJECT

private slots:
    void crc16_data();
    void crc16();
    void buildRequest_data();
    void buildRequest();
    void acceptResponse_data();
    void acceptResponse();
    void acceptResponseByteByByte();
    void acceptAfterEcho_data();
    void acceptAfterEcho();
    void copyOfRequestIsNoReply_data();
    void copyOfRequestIsNoReply();
    void texts_data();
    void texts();
};

void tst_Frame::crc16_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("crc");

    // A length of zero or less leaves the starting value 0xFFFF as it is; the two bytes of the
    // second row play no part.
    QTest::newRow("empty") << QByteArray() << 0 << 0xFFFF;
    QTest::newRow("negative length") << QByteArray("12") << -1 << 0xFFFF;
    QTest::newRow("check value") << QByteArray("123456789") << 9 << 0x4B37;
    // The head 3A 00 01 33 gives 0x794D, which is sent low byte first as 4D 79. Running the sum on
    // over those two bytes brings it to zero.
    QTest::newRow("whole frame leaves zero") << hex("3A0001334D79") << 6 << 0x0000;
    QTest::newRow("request head") << hex("3A000133") << 4 << 0x794D;
}

void tst_Frame::crc16()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(int, crc);
    QCOMPARE(Serial::crc16(reinterpret_cast<const uchar *>(data.constData()), length),
             quint16(crc));
}

void tst_Frame::buildRequest_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");

    // The row's name is the expected frame. Its length byte counts the command and the data: 01
    // for a bare 33, 02 for 65 with one byte, 0A for AD with nine.
    QTest::newRow("3A 00 01 33 4D 79") << 0 << 0x33 << QByteArray();
    QTest::newRow("3A 01 02 65 64 76 82") << 1 << 0x65 << hex("64");
    QTest::newRow("3A 00 0A AD 01 23 45 67 89 AB CD EF 01 5E 0B")
        << 0 << 0xAD << hex("0123456789ABCDEF01");
}

void tst_Frame::buildRequest()
{
    QFETCH(int, address);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    const QByteArray expected = hex(QTest::currentDataTag());
    QCOMPARE(Serial::buildRequest(uchar(address), uchar(command), data).toHex(' '),
             expected.toHex(' '));
}

void tst_Frame::acceptResponse_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("payload");

    const bool complete = true;
    const bool needMore = false;
    const QByteArray none;

    // Length 0A is ten bytes: command 33, status 00 and eight of payload. The payload handed back
    // starts after the status.
    QTest::newRow("3A 00 0A 33 00 01 23 45 67 89 AB CD EF 2D CA")
        << 0x33 << complete << int(Serial::Ok) << 0 << hex("0123456789ABCDEF");
    QTest::newRow("3A 01 02 66 00 77 99") << 0x66 << complete << int(Serial::Ok) << 0 << none;
    // The two EE bytes lie past the end set by length 04, so they neither spoil the checksum nor
    // reach the payload.
    QTest::newRow("3A 01 04 67 00 90 01 C3 A6 EE EE")
        << 0x67 << complete << int(Serial::Ok) << 0 << hex("9001");
    // A reply from address 7 is still Ok: acceptResponse() is given no address to compare it with.
    QTest::newRow("3A 07 03 65 00 1E 20 D2")
        << 0x65 << complete << int(Serial::Ok) << 0 << hex("1E");
    QTest::newRow("00 FF 0D 3A 01 02 66 00 77 99")
        << 0x66 << complete << int(Serial::Ok) << 0 << none;
    // Length 3B is 59 bytes: command, status and 57 letters A. It is accepted, while 3C further
    // down is refused, so the limit lies between them.
    QTest::newRow("3A 01 3B 6E 00 41x57 EC 5A")
        << 0x6E << complete << int(Serial::Ok) << 0 << QByteArray(57, 'A');

    QTest::newRow("3A 01 02 6E 03 30 58")
        << 0x6E << complete << int(Serial::DeviceError) << 3 << none;
    QTest::newRow("3A 01 02 66 00 99 77")
        << 0x66 << complete << int(Serial::ChecksumError) << 0 << none;
    // A reply to 65 while 6E is awaited. The wrong command decides the outcome, and the status 03
    // is not reported as a device error.
    QTest::newRow("3A 01 02 65 03 37 68")
        << 0x6E << complete << int(Serial::BadResponse) << 0 << none;
    // An excessive length is refused as soon as the third byte is in, without waiting for the rest
    // of such a frame.
    QTest::newRow("3A 01 3C") << 0x6E << complete << int(Serial::BadResponse) << 0 << none;
    QTest::newRow("3A 01 FF") << 0x6E << complete << int(Serial::BadResponse) << 0 << none;
    // Length 01 leaves room for a command but no status, and length 00 for neither.
    QTest::newRow("3A 01 01 33 00 00") << 0x33 << complete << int(Serial::BadResponse) << 0 << none;
    QTest::newRow("3A 01 00 00 00") << 0x33 << complete << int(Serial::BadResponse) << 0 << none;
    // The first 3A starts the frame, so the second is read as its address and 01 as its length,
    // too short for a status. The search does not move on to the second start.
    QTest::newRow("3A 3A 01 02 66 00 77 99")
        << 0x66 << complete << int(Serial::BadResponse) << 0 << none;

    // Length 00 makes a frame of five bytes, three of head and two of checksum. With four in, the
    // judging still waits.
    QTest::newRow("3A 01 00 50") << 0x33 << needMore << int(Serial::NoResponse) << 0 << none;
    QTest::newRow("3A 01") << 0x66 << needMore << int(Serial::NoResponse) << 0 << none;
    QTest::newRow("3A 01 02 66 00 77") << 0x66 << needMore << int(Serial::NoResponse) << 0 << none;
    QTest::newRow("00 FF 12") << 0x66 << needMore << int(Serial::NoResponse) << 0 << none;
}

void tst_Frame::acceptResponse()
{
    QFETCH(int, command);
    QFETCH(bool, complete);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(QByteArray, payload);

    QByteArray tag(QTest::currentDataTag());
    tag.replace("41x57", QByteArray("41").repeated(57));
    QByteArray buffer = hex(tag);
    Serial::Result result;
    const Acceptance acceptance = Serial::acceptResponse(buffer, uchar(command), result);

    QCOMPARE(acceptance == Acceptance::Complete, complete);
    QCOMPARE(int(result.code), code);
    QCOMPARE(int(result.deviceError), status);
    QCOMPARE(result.payload.toHex(' '), payload.toHex(' '));
    // The buffer is edited in place: noise before a start byte is dropped while more is awaited,
    // so what stays begins with 3A, the character ':'. Of 00 FF 12 nothing stays.
    if (!complete)
        QVERIFY(buffer.isEmpty() || buffer.startsWith(':'));
}

void tst_Frame::acceptResponseByteByByte()
{
    const QByteArray frame = hex("FF 3A 00 0A 33 00 01 23 45 67 89 AB CD EF 2D CA");
    QByteArray buffer;
    Serial::Result result;
    // One buffer is carried through all the calls. The noise byte and the first 14 bytes of the
    // 15-byte frame must each leave NeedMore; the last checksum byte, added after the loop,
    // settles it.
    for (qsizetype i = 0; i < frame.size() - 1; ++i) {
        buffer.append(frame.at(i));
        QCOMPARE(Serial::acceptResponse(buffer, 0x33, result), Acceptance::NeedMore);
    }
    buffer.append(frame.back());
    QCOMPARE(Serial::acceptResponse(buffer, 0x33, result), Acceptance::Complete);
    QCOMPARE(result.code, Serial::Ok);
    QCOMPARE(result.payload, hex("0123456789ABCDEF"));
}

static QByteArray withCrc(const char *text)
{
    QByteArray frame = hex(text);
    const quint16 crc =
        Serial::crc16(reinterpret_cast<const uchar *>(frame.constData()), int(frame.size()));
    // Low byte first, as in the frames above: 0x794D is appended as 4D 79.
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

void tst_Frame::acceptAfterEcho_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray readSerial = hex("3A 00 01 33 4D 79");
    const QByteArray serialReply = hex("3A 00 0A 33 00 01 23 45 67 89 AB CD EF 2D CA");
    const QByteArray number = hex("0123456789ABCDEF");
    const QByteArray alarm = hex("3A 01 02 65 64 76 82");
    const QByteArray toWork = hex("3A 00 0A AD 01 23 45 67 89 AB CD EF 01 5E 0B");
    const QByteArray none;
    const int ok = Serial::Ok;
    const int needMore = int(Serial::NoResponse);

    QTest::newRow("echo alone") << readSerial << readSerial << false << needMore << none;
    QTest::newRow("part of the echo")
        << readSerial << readSerial.left(5) << false << needMore << none;
    QTest::newRow("echo, then the reply")
        << readSerial << readSerial + serialReply << true << ok << number;
    QTest::newRow("noise, echo, noise, reply")
        << readSerial << hex("00 FF") + readSerial + hex("0D 0A") + serialReply << true << ok
        << number;
    QTest::newRow("reply without echo") << readSerial << serialReply << true << ok << number;
    QTest::newRow("light mode: echo, then the reply")
        << alarm << alarm + withCrc("3A 01 03 65 00 1E") << true << ok << hex("1E");
    QTest::newRow("address: echo, then the reply")
        << toWork << toWork + withCrc("3A 01 0B AD 00 01 23 45 67 89 AB CD EF 01") << true << ok
        << number + '\x01';
    // Only one copy per window is the adapter's; another is judged as a reply.
    QTest::newRow("echo twice") << readSerial << readSerial + readSerial + serialReply << true
                                << int(Serial::BadResponse) << none;
    // With 83 in place of 82 the bytes no longer match the request, so they are judged as a reply
    // and fail on the checksum.
    QTest::newRow("copy departing in its checksum")
        << alarm << hex("3A 01 02 65 64 76 83") << true << int(Serial::ChecksumError) << none;
    // Address 07 with a matching checksum is no copy either. Read as a reply, its 64 stands where
    // the status belongs, hence DeviceError.
    QTest::newRow("copy departing in its address")
        << alarm << withCrc("3A 07 02 65 64") << true << int(Serial::DeviceError) << none;
}

// The bytes of a window judged all at once and one at a time give the same outcome.
void tst_Frame::acceptAfterEcho()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, received);
    QFETCH(bool, complete);
    QFETCH(int, code);
    QFETCH(QByteArray, payload);

    const uchar command = uchar(request.at(3));
    // The first pass hands over the whole window, the second a byte at a time. The echo view,
    // buffer and result are made inside the loop so that the second pass inherits nothing from the
    // first.
    for (const qsizetype piece : {received.size(), qsizetype(1)}) {
        QByteArrayView echo = request;
        QByteArray buffer;
        Serial::Result result;
        Acceptance acceptance = Acceptance::NeedMore;
        for (qsizetype i = 0; i < received.size() && acceptance == Acceptance::NeedMore;
             i += piece) {
            buffer.append(received.mid(i, piece));
            acceptance = Serial::acceptResponse(buffer, command, result, echo);
        }
        QCOMPARE(acceptance == Acceptance::Complete, complete);
        QCOMPARE(int(result.code), code);
        QCOMPARE(result.payload.toHex(' '), payload.toHex(' '));
    }
}

// Why the adapter's copy of a request can be dropped: judged as a reply, no request of the six
// commands passes for a successful one with the payload its command needs.
void tst_Frame::copyOfRequestIsNoReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("minPayload");

    const QByteArray number = hex("0123456789ABCDEF");
    const QByteArray zeros(8, '\0');
    QTest::newRow("0x33") << Serial::buildRequest(0, 0x33, {}) << 8;
    // This command needs no payload, so the size test cannot pass for it: its copy must give a
    // code other than Ok.
    QTest::newRow("0x66") << Serial::buildRequest(1, 0x66, {}) << 0;
    QTest::newRow("0x67") << Serial::buildRequest(1, 0x67, {}) << 2;
    QTest::newRow("0x6E") << Serial::buildRequest(1, 0x6E, {}) << 1;
    // Mode 0 is the hard case: its byte sits where a reply has the status and reads as success, so
    // only the missing payload tells the copy from a reply.
    for (const int mode : {0, 30, 100})
        QTest::addRow("0x65, mode %d", mode)
            << Serial::buildRequest(1, 0x65, QByteArray(1, char(mode))) << 1;
    for (const int address : {0, 1}) {
        QTest::addRow("0xAD, serial 01..EF, address %d", address)
            << Serial::buildRequest(0, 0xAD, number + char(address)) << 9;
        // The first zero of the serial number reads as status 0 and leaves eight bytes, one short
        // of the nine needed. In the row above, the first byte 01 reads as an error status.
        QTest::addRow("0xAD, serial of zeros, address %d", address)
            << Serial::buildRequest(0, 0xAD, zeros + char(address)) << 9;
    }
}

void tst_Frame::copyOfRequestIsNoReply()
{
    QFETCH(QByteArray, request);
    QFETCH(int, minPayload);

    QByteArray buffer = request;
    Serial::Result result;
    QCOMPARE(Serial::acceptResponse(buffer, uchar(request.at(3)), result), Acceptance::Complete);
    QVERIFY2(result.code != Serial::Ok || result.payload.size() < minPayload,
             qPrintable(QStringLiteral("code %1, %2 payload bytes")
                            .arg(result.code)
                            .arg(result.payload.size())));
}

void tst_Frame::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    auto device = [](int status) {
        Serial::Result r;
        r.code = Serial::DeviceError;
        r.deviceError = quint8(status);
        return Serial::describe(r);
    };
    auto code = [](Serial::ResultCode c) {
        Serial::Result r;
        r.code = c;
        return Serial::describe(r);
    };

    QTest::newRow("Ok") << code(Serial::Ok) << Expected::success;
    QTest::newRow("PortNotOpen") << code(Serial::PortNotOpen) << Expected::portNotOpen;
    QTest::newRow("WriteFailed") << code(Serial::WriteFailed) << Expected::writeFailed;
    QTest::newRow("NoResponse") << code(Serial::NoResponse) << Expected::noAnswer;
    QTest::newRow("BadResponse") << code(Serial::BadResponse) << Expected::unreadable;
    QTest::newRow("ChecksumError") << code(Serial::ChecksumError) << Expected::checksum;
    QTest::newRow("status 3") << device(3) << Expected::deviceError + Expected::statusText(3);
    // Values on both sides of the range 1 to 15 that the next loop covers, and the largest a byte
    // can hold.
    for (int s : {0, 16, 255})
        QTest::addRow("status %d", s)
            << Serial::deviceErrorText(uchar(s)) << Expected::statusText(s);

    for (int s = 1; s <= 15; ++s)
        QTest::addRow("status %d", s)
            << Serial::deviceErrorText(uchar(s)) << Expected::statusText(s);

    QTest::newRow("light 0") << Serial::lightStateText(0) << Expected::lightOff;
    QTest::newRow("light 30") << Serial::lightStateText(30) << Expected::lightStandby;
    QTest::newRow("light 100") << Serial::lightStateText(100) << Expected::lightAlarm;
    QTest::newRow("light 50") << Serial::lightStateText(50) << Expected::lightUnknown.arg(50);
}

void tst_Frame::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// The class is declared in a .cpp file, so the moc output has to be included here, after the
// declaration.
QTEST_MAIN(tst_Frame)
#include "tst_frame.moc"
