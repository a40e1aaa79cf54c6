/*
 * Checks the simulated luminaire from its parts up to the whole device. The first tests call the
 * checksum, framing, RequestParser, Luminaire and Fault code directly, with time passed in as a
 * number where it matters. The later ones open a SimDevice and talk to its pseudo terminal through
 * PtyEnd, as the tool would, then compare the received bytes and their timing with what the device
 * logged. Faults queued with enqueue() are used up one per answered request, so they must be
 * queued before the request is sent.
 */
#include "cputime.h"
#include "luminaire.h"
#include "metatypes.h"
#include "ptyend.h"
#include "requestparser.h"
#include "simdevice.h"
#include "wireframe.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// The serial number a Luminaire has by default; commands() relies on that.
const QByteArray serial = QByteArray::fromHex("0123456789ABCDEF");
// Written out by hand so that frames() can compare the built request with independent bytes: start
// 3A, address 00, length 01, command 33, then checksum 0x794D with the low byte first.
const QByteArray readSerial = QByteArray::fromHex("3A0001334D79");

QByteArray request(quint8 address, quint8 command, const QByteArray &data = {})
{
    return WireFrame::request(address, command, data);
}

// Flips one bit in the last byte, the high half of the checksum, so length and content stay valid.
// The frame must not be empty.
QByteArray badCrc(QByteArray frame)
{
    frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x40);
    return frame;
}

} // namespace

class tst_Simulator : public QObject
{
    Q_OBJECT

private slots:
    void crc_data();
    void crc();
    void frames_data();
    void frames();
    void parser_data();
    void parser();
    void commands_data();
    void commands();
    void temperatureMeasurement();
    void firmwareNotSupported();
    void faultTransforms_data();
    void faultTransforms();
    void randomFaultsFollowTheSeed();

    // From here on the tests go through a SimDevice and its port; those above need neither.
    void answersOverPty();
    void requestsQueueBehindSlowReplies();
    void requestCollidesWithAReplyStillSent();
    void scriptDelays();
    void pacingAndLatency();
    void echoingAdapter();
    void usbLatencyTimer();
    void hangUp_data();
    void hangUp();
    void neverSpins();
    void destructionCancelsDelays();
    void trafficIsRecorded();
    void seededSoakIsReproducible();
};

void tst_Simulator::crc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    // 0x4B37 is the published check value of CRC-16/MODBUS for this string.
    QTest::newRow("check string") << QByteArray("123456789") << 0x4B37;
    // No input leaves the start value unchanged.
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    QTest::newRow("read serial header") << QByteArray::fromHex("3A000133") << 0x794D;
}

void tst_Simulator::crc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    QCOMPARE(WireFrame::crc16(bytes), quint16(crc));
}

void tst_Simulator::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("read serial request") << request(0, 0x33) << readSerial;
    // Length 0A counts command, status and eight payload bytes, but not the start, address, length
    // or checksum bytes.
    QTest::newRow("serial reply") << WireFrame::reply(0, 0x33, 0, serial)
                                  << QByteArray::fromHex("3A000A3300"
                                                         "0123456789ABCDEF"
                                                         "2DCA");
    // 90 01 is 0x0190 = 400 sixteenths, or 25 °C.
    QTest::newRow("temperature reply") << WireFrame::reply(5, 0x67, 0, QByteArray::fromHex("9001"))
                                       << QByteArray::fromHex("3A050467009001C222");
    // An error reply has no payload, so its length is 2: command and status.
    QTest::newRow("error reply") << WireFrame::reply(0, 0x65, 6)
                                 << QByteArray::fromHex("3A00026506F697");
}

void tst_Simulator::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

