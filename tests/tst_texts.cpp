/*
 * Checks the text conversions behind the operator's screens, in both directions: raw bytes to
 * shown text, and typed text back to bytes or numbers. Qt Test runs a slot ending in _data before
 * its namesake, which is then called once per row with the columns fetched by name. The tables
 * hold the edge cases and the test bodies stay short, so a new case is usually just a new row.
 * Rows share no state, and where input can be refused, an empty expected value stands for refusal.
 */
#include "firmwareversion.h"
#include "hex.h"
#include "mainwindow.h"
#include "operations.h"
#include "operatortexts.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"
#include "workplace.h"

#include <QtTest>

// What the operator reads and types: serial numbers, temperatures and firmware versions.
class tst_Texts : public QObject
{
    Q_OBJECT

private slots:
    void serialNumberShown();
    void serialNumberTyped_data();
    void serialNumberTyped();
    void temperature_data();
    void temperature();
    void firmwareVersion_data();
    void firmwareVersion();
    void firmwareNumbers_data();
    void firmwareNumbers();
};

void tst_Texts::serialNumberShown()
{
    QCOMPARE(SerialNumber::shown(hex("0123456789ABCDEF")), QStringLiteral("0123 4567 89AB CDEF"));
    QCOMPARE(SerialNumber::shown(hex("00000000000000FF")), QStringLiteral("0000 0000 0000 00FF"));
}

void tst_Texts::serialNumberTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("serial");

    const QByteArray refused;
    const QByteArray expected = hex("0123456789ABCDEF");
    QTest::newRow("as shown") << "0123 4567 89AB CDEF" << expected;
    QTest::newRow("lower case") << "0123 4567 89ab cdef" << expected;
    QTest::newRow("no spaces") << "0123456789abcdef" << expected;
    // Spaces are dropped wherever they stand, so grouping doesn't matter, but the tab, newline and
    // no-break space rows below show that other white space is refused.
    QTest::newRow("stray spaces") << "  01 23456789ABCDE F " << expected;
    QTest::newRow("no answer") << Expected::noAnswerField << refused;
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("15 digits") << "0123456789ABCDE" << refused;
    QTest::newRow("17 digits") << "0123456789ABCDEF0" << refused;
    QTest::newRow("dashes") << "0123-4567-89AB-CDEF" << refused;
    QTest::newRow("tab") << "0123\t4567 89AB CDEF" << refused;
    QTest::newRow("trailing newline") << "0123456789ABCDEF\n" << refused;
    QTest::newRow("no-break space") << "0123\u00a04567 89AB CDEF" << refused;
    // Unicode counts this character as a digit, so a parser that asks only for a digit would let
    // it through.
    QTest::newRow("full-width digit") << "０123456789ABCDEF" << refused;
    // Prefix and digits make exactly 16 characters here, so a length check alone would not refuse
    // it.
    QTest::newRow("0x prefix") << "0x0123456789ABCD" << refused;
}

void tst_Texts::serialNumberTyped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, serial);

    // The marker shows that a refused text leaves the caller's array as it was, neither cleared
    // nor half filled.
    QByteArray parsed("untouched");
    QCOMPARE(SerialNumber::fromText(text, parsed), !serial.isEmpty());
    QCOMPARE(parsed, serial.isEmpty() ? QByteArray("untouched") : serial);
}

