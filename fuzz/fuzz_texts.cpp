/*
 * Checks the program's text conversions against simple versions written out here, using the same
 * input bytes for each. Typed serial numbers must be accepted or refused as expected, binary ones
 * must survive being shown and read back, and firmware versions must match the expected text.
 * Temperatures are checked by their shape and rounding error instead of an exact string. The entry
 * point makes sure of the 8 and 2 bytes that the serial-number and temperature checks rely on.
 */
#include "operations.h"
#include "serialnumber.h"
#include "texts.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Input: any bytes, read as the typed serial-number field (UTF-8 and UTF-16), as a serial
// number, as a firmware-version payload and as a temperature payload.

namespace {

void require(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", property);
        std::abort();
    }
}

// Takes ASCII digits and letters only; a full-width digit, which Unicode also counts as a digit,
// gives -1.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A space goes before every second byte except the first, so 01 23 45 67 becomes "0123 4567".
QString grouped(const QByteArray &serial)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    for (qsizetype i = 0; i < serial.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(digits[quint8(serial.at(i)) >> 4]);
        text += QLatin1Char(digits[quint8(serial.at(i)) & 0x0F]);
    }
    return text;
}

void checkTypedSerialNumber(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c.unicode() != u' ')
            digits += c;
    }
    // The length is checked before any pair is read, so i + 1 stays in range. The loop stops at
    // the first bad pair, and expected is then left unused.
    bool valid = digits.size() == 16;
    QByteArray expected;
    for (qsizetype i = 0; valid && i < digits.size(); i += 2) {
        const int high = hexDigit(digits.at(i));
        const int low = hexDigit(digits.at(i + 1));
        valid = high >= 0 && low >= 0;
        expected.append(char(high * 16 + low));
    }

    // A marker value shows that a refused text leaves the output argument as it was.
    QByteArray serial("untouched");
    const bool accepted = SerialNumber::fromText(text, serial);
    require(accepted == valid, "accepted iff 16 hex digits once spaces are gone");
    require(serial == (valid ? expected : QByteArray("untouched")), "parsed bytes");
    if (valid)
        require(SerialNumber::shown(serial) == grouped(serial), "shown as typed back");
}

void checkSerialNumberRoundTrip(const QByteArray &serial)
{
    const QString text = SerialNumber::shown(serial);
    require(text == grouped(serial), "four groups of four upper-case digits");
    QByteArray parsed;
    require(SerialNumber::fromText(text, parsed) && parsed == serial,
            "the shown number reads back");
}

void checkFirmwareVersion(const QByteArray &payload)
{
    // Only zeros at the end are padding. One in the middle stays and makes the payload
    // unprintable, so 01 00 02 00 is expected as "1.0.2".
    qsizetype end = payload.size();
    while (end > 0 && payload.at(end - 1) == '\0')
        --end;
    const QByteArray bytes = payload.left(end);

    QString expected;
    bool printable = true;
    for (char c : bytes)
        printable = printable && quint8(c) >= 0x20 && quint8(c) <= 0x7E;
    if (bytes.isEmpty()) {
        expected = QStringLiteral("нет данных");
    } else if (printable) {
        // Spaces are trimmed after the test for no data, so a payload of spaces alone is expected
        // as an empty text, not as "нет данных".
        qsizetype first = 0;
        qsizetype last = bytes.size();
        while (first < last && bytes.at(first) == ' ')
            ++first;
        while (last > first && bytes.at(last - 1) == ' ')
            --last;
        expected = QString::fromLatin1(bytes.mid(first, last - first));
    } else {
        QStringList numbers;
        for (char c : bytes)
            numbers += QString::number(quint8(c));
        expected = numbers.join(QLatin1Char('.'));
    }
    require(Operations::firmwareVersionText(payload) == expected, "firmware version text");
}

void checkTemperature(const QByteArray &payload)
{
    // Low byte first, in two's complement sixteenths of a degree: 91 01 is 401, or 25.0625
    // degrees, and FF FF is -1.
    const int word = quint8(payload.at(0)) | quint8(payload.at(1)) << 8;
    const int sixteenths = word >= 0x8000 ? word - 0x10000 : word;
    const QString text = Texts::temperature(Operations::temperatureCelsius(payload));

    // \z allows no trailing newline, which $ would, and the first group refuses leading zeros such
    // as "05.0".
    static const QRegularExpression shape(QStringLiteral("\\A-?(0|[1-9][0-9]*)\\.[0-9]\\z"));
    require(shape.match(text).hasMatch(), "degrees with one decimal");
    require(text != QStringLiteral("-0.0"), "no negative zero");
    bool ok = false;
    const double shown = text.toDouble(&ok);
    require(ok, "reads back as a number");
    const long tenths = std::lround(shown * 10);
    // Both sides are in 1/160 of a degree, so 8 is 0.05 and the comparison stays in whole numbers.
    // For 401 sixteenths shown as "25.1", 4016 - 4010 = 6 passes.
    require(std::labs(tenths * 16 - long(sixteenths) * 10) <= 8, "within 0.05 degrees");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    checkTypedSerialNumber(QString::fromUtf8(bytes));
    // An odd last byte is left out: 5 bytes make 2 UTF-16 units. The data is not checked for
    // pairing, so lone surrogates get tested too.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size / 2 * 2);
    checkTypedSerialNumber(utf16);

    if (size >= 8)
        checkSerialNumberRoundTrip(bytes.left(8));
    checkFirmwareVersion(bytes);
    if (size >= 2)
        checkTemperature(bytes);
    return 0;
}