// Each row gives the input in pieces, the frames expected with a good checksum, the number with a
// bad one, and the bytes left waiting in the parser.
void tst_Simulator::parser_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("good");
    QTest::addColumn<int>("bad");
    QTest::addColumn<QByteArray>("pending");

    const QByteArray setMode = request(0, 0x65, QByteArray(1, 30));
    QList<QByteArray> bytewise;
    for (char byte : readSerial)
        bytewise.append(QByteArray(1, byte));

    QTest::newRow("whole frame") << QList<QByteArray>{readSerial} << QList<QByteArray>{readSerial}
                                 << 0 << QByteArray();
    QTest::newRow("byte by byte") << bytewise << QList<QByteArray>{readSerial} << 0 << QByteArray();
    // None of the noise bytes is the start byte 3A, so they vanish without counting as a bad
    // frame.
    QTest::newRow("noise first") << QList<QByteArray>{QByteArray::fromHex("00FF0D0A") + readSerial}
                                 << QList<QByteArray>{readSerial} << 0 << QByteArray();
    QTest::newRow("bad crc ignored") << QList<QByteArray>{badCrc(readSerial), setMode}
                                     << QList<QByteArray>{setMode} << 1 << QByteArray();
    // A start byte in noise whose length byte covers the next frames: they must still be found.
    QTest::newRow("resync inside bad frame")
        << QList<QByteArray>{QByteArray::fromHex("3A0008") + readSerial + setMode}
        << QList<QByteArray>{readSerial, setMode} << 1 << QByteArray();
    // 3D is 61, over the limit of 60. The header is dropped at once instead of waiting for 61 more
    // bytes, and no bad frame is reported.
    QTest::newRow("length over 60") << QList<QByteArray>{QByteArray::fromHex("3A003D") + readSerial}
                                    << QList<QByteArray>{readSerial} << 0 << QByteArray();
    // Length zero leaves no room for a command, so this header is skipped in the same way.
    QTest::newRow("length zero") << QList<QByteArray>{QByteArray::fromHex("3A0000") + readSerial}
                                 << QList<QByteArray>{readSerial} << 0 << QByteArray();
    // Length 60 is the command plus 59 data bytes. All the data bytes are ':' (3A), so the parser
    // must go by the length and not restart at a start byte inside a frame.
    const QByteArray longest = request(1, 0x42, QByteArray(59, ':'));
    QTest::newRow("longest request full of start bytes")
        << QList<QByteArray>{longest} << QList<QByteArray>{longest} << 0 << QByteArray();
    const QByteArray toStartAddress = request(0x3A, 0x33);
    QTest::newRow("start byte as address")
        << QList<QByteArray>{toStartAddress} << QList<QByteArray>{toStartAddress} << 0
        << QByteArray();
    // Four of six bytes: no frame yet, and the parser must keep what it has.
    QTest::newRow("incomplete") << QList<QByteArray>{readSerial.left(4)} << QList<QByteArray>{} << 0
                                << readSerial.left(4);
}

void tst_Simulator::parser()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, good);
    QFETCH(int, bad);
    QFETCH(QByteArray, pending);

    // One parser takes all the chunks, since a frame may begin in one and end in a later one.
    RequestParser parser;
    QList<QByteArray> goodFrames;
    int badFrames = 0;
    for (const QByteArray &chunk : chunks) {
        for (const RequestFrame &frame : parser.feed(chunk)) {
            if (frame.crcOk)
                goodFrames.append(frame.raw);
            else
                ++badFrames;
        }
    }
    QCOMPARE(goodFrames, good);
    QCOMPARE(badFrames, bad);
    QCOMPARE(parser.pending(), pending);

    // Checks how a good frame is split into fields, using a fresh parser. Rows without a good
    // frame have nothing to check.
    if (!good.isEmpty()) {
        const RequestFrame frame = RequestParser().feed(good.first()).value(0);
        QCOMPARE(frame.address, quint8(good.first().at(1)));
        QCOMPARE(frame.command, quint8(good.first().at(3)));
        // The data starts after four header bytes and ends before two checksum bytes, hence size
        // minus 6.
        QCOMPARE(frame.data, good.first().mid(4, good.first().size() - 6));
    }
}