void tst_Texts::temperature_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("shown");

    // The payload is a signed 16-bit count of sixteenths of a degree, low byte first: 90 01 is
    // 0x0190, 400 / 16 = 25.0.
    QTest::newRow("90 01") << hex("9001") << "25.0";
    QTest::newRow("F0 FF") << hex("F0FF") << "-1.0";
    QTest::newRow("F8 FF") << hex("F8FF") << "-0.5";
    // 4 / 16 is 0.25, a tie at one decimal: it rounds away from zero, as does -0.25 in the next
    // row, where rounding to even would give 0.2.
    QTest::newRow("04 00") << hex("0400") << "0.3";
    QTest::newRow("FC FF") << hex("FCFF") << "-0.3";
    QTest::newRow("01 00") << hex("0100") << "0.1";
    QTest::newRow("FF FF") << hex("FFFF") << "-0.1";
    QTest::newRow("00 00") << hex("0000") << "0.0";
    QTest::newRow("0C 00") << hex("0C00") << "0.8";
    QTest::newRow("F4 FF") << hex("F4FF") << "-0.8";
    QTest::newRow("02 00") << hex("0200") << "0.1";
    QTest::newRow("FF 7F") << hex("FF7F") << "2047.9";
    QTest::newRow("00 80") << hex("0080") << "-2048.0";
    // Bytes after the second are ignored: 0x0191 is 401, and 401 / 16 = 25.0625.
    QTest::newRow("91 01 EE") << hex("9101EE") << "25.1";
}

void tst_Texts::temperature()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, shown);
    QCOMPARE(Texts::temperature(Operations::temperatureCelsius(payload)), shown);
}

void tst_Texts::firmwareVersion_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("shown");

    // The length is given because a QByteArray built from the bare literal would stop at the first
    // zero byte and lose the padding under test.
    QTest::newRow("1.04\\0\\0") << QByteArray("1.04\0\0", 6) << "1.04";
    QTest::newRow("all zeros") << hex("000000") << Expected::noData;
    QTest::newRow("one zero") << hex("00") << Expected::noData;
    QTest::newRow("02 00 05") << hex("020005") << "2.0.5";
    QTest::newRow("01 02 0A") << hex("01020A") << "1.2.10";
    // 0x31 is also the character 1, but the zero inside the payload is not padding, so every byte
    // is read as a number.
    QTest::newRow("31 00 05") << hex("310005") << "49.0.5";
    QTest::newRow("FF 01") << hex("FF01") << "255.1";
    QTest::newRow("20 20") << hex("2020") << "";
    QTest::newRow(" v2.1 ") << QByteArray(" v2.1 ") << "v2.1";
    QTest::newRow("7E") << hex("7E") << "~";
    // 7E is the last printable ASCII character and is shown as text; 7F is a control character and
    // falls back to its number.
    QTest::newRow("7F") << hex("7F") << "127";
    QTest::newRow("<b>") << QByteArray("<b>") << "<b>";
}

void tst_Texts::firmwareVersion()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, shown);
    QCOMPARE(Operations::firmwareVersionText(payload), shown);
}

void tst_Texts::firmwareNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");
    const QList<int> refused;
    const QString sixteen = QStringList(16, QStringLiteral("1")).join(u'.');

    QTest::newRow("1.04") << "1.04" << QList<int>{1, 4};
    QTest::newRow("spaces around") << " 2.1 " << QList<int>{2, 1};
    QTest::newRow("one number") << "7" << QList<int>{7};
    QTest::newRow("nine digits") << "999999999" << QList<int>{999999999};
    QTest::newRow("sixteen numbers") << sixteen << QList<int>(16, 1);
    QTest::newRow("seventeen numbers") << sixteen + QStringLiteral(".1") << refused;
    // The limit is on digits, not value: 1234567890 would fit an int, yet ten digits are refused.
    QTest::newRow("ten digits") << "1234567890" << refused;
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("two dots") << "1..2" << refused;
    QTest::newRow("trailing dot") << "1.2." << refused;
    QTest::newRow("sign") << "+1.2" << refused;
    QTest::newRow("letter") << "v1.2" << refused;
    QTest::newRow("space inside") << "1. 2" << refused;
    QTest::newRow("arabic-indic digits") << "\u0661.\u0662" << refused;
}

// A version read or typed is numbers only as far as each one fits an int.
void tst_Texts::firmwareNumbers()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    const std::optional<QList<int>> read = FirmwareVersion::numbers(text);
    QCOMPARE(read.has_value(), !numbers.isEmpty());
    if (read)
        QCOMPARE(*read, numbers);
}

// The test class is declared in this source file, so its moc output is included below; without it
// the slots could not be found or linked.
QTEST_MAIN(tst_Texts)
#include "tst_texts.moc"
