#include "linetexts.h"
#include "serial.h"

#include <QtTest>

using Acceptance = Serial::Acceptance;

static QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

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
    void texts_data();
    void texts();
};

void tst_Frame::crc16_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("crc");

    QTest::newRow("empty") << QByteArray() << 0 << 0xFFFF;
    QTest::newRow("negative length") << QByteArray("12") << -1 << 0xFFFF;
    QTest::newRow("check value") << QByteArray("123456789") << 9 << 0x4B37;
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

    QTest::newRow("3A 00 0A 33 00 01 23 45 67 89 AB CD EF 2D CA")
        << 0x33 << complete << int(Serial::Ok) << 0 << hex("0123456789ABCDEF");
    QTest::newRow("3A 01 02 66 00 77 99") << 0x66 << complete << int(Serial::Ok) << 0 << none;
    QTest::newRow("3A 01 04 67 00 90 01 C3 A6 EE EE")
        << 0x67 << complete << int(Serial::Ok) << 0 << hex("9001");
    QTest::newRow("3A 07 03 65 00 1E 20 D2")
        << 0x65 << complete << int(Serial::Ok) << 0 << hex("1E");
    QTest::newRow("00 FF 0D 3A 01 02 66 00 77 99")
        << 0x66 << complete << int(Serial::Ok) << 0 << none;
    QTest::newRow("3A 01 3B 6E 00 41x57 EC 5A")
        << 0x6E << complete << int(Serial::Ok) << 0 << QByteArray(57, 'A');

    QTest::newRow("3A 01 02 6E 03 30 58")
        << 0x6E << complete << int(Serial::DeviceError) << 3 << none;
    QTest::newRow("3A 01 02 66 00 99 77")
        << 0x66 << complete << int(Serial::ChecksumError) << 0 << none;
    QTest::newRow("3A 01 02 65 03 37 68")
        << 0x6E << complete << int(Serial::BadResponse) << 0 << none;
    QTest::newRow("3A 01 3C") << 0x6E << complete << int(Serial::BadResponse) << 0 << none;
    QTest::newRow("3A 01 FF") << 0x6E << complete << int(Serial::BadResponse) << 0 << none;
    QTest::newRow("3A 01 01 33 00 00") << 0x33 << complete << int(Serial::BadResponse) << 0 << none;
    QTest::newRow("3A 01 00 00 00") << 0x33 << complete << int(Serial::BadResponse) << 0 << none;
    QTest::newRow("3A 3A 01 02 66 00 77 99")
        << 0x66 << complete << int(Serial::BadResponse) << 0 << none;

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
    if (!complete)
        QVERIFY(buffer.isEmpty() || buffer.startsWith(':'));
}

void tst_Frame::acceptResponseByteByByte()
{
    const QByteArray frame = hex("FF 3A 00 0A 33 00 01 23 45 67 89 AB CD EF 2D CA");
    QByteArray buffer;
    Serial::Result result;
    for (qsizetype i = 0; i < frame.size() - 1; ++i) {
        buffer.append(frame.at(i));
        QCOMPARE(Serial::acceptResponse(buffer, 0x33, result), Acceptance::NeedMore);
    }
    buffer.append(frame.back());
    QCOMPARE(Serial::acceptResponse(buffer, 0x33, result), Acceptance::Complete);
    QCOMPARE(result.code, Serial::Ok);
    QCOMPARE(result.payload, hex("0123456789ABCDEF"));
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

    QTest::newRow("Ok") << code(Serial::Ok) << "успешно";
    QTest::newRow("PortNotOpen") << code(Serial::PortNotOpen) << "порт не открыт";
    QTest::newRow("WriteFailed") << code(Serial::WriteFailed)
                                 << "не удалось передать данные в порт";
    QTest::newRow("NoResponse") << code(Serial::NoResponse) << "устройство не отвечает";
    QTest::newRow("BadResponse") << code(Serial::BadResponse) << "получен некорректный ответ";
    QTest::newRow("ChecksumError")
        << code(Serial::ChecksumError) << "ошибка контрольной суммы (помехи на линии)";
    QTest::newRow("status 3") << device(3)
                              << "устройство сообщило об ошибке: команда не поддерживается";
    QTest::newRow("status 0") << Serial::deviceErrorText(0) << "неизвестная ошибка (код 0)";
    QTest::newRow("status 16") << Serial::deviceErrorText(16) << "неизвестная ошибка (код 16)";
    QTest::newRow("status 255") << Serial::deviceErrorText(255) << "неизвестная ошибка (код 255)";

    for (int s = 1; s <= 15; ++s)
        QTest::addRow("status %d", s)
            << Serial::deviceErrorText(uchar(s)) << LineTexts::statusText(s);

    QTest::newRow("light 0") << Serial::lightStateText(0) << "Выкл";
    QTest::newRow("light 30") << Serial::lightStateText(30) << "Дежурный (30%)";
    QTest::newRow("light 100") << Serial::lightStateText(100) << "Тревога (100%)";
    QTest::newRow("light 50") << Serial::lightStateText(50) << "неизвестный (50)";
}

void tst_Frame::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

QTEST_MAIN(tst_Frame)
#include "tst_frame.moc"