// Each row gives a starting state, one request and the state afterwards. With status -1 no reply
// may come, and the reply address and payload columns are ignored.
void tst_Simulator::commands_data()
{
    QTest::addColumn<int>("startAddress");
    QTest::addColumn<int>("startMode");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("status"); // -1: no reply
    QTest::addColumn<int>("replyAddress");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("addressAfter");
    QTest::addColumn<int>("modeAfter");

    // Differs from the luminaire's serial number only in the last byte.
    const QByteArray foreign = QByteArray::fromHex("0123456789ABCDEE");
    // clang-format off
    QTest::newRow("read serial")             << 0 << 0 << 0 << 0x33 << QByteArray() << 0 << 0 << serial << 0 << 0;
    // A request for another address is met with silence rather than an error, as other devices may
    // share the line.
    QTest::newRow("read serial, other addr") << 0 << 0 << 1 << 0x33 << QByteArray() << -1 << 0 << QByteArray() << 0 << 0;
    QTest::newRow("read serial with data")   << 0 << 0 << 0 << 0x33 << QByteArray(1, 0) << 1 << 0 << QByteArray() << 0 << 0;
    // The reply already comes from the new address and repeats the serial number and address.
    QTest::newRow("set address")             << 0 << 0 << 0 << 0xAD << serial + '\x07' << 0 << 7 << serial + '\x07' << 7 << 0;
    // A luminaire at address 5 still listens to address 0 for this command; the next rows show
    // that its own address works too, but a third one does not.
    QTest::newRow("set address from 5")      << 5 << 0 << 0 << 0xAD << serial + '\x09' << 0 << 9 << serial + '\x09' << 9 << 0;
    QTest::newRow("set address sent to 5")   << 5 << 0 << 5 << 0xAD << serial + '\x09' << 0 << 9 << serial + '\x09' << 9 << 0;
    QTest::newRow("set address sent to 6")   << 5 << 0 << 6 << 0xAD << serial + '\x09' << -1 << 0 << QByteArray() << 5 << 0;
    QTest::newRow("set address back to 0")   << 5 << 0 << 0 << 0xAD << serial + '\x00' << 0 << 0 << serial + '\x00' << 0 << 0;
    QTest::newRow("set address, foreign")    << 0 << 0 << 0 << 0xAD << foreign + '\x07' << -1 << 0 << QByteArray() << 0 << 0;
    // The serial number matches but the data has the wrong length, so the luminaire answers with
    // status 1 from its old address and keeps it.
    QTest::newRow("set address, too long")   << 3 << 0 << 0 << 0xAD << serial + "\x07\x07" << 1 << 3 << QByteArray() << 3 << 0;
    QTest::newRow("set address, serial only")<< 3 << 0 << 0 << 0xAD << serial << 1 << 3 << QByteArray() << 3 << 0;
    // Seven bytes cannot name a luminaire, so none may answer, unlike the row above where the
    // whole serial number is present.
    QTest::newRow("set address, 7 bytes")    << 3 << 0 << 0 << 0xAD << serial.left(7) << -1 << 0 << QByteArray() << 3 << 0;
    // The payload is the mode before the change: 100 is returned and 30 is set.
    QTest::newRow("standby")                 << 2 << 100 << 2 << 0x65 << QByteArray(1, 30) << 0 << 2 << QByteArray(1, 100) << 2 << 30;
    QTest::newRow("off")                     << 2 << 30 << 2 << 0x65 << QByteArray(1, 0) << 0 << 2 << QByteArray(1, 30) << 2 << 0;
    QTest::newRow("alarm")                   << 2 << 0 << 2 << 0x65 << QByteArray(1, 100) << 0 << 2 << QByteArray(1, 0) << 2 << 100;
    // Only 0, 30 and 100 appear as valid modes in these rows; 50 gives status 6 and leaves the
    // mode at 100.
    QTest::newRow("invalid mode")            << 2 << 100 << 2 << 0x65 << QByteArray(1, 50) << 6 << 2 << QByteArray() << 2 << 100;
    QTest::newRow("mode without data")       << 2 << 100 << 2 << 0x65 << QByteArray() << 1 << 2 << QByteArray() << 2 << 100;
    // Address 0 does not reach a luminaire at address 2 here, in contrast to the set address
    // command.
    QTest::newRow("mode, other address")     << 2 << 100 << 0 << 0x65 << QByteArray(1, 0) << -1 << 0 << QByteArray() << 2 << 100;
    QTest::newRow("start measurement")       << 0 << 0 << 0 << 0x66 << QByteArray() << 0 << 0 << QByteArray() << 0 << 0;
    QTest::newRow("measurement with data")   << 0 << 0 << 0 << 0x66 << QByteArray(1, 1) << 1 << 0 << QByteArray() << 0 << 0;
    QTest::newRow("read temperature")        << 0 << 0 << 0 << 0x67 << QByteArray() << 0 << 0 << QByteArray::fromHex("9001") << 0 << 0;
    QTest::newRow("read firmware")           << 4 << 0 << 4 << 0x6E << QByteArray() << 0 << 4 << QByteArray("1.04\0\0", 6) << 4 << 0;
    QTest::newRow("firmware with data")      << 4 << 0 << 4 << 0x6E << QByteArray(1, 0) << 1 << 4 << QByteArray() << 4 << 0;
    QTest::newRow("unknown command")         << 0 << 0 << 0 << 0x42 << QByteArray() << 3 << 0 << QByteArray() << 0 << 0;
    // The address decides first: an unknown command for someone else gets no error reply.
    QTest::newRow("unknown, other address")  << 0 << 0 << 1 << 0x42 << QByteArray() << -1 << 0 << QByteArray() << 0 << 0;
    // clang-format on
}

void tst_Simulator::commands()
{
    QFETCH(int, startAddress);
    QFETCH(int, startMode);
    QFETCH(int, address);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(int, status);
    QFETCH(int, replyAddress);
    QFETCH(QByteArray, payload);
    QFETCH(int, addressAfter);
    QFETCH(int, modeAfter);

    Luminaire luminaire;
    luminaire.setAddress(quint8(startAddress));
    luminaire.setLightMode(quint8(startMode));
    // The last argument is the time in milliseconds, which matters only for measurements.
    const auto reply = luminaire.handle(quint8(address), quint8(command), data, 0);

    // Status -1 in the row stands for an empty optional.
    QCOMPARE(reply.has_value(), status >= 0);
    if (reply) {
        QCOMPARE(reply->status, quint8(status));
        QCOMPARE(reply->command, quint8(command));
        QCOMPARE(reply->address, quint8(replyAddress));
        QCOMPARE(reply->payload.toHex(' '), payload.toHex(' '));
    }
    QCOMPARE(luminaire.address(), quint8(addressAfter));
    QCOMPARE(luminaire.lightMode(), quint8(modeAfter));
    QCOMPARE(luminaire.serialNumber(), serial);
}

