#include "loglines.h"
#include "serial.h"
#include "windowharness.h"

#include <QtTest>

// The "Запрос" button on the real window against the simulated luminaire.
class tst_Request : public QObject
{
    Q_OBJECT

private slots:
    void readsSerialNumber();
    void noPortSelected();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void checksumErrorsGiveNoAnswer();
    void failureAfterSuccessKeepsFieldEditable();
};

static void checkAfterOperation(WindowHarness &h)
{
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

void tst_Request::readsSerialNumber()
{
    WindowHarness h;
    h.device.setSerialNumber(QByteArray::fromHex("0123456789abcdef"));
    QVERIFY(!h.fieldEditable());

    h.click("pushButton_request");

    QCOMPARE(h.field(), QStringLiteral("0123 4567 89AB CDEF"));
    QVERIFY(h.fieldEditable());
    QCOMPARE(h.newLines(),
             (Lines{requestTitle,
                    {Kind::Success, QStringLiteral("Серийный номер: 0123 4567 89AB CDEF"), {}}}));
    QCOMPARE(h.enabledAtNewLines(), (QList<bool>{false, false}));
    QCOMPARE(h.device.receivedFrames().size(), 1);
    checkAfterOperation(h);
}

void tst_Request::noPortSelected()
{
    WindowHarness h;
    h.selectPort(QString());
    h.setField(QStringLiteral("0123 4567 89AB CDEF"));

    h.click("pushButton_request");

    QCOMPARE(h.field(), QString());
    QCOMPARE(h.newLines(),
             (Lines{requestTitle, {Kind::Error, QStringLiteral("COM-порт не выбран"), {}}}));
    QVERIFY(h.controlsEnabled());
}

void tst_Request::portCannotBeOpened_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("held by another program") << QString();
    QTest::newRow("absent path") << "/dev/ttyNOSUCHPORT";
    QTest::newRow("absent name") << "ttyUSB97";
    QTest::newRow("absent Windows name") << "COM97";
}

// The line names the port exactly as it was typed into the box.
void tst_Request::portCannotBeOpened()
{
    QFETCH(QString, typed);
    WindowHarness h;
    Serial other;
    QString name = h.device.portName();
    if (typed.isEmpty())
        QVERIFY(other.openComPort(name, 9600));
    else
        h.selectPort(name = typed);

    h.click("pushButton_request");

    QCOMPARE(
        h.newLines(),
        (Lines{requestTitle,
               {Kind::Error,
                QStringLiteral("Не удалось открыть порт %1 (отключён или занят другой программой)")
                    .arg(name),
                {}}}));
    QVERIFY(h.device.receivedBytes().isEmpty());
    QVERIFY(h.controlsEnabled());
}

void tst_Request::checksumErrorsGiveNoAnswer()
{
    WindowHarness h;
    h.device.enqueue({Fault::corruptCrc(), Fault::corruptCrc(), Fault::corruptCrc()});

    h.click("pushButton_request");

    QCOMPARE(h.field(), QStringLiteral("нет ответа"));
    QVERIFY(!h.fieldEditable());
    QCOMPARE(h.newLines(),
             (Lines{requestTitle,
                    {Kind::Error,
                     QStringLiteral("Не удалось прочитать серийный номер: ошибка контрольной суммы "
                                    "(помехи на линии)"),
                     {}},
                    wiringHint}));
    QCOMPARE(h.device.receivedFrames().size(), 3);
    checkAfterOperation(h);
}

void tst_Request::failureAfterSuccessKeepsFieldEditable()
{
    WindowHarness h;
    h.click("pushButton_request");
    h.newLines();
    h.device.enqueue({Fault::silence(), Fault::silence(), Fault::silence()});

    h.click("pushButton_request");

    QCOMPARE(h.field(), QStringLiteral("нет ответа"));
    QVERIFY(h.fieldEditable());
    QCOMPARE(h.newLines(),
             (Lines{requestTitle,
                    {Kind::Error,
                     QStringLiteral("Не удалось прочитать серийный номер: устройство не отвечает"),
                     {}},
                    wiringHint}));
    checkAfterOperation(h);
}

QTEST_MAIN(tst_Request)
#include "tst_request.moc"