// Time is an argument of handle(), so the limits of a measurement can be tested to the millisecond
// without sleeping.
void tst_Simulator::temperatureMeasurement()
{
    Luminaire luminaire;
    luminaire.setTemperature(-168); // -10.5 °C
    // Dereferences the optional unchecked, so it may only be used for requests that are sure to be
    // answered.
    const auto status = [&](quint8 command, qint64 atMs) {
        return luminaire.handle(0, command, {}, atMs)->status;
    };

    // Reading is allowed before a measurement was ever started.
    QCOMPARE(status(0x67, 0), Luminaire::Ok);
    // The default measurement takes 750 ms: started at 1000, it is busy at 1749 and done at 1750.
    QCOMPARE(status(0x66, 1000), Luminaire::Ok);
    QVERIFY(luminaire.isMeasuring(1000));
    QCOMPARE(status(0x67, 1749), Luminaire::Busy);
    // -168 is 0xFF58, sent low byte first as 58 FF.
    QCOMPARE(luminaire.handle(0, 0x67, {}, 1750)->payload, QByteArray::fromHex("58FF"));

    luminaire.setMeasurementMs(100);
    QCOMPARE(status(0x66, 2000), Luminaire::Ok);
    QCOMPARE(status(0x66, 2050), Luminaire::Ok); // starting again restarts the conversion
    QCOMPARE(status(0x67, 2149), Luminaire::Busy);
    // Counted from the restart: 2050 + 100 = 2150. Counted from the first start it would have been
    // ready at 2100.
    QCOMPARE(status(0x67, 2150), Luminaire::Ok);
}

void tst_Simulator::firmwareNotSupported()
{
    Luminaire luminaire;
    // No version at all means the command is unsupported, which differs from having a version to
    // report.
    luminaire.setFirmwareVersion(std::nullopt);
    QCOMPARE(luminaire.handle(0, 0x6E, {}, 0)->status, Luminaire::NotSupported);
    luminaire.setFirmwareVersion(QByteArray("2.00"));
    QCOMPARE(luminaire.handle(0, 0x6E, {}, 0)->payload, QByteArray("2.00"));
}

// Each row turns one reply into a Script, a list of pieces with the delay before each. An empty
// Script means that nothing is sent.
void tst_Simulator::faultTransforms_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Script>("expected");

    const QByteArray r = WireFrame::reply(0, 0x33, 0, serial);
    // Flips the lowest bit of the first checksum byte and leaves the rest of the frame alone.
    QByteArray corrupted = r;
    corrupted[r.size() - 2] = char(r.at(r.size() - 2) ^ 0x01);

    QTest::newRow("none") << Fault() << r << Script{{0, r}};
    QTest::newRow("drop reply") << Fault::dropReply() << r << Script{};
    QTest::newRow("corrupt crc") << Fault::corruptCrc() << r << Script{{0, corrupted}};
    // The checksum is computed for the changed command 0x32, so the frame is valid and only the
    // command fails to match the request.
    QTest::newRow("wrong echo") << Fault::wrongEcho() << r
                                << Script{{0, WireFrame::reply(0, 0x32, 0, serial)}};
    QTest::newRow("status") << Fault::status(8) << r << Script{{0, WireFrame::reply(0, 0x33, 8)}};
    // The length and checksum fit the three remaining bytes, so only the payload size is wrong.
    QTest::newRow("short payload")
        << Fault::shortPayload(3) << r << Script{{0, WireFrame::reply(0, 0x33, 0, serial.left(3))}};
    // 20 is more than the 8 bytes there are, so the result is cut to 7; otherwise the fault would
    // change nothing.
    QTest::newRow("short payload stays short")
        << Fault::shortPayload(20) << r
        << Script{{0, WireFrame::reply(0, 0x33, 0, serial.left(7))}};
    QTest::newRow("latency") << Fault::latency(50) << r << Script{{50, r}};
    QTest::newRow("late") << Fault::late(550) << r << Script{{550, r}};
    // The reply filled with zeros to 64 bytes, with FF as its length byte, so it claims more than
    // is ever sent.
    QByteArray babble = r + QByteArray(64 - r.size(), '\0');
    babble[2] = char(0xFF);
    QTest::newRow("still sending") << Fault::stillSending() << r << Script{{0, babble}};
    // The 15 bytes go out as three pieces of five. A delay counts from the piece before it, so the
    // last piece leaves after 20 ms in all.
    QTest::newRow("split") << Fault::split(3, 10) << r
                           << Script{{0, r.mid(0, 5)}, {10, r.mid(5, 5)}, {10, r.mid(10)}};
    QTest::newRow("noise") << Fault::noise() << r << Script{{0, Fault::defaultNoise() + r}};
    QTest::newRow("stray start") << Fault::strayStart() << r << Script{{0, ':' + r}};
    QTest::newRow("too long") << Fault::tooLong("AB") << r << Script{{0, r + "AB"}};
    // The script shows just the four bytes sent before the end; the hang-up itself is tested in
    // hangUp().
    QTest::newRow("hang up mid-reply") << Fault::hangUp(30, 4) << r << Script{{0, r.left(4)}};
    QTest::newRow("script") << Fault::script({{5, "xy"}, {7, "z"}}) << r
                            << Script{{5, "xy"}, {7, "z"}};
    // A scripted reply does not need one from the luminaire, whereas noise, in the last row, is
    // only added to a reply that exists.
    QTest::newRow("script when silent") << Fault::reply("xy") << QByteArray() << Script{{0, "xy"}};
    QTest::newRow("silence") << Fault::silence() << r << Script{};
    QTest::newRow("noise when silent") << Fault::noise() << QByteArray() << Script{};
}

void tst_Simulator::faultTransforms()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, reply);
    QFETCH(Script, expected);

    const Script script = fault.apply(reply);
    // Compared first, because the loop indexes both lists.
    QCOMPARE(script.size(), expected.size());
    for (qsizetype i = 0; i < script.size(); ++i) {
        QCOMPARE(script.at(i).delayMs, expected.at(i).delayMs);
        QCOMPARE(script.at(i).bytes.toHex(' '), expected.at(i).bytes.toHex(' '));
    }
}

// Equal seeds must give equal faults, or a failing run could not be repeated.
void tst_Simulator::randomFaultsFollowTheSeed()
{
    const auto draw = [](quint32 seed) {
        std::mt19937 rng(seed);
        QList<Fault> faults;
        // Enough draws for each kind to turn up, which the last check requires.
        for (int i = 0; i < 300; ++i)
            faults.append(Fault::random(rng, Fault::randomKinds(), 100));
        return faults;
    };
    const QList<Fault> first = draw(7);
    QCOMPARE(draw(7), first);
    QVERIFY(draw(8) != first);

    QSet<int> kinds;
    for (const Fault &fault : first) {
        kinds.insert(fault.kind());
        // Noise beginning with ':' would look like the start of a frame rather than bytes to skip.
        if (fault.kind() == Fault::Noise)
            QVERIFY(!fault.apply(WireFrame::reply(0, 0x66, 0)).first().bytes.startsWith(':'));
    }
    QCOMPARE(kinds.size(), Fault::randomKinds().size());
}

// The plain round trip: a request in, a reply out, and the device's log and luminaire state in
// agreement with both.
void tst_Simulator::answersOverPty()
{
    SimDevice sim;
    QVERIFY2(sim.isOpen(), qPrintable(sim.errorString()));
    PtyEnd port(sim.portName());
    QVERIFY(port.isOpen());

    QVERIFY(port.send(readSerial));
    const QByteArray serialReply = WireFrame::reply(0, 0x33, 0, serial);
    QCOMPARE(port.receive(serialReply.size()).bytes.toHex(' '), serialReply.toHex(' '));
    QCOMPARE(sim.receivedFrames().size(), 1);
    QVERIFY(sim.receivedFrames().first().crcOk);
    QCOMPARE(sim.sentFrames(), QList<QByteArray>{serialReply});

    // Bytes a cooked terminal would rewrite must cross unchanged in both directions.
    const QByteArray toAddress = request(0, 0xAD, serial + '\x0D');
    QVERIFY(port.send(toAddress));
    // The address taken over is the carriage return 0x0D, which now appears twice in the reply: as
    // the sender and at the end of the payload.
    const QByteArray addressReply = WireFrame::reply(0x0D, 0xAD, 0, serial + '\x0D');
    QCOMPARE(port.receive(addressReply.size()).bytes.toHex(' '), addressReply.toHex(' '));
    QCOMPARE(sim.luminaire().address(), quint8(0x0D));

    // Changes to the luminaire inside the device go through a function passed to
    // modifyLuminaire(), while luminaire() is used for reading.
    sim.modifyLuminaire([](Luminaire &l) { l.setLightMode(100); });
    QVERIFY(port.send(request(0x0D, 0x65, QByteArray(1, 30))));
    QCOMPARE(port.receive(8).bytes, WireFrame::reply(0x0D, 0x65, 0, QByteArray(1, 100)));
    QCOMPARE(sim.luminaire().lightMode(), quint8(30));
}

// Four frames arrive in one write: a bad one, then three that are handled strictly in order, each
// waiting for the one before.
void tst_Simulator::requestsQueueBehindSlowReplies()
{
    SimDevice sim;
    PtyEnd port(sim.portName());
    // The silence is meant for the serial number request and the latency for the mode change.
    sim.enqueue({Fault::silence(), Fault::latency(100)});

    // The bad frame must neither be answered nor consume a queued fault.
    QVERIFY(port.send(badCrc(readSerial) + readSerial + request(0, 0x65, QByteArray(1, 30)) +
                      request(0, 0x67)));
    // Only two replies are expected, because the silence swallows the first.
    const QByteArray expected = WireFrame::reply(0, 0x65, 0, QByteArray(1, 0)) +
                                WireFrame::reply(0, 0x67, 0, QByteArray::fromHex("9001"));
    const PtyEnd::Received received = port.receive(expected.size());
    QCOMPARE(received.bytes.toHex(' '), expected.toHex(' '));
    QVERIFY(received.firstMs >= 100);

    QCOMPARE(sim.receivedFrames().size(), 4);
    QVERIFY(!sim.receivedFrames().first().crcOk);
    // The queue is empty by the third good request, which is logged with a default Fault. The bad
    // frame has no entry.
    QCOMPARE(sim.appliedFaults(), (QList<Fault>{Fault::silence(), Fault::latency(100), Fault()}));
    QCOMPARE(sim.luminaire().lightMode(), quint8(30));
    QCOMPARE(sim.pendingFaults(), 0);
}

// Half duplex: the luminaire cannot hear while it sends, and two senders garble the line.
void tst_Simulator::requestCollidesWithAReplyStillSent()
{
    SimDevice sim;
    PtyEnd port(sim.portName());
    // Slow enough that the reply is still on the line however late the test thread runs.
    sim.setBaudRate(1200);
    // Stretches the reply to 64 bytes; at 1200 baud and ten bits a byte that takes about 533 ms,
    // long enough to send into.
    sim.enqueue(Fault::stillSending());
    const QByteArray toAlarm = request(0, 0x65, QByteArray(1, 100));
    const QByteArray wasOff(1, '\0');
    const QByteArray sent =
        Fault::stillSending().apply(WireFrame::reply(0, 0x65, 0, wasOff)).first().bytes;

    QVERIFY(port.send(toAlarm));
    // The first byte proves that the reply is under way before the second request goes out.
    PtyEnd::Received received = port.receive(1);
    QCOMPARE(received.bytes, sent.left(1));
    QVERIFY(port.send(request(0, 0x65, QByteArray(1, 30))));
    received.bytes += port.receive(sent.size() - 1).bytes;

    // A collision changes bytes but neither loses nor adds one. The search below also needs both
    // arrays to be equally long.
    QCOMPARE(received.bytes.size(), sent.size());
    // Index of the first byte that differs, where the collision begins.
    const qsizetype clean =
        std::mismatch(sent.cbegin(), sent.cend(), received.bytes.cbegin()).first - sent.cbegin();
    QVERIFY2(clean < sent.size(), "nothing garbled");
    // From there to the end of the reply the bytes arrive inverted; 0x00, for example, becomes
    // 0xFF.
    for (qsizetype i = clean; i < sent.size(); ++i)
        QCOMPARE(quint8(received.bytes.at(i)), quint8(~sent.at(i)));
    // The luminaire acted on the first request only, and answers nothing more.
    QCOMPARE(sim.receivedFrames().size(), 2);
    // The second request was logged as received, but it was not handled and used no fault.
    QCOMPARE(sim.appliedFaults().size(), 1);
    QCOMPARE(sim.luminaire().lightMode(), quint8(100));
    QCOMPARE(port.receive(1, 300).bytes, QByteArray());

    // With the line free again the same request is answered. The old mode of 100 in the reply
    // confirms that the colliding request had no effect.
    QVERIFY(port.send(request(0, 0x65, QByteArray(1, 30))));
    const QByteArray reply = WireFrame::reply(0, 0x65, 0, QByteArray(1, 100));
    QCOMPARE(port.receive(reply.size()).bytes.toHex(' '), reply.toHex(' '));
}

void tst_Simulator::scriptDelays()
{
    SimDevice sim;
    PtyEnd port(sim.portName());
    sim.setReplyLatency(3000); // scripted replies ignore it
    // The delays add up: the last byte is due 150 + 250 = 400 ms after the request.
    sim.enqueue(Fault::script({{150, "\x01\x02"}, {250, "\x03"}}));

    QVERIFY(port.send(request(0, 0x65, QByteArray(1, 30))));
    const PtyEnd::Received received = port.receive(3);
    QCOMPARE(received.bytes, QByteArray("\x01\x02\x03"));
    // The upper bound lies below the 3000 ms latency, so applying it by mistake would fail here.
    QVERIFY2(received.firstMs >= 150 && received.firstMs < 2500,
             qPrintable(QString::number(received.firstMs)));
    QVERIFY2(received.lastMs >= 400, qPrintable(QString::number(received.lastMs)));
    // A script stands in for the luminaire, so the request to go to standby is not carried out.
    QCOMPARE(sim.luminaire().lightMode(), quint8(0));
}

void tst_Simulator::pacingAndLatency()
{
    SimDevice sim;
    PtyEnd port(sim.portName());
    const QByteArray reply = WireFrame::reply(0, 0x33, 0, serial);

    sim.setBaudRate(9600);
    QVERIFY(port.send(readSerial));
    PtyEnd::Received received = port.receive(reply.size());
    QCOMPARE(received.bytes, reply);
    // The last of 15 bytes leaves no sooner than 14 byte times (1.04 ms each) after the first.
    QVERIFY2(received.lastMs >= 14, qPrintable(QString::number(received.lastMs)));

    // Baud rate 0 switches pacing off, so only the latency remains to be measured.
    sim.setBaudRate(0);
    sim.setReplyLatency(120);
    QVERIFY(port.send(readSerial));
    received = port.receive(reply.size());
    QCOMPARE(received.bytes, reply);
    QVERIFY2(received.firstMs >= 120, qPrintable(QString::number(received.firstMs)));

    // The luminaire counts its latency from the last byte of the request on the line: the
    // 15-byte address request takes 15.6 ms at 9600 Bd after its first byte.
    sim.setBaudRate(9600);
    // The address is set to 0 again, so the luminaire's state stays as it was; the command serves
    // as a long request.
    QVERIFY(port.send(request(0, 0xAD, serial + '\x00')));
    received = port.receive(1);
    QVERIFY2(received.firstMs >= 120 + 15, qPrintable(QString::number(received.firstMs)));
}

// The tool hears its request back at line speed, then the luminaire's reply.
void tst_Simulator::echoingAdapter()
{
    SimDevice sim;
    PtyEnd port(sim.portName());
    const QByteArray reply = WireFrame::reply(0, 0x33, 0, serial);
    sim.setEcho(true);
    sim.setBaudRate(9600);

    QVERIFY(port.send(readSerial));
    // Six echoed bytes and fifteen of reply.
    const PtyEnd::Received received = port.receive(readSerial.size() + reply.size());
    QCOMPARE(received.bytes.toHex(' '), (readSerial + reply).toHex(' '));
    // 21 bytes at 1.04 ms each.
    QVERIFY2(received.lastMs >= 20, qPrintable(QString::number(received.lastMs)));
    // The echo must not come back as a second request, and sentFrames() lists the reply only.
    QCOMPARE(sim.receivedFrames().size(), 1);
    QCOMPARE(sim.sentFrames(), QList<QByteArray>{reply});

    sim.setEcho(false);
    QVERIFY(port.send(readSerial));
    QCOMPARE(port.receive(reply.size()).bytes.toHex(' '), reply.toHex(' '));
}

// Paced bytes reach the tool in bursts when the adapter's timer ticks, a whole packet at once.
void tst_Simulator::usbLatencyTimer()
{
    SimDevice sim;
    PtyEnd port(sim.portName());
    const QByteArray reply = WireFrame::reply(0, 0x33, 0, serial);
    sim.setBaudRate(9600);
    // Much longer than the 15.6 ms the reply takes, so bytes collect between ticks.
    sim.setLatencyTimer(100);

    // 15.6 ms of reply straddles at most one tick.
    QVERIFY(port.send(readSerial));
    PtyEnd::Received received = port.receive(reply.size());
    QCOMPARE(received.bytes, reply);
    QVERIFY2(received.pieces <= 2, qPrintable(QString::number(received.pieces)));

    // The largest payload gives a 64-byte frame, which is then read in two parts divided at
    // UsbPacketBytes.
    sim.modifyLuminaire(
        [](Luminaire &l) { l.setFirmwareVersion(QByteArray(WireFrame::MaxReplyPayload, 'v')); });
    // Without pacing the whole reply is ready at once, so it is the packet size that divides it
    // and not the line speed.
    sim.setBaudRate(0);
    sim.setLatencyTimer(200);
    const QByteArray largest = WireFrame::reply(0, 0x6E, 0, QByteArray(57, 'v'));
    QVERIFY(port.send(request(0, 0x6E)));
    received = port.receive(SimDevice::UsbPacketBytes);
    QCOMPARE(received.bytes, largest.left(SimDevice::UsbPacketBytes));
    received = port.receive(largest.size() - SimDevice::UsbPacketBytes);
    QCOMPARE(received.bytes, largest.mid(SimDevice::UsbPacketBytes));
}

void tst_Simulator::hangUp_data()
{
    QTest::addColumn<bool>("byFault");
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("fault after four bytes") << true << WireFrame::reply(0, 0x33, 0, serial).left(4);
    QTest::newRow("from the test") << false << QByteArray();
}

// Ends the connection in two ways, by a fault during a reply and by a direct call. In both cases
// the port must report the end after delivering what was sent before.
void tst_Simulator::hangUp()
{
    QFETCH(bool, byFault);
    QFETCH(QByteArray, before);

    SimDevice sim;
    PtyEnd port(sim.portName());
    if (byFault) {
        sim.enqueue(Fault::hangUp(50, 4));
        QVERIFY(port.send(readSerial));
    } else {
        // A direct call takes effect before it returns, so the state is checked at once.
        sim.hangUp();
        QVERIFY(!sim.isOpen());
    }
    // Asks for more than will come, so that reading ends with the hang-up and not with the count.
    const PtyEnd::Received received = port.receive(100);
    QCOMPARE(received.bytes, before);
    QVERIFY(received.closed);
    // The fault closes the device from its own side, perhaps slightly after the port notices,
    // hence the retry.
    QTRY_VERIFY(!sim.isOpen());
}

void tst_Simulator::neverSpins()
{
    // Nobody has the port open here, the moment a master would report a hang-up forever.
    SimDevice sim;
    // Measures the CPU time of the whole process while this thread sleeps; a busy loop would use
    // close to the full 300 ms.
    qint64 start = processCpuMs();
    QThread::msleep(300);
    QVERIFY2(processCpuMs() - start < 100, "idle device burns CPU");

    // Repeated after a hang-up, when waiting on a closed descriptor could return at once over and
    // over.
    sim.hangUp();
    start = processCpuMs();
    QThread::msleep(300);
    QVERIFY2(processCpuMs() - start < 100, "hung-up device burns CPU");
}

void tst_Simulator::destructionCancelsDelays()
{
    // Held by pointer so that the destruction can be timed.
    auto sim = std::make_unique<SimDevice>();
    PtyEnd port(sim->portName());
    sim->enqueue(Fault::reply("late", 30000));
    QVERIFY(port.send(readSerial));
    // The fault is logged once the request is handled, so the 30 second delay has begun when the
    // device is destroyed.
    QTRY_COMPARE(sim->appliedFaults().size(), 1);

    QElapsedTimer timer;
    timer.start();
    // Has to return without waiting out the delay.
    sim.reset();
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void tst_Simulator::trafficIsRecorded()
{
    // Declared before the device, so both outlive it: the callback uses them until the device is
    // gone. The lock is needed because the callback does not run on this thread.
    QMutex mutex;
    QStringList lines;
    SimDevice sim;
    PtyEnd port(sim.portName());
    sim.setTrafficCallback(
        [&](SimDevice::Direction direction, const QByteArray &, const QString &text) {
            QMutexLocker lock(&mutex);
            lines.append((direction == SimDevice::Direction::Received ? "> " : "< ") + text);
        });
    sim.enqueue(Fault::corruptCrc());

    const QByteArray noise = QByteArray::fromHex("00FF");
    const QByteArray toAddress = request(0, 0xAD, serial + '\x01');
    QVERIFY(port.send(noise + toAddress));
    // 16 bytes: seven of framing, the serial number and the address.
    QCOMPARE(port.receive(16).bytes.size(), 16);

    // The raw log keeps the noise, while the frame log below has only the request.
    QCOMPARE(sim.receivedBytes(), noise + toAddress);
    QCOMPARE(sim.receivedFrames().size(), 1);
    QCOMPARE(sim.receivedFrames().first().data, serial + '\x01');
    QCOMPARE(sim.sentFrames().size(), 1);
    // Leaves out the last two bytes, the checksum that the fault corrupted.
    QCOMPARE(sim.sentFrames().first().left(14),
             WireFrame::reply(1, 0xAD, 0, serial + '\x01').left(14));
    {
        QMutexLocker lock(&mutex);
        // One line per frame; the noise adds none.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).contains("0xAD set address → 1"), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith("< from 1:") && lines.at(1).contains("corrupt checksum"),
                 qPrintable(lines.at(1)));
    }

    sim.clearLog();
    QVERIFY(sim.receivedBytes().isEmpty());
    QVERIFY(sim.receivedFrames().isEmpty());
    QVERIFY(sim.sentFrames().isEmpty());
    QVERIFY(sim.appliedFaults().isEmpty());
}

// Two devices with equal seeds and equal requests must apply the same faults, even with pacing,
// delays and threads involved.
void tst_Simulator::seededSoakIsReproducible()
{
    const auto soak = [](quint32 seed) {
        SimDevice sim;
        PtyEnd port(sim.portName());
        sim.setRandomFaults(seed, 0.5, Fault::randomKinds(), 20);
        QByteArray requests;
        // Alternates between standby and off, all sent in one go and queued by the device.
        for (int i = 0; i < 40; ++i)
            requests += request(0, 0x65, QByteArray(1, i % 2 ? 30 : 0));
        port.send(requests);
        QElapsedTimer timer;
        timer.start();
        // Replies without a fault are logged too, so the count reaches 40 once all requests are
        // handled. After 20 seconds it gives up, and the size check fails.
        while (sim.appliedFaults().size() < 40 && !timer.hasExpired(20000))
            QThread::msleep(10);
        return sim.appliedFaults();
    };

    const QList<Fault> first = soak(1234);
    QCOMPARE(first.size(), 40);
    QCOMPARE(soak(1234), first);
    // Counts the replies left alone. At rate 0.5 about 20 of 40 are expected; the wide limits only
    // rule out a rate that is ignored, and the fixed seed keeps the result stable.
    const auto plain = std::count(first.begin(), first.end(), Fault());
    QVERIFY(plain > 5 && plain < 35);
}

QTEST_MAIN(tst_Simulator)
#include "tst_simulator.moc"
