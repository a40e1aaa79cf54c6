/*
 * Clicks the request button and compares what follows: the log lines, the serial number field, the
 * frames the simulated luminaire received and the address it ends at. Tests build their own
 * harness, so nothing carries over between them, and queue faults on the device before the click.
 * The device takes one queued fault for each request frame, whichever address the frame names. The
 * cases pin one search order: three tries at address 0, then up to three at the work address if
 * nobody answered, then a reset if the luminaire was found there.
 */
#include "loglines.h"
#include "metatypes.h"
#include "serial.h"
#include "windowharness.h"

#include <QElapsedTimer>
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
    void luminaireLeftAtWorkAddress_data();
    void luminaireLeftAtWorkAddress();
    void nothingAtEitherAddress_data();
    void nothingAtEitherAddress();
};

static const LogLine noAnswerAtAll =
    line(Kind::Error, Expected::serialNotRead + Expected::noAnswer);

// A failed QVERIFY here leaves only this helper: the test is marked failed, but the caller runs
// on.
static void checkAfterOperation(WindowHarness &h)
{
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

void tst_Request::readsSerialNumber()
{
    WindowHarness h;
    h.device.modifyLuminaire(
        [](Luminaire &l) { l.setSerialNumber(QByteArray::fromHex("0123456789abcdef")); });
    QVERIFY(!h.fieldEditable());

    h.click(Widget::request);

    QCOMPARE(h.field(), shownSerial);
    QVERIFY(h.fieldEditable());
    QCOMPARE(h.newLines(), (Lines{requestTitle, serialNumberShown}));
    QCOMPARE(h.enabledAtNewLines(), (QList<bool>{false, false}));
    QCOMPARE(h.device.receivedFrames().size(), 1);
    checkAfterOperation(h);
}

void tst_Request::noPortSelected()
{
    WindowHarness h;
    h.selectPort(QString());
    // A number already in the field lets the check below show that the request empties it.
    h.setField(shownSerial);

    h.click(Widget::request);

    QCOMPARE(h.field(), QString());
    QCOMPARE(h.newLines(), (Lines{requestTitle, line(Kind::Error, Expected::noPortSelected)}));
    QVERIFY(h.controlsEnabled());
}

void tst_Request::portCannotBeOpened_data()
{
    QTest::addColumn<QString>("typed");
    // An empty name marks this case, because the simulated port's name is known only once the
    // harness exists.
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
    // Declared at function scope so that it still holds the port during the click; inside the
    // branch below it would be gone by then.
    Serial other;
    QString name = h.device.portName();
    if (typed.isEmpty())
        QVERIFY(other.openComPort(name, 9600));
    else
        h.selectPort(name = typed);

    h.click(Widget::request);

    QCOMPARE(h.newLines(),
             (Lines{requestTitle, line(Kind::Error, Expected::cannotOpen.arg(name))}));
    QVERIFY(h.device.receivedBytes().isEmpty());
    QVERIFY(h.controlsEnabled());
}

void tst_Request::checksumErrorsGiveNoAnswer()
{
    WindowHarness h;
    h.device.enqueue({Fault::corruptCrc(), Fault::corruptCrc(), Fault::corruptCrc()});

    h.click(Widget::request);

    QCOMPARE(h.field(), Expected::noAnswerField);
    QVERIFY(!h.fieldEditable());
    QCOMPARE(h.newLines(),
             (Lines{requestTitle, line(Kind::Error, Expected::serialNotRead + Expected::checksum),
                    wiringHint}));
    // Damaged replies still show that something answers at address 0, so the search ends there; a
    // fourth frame would mean the work address was asked too.
    QCOMPARE(h.device.receivedFrames().size(), 3);
    checkAfterOperation(h);
}

void tst_Request::failureAfterSuccessKeepsFieldEditable()
{
    WindowHarness h;
    h.click(Widget::request);
    // Reading the lines also consumes them, so the comparison below sees the second request alone.
    h.newLines();
    h.device.enqueue({Fault::silence(), Fault::silence(), Fault::silence()});

    h.click(Widget::request);

    QCOMPARE(h.field(), Expected::noAnswerField);
    // Without the first success the field would be locked here, as it is after the checksum
    // errors.
    QVERIFY(h.fieldEditable());
    QCOMPARE(h.newLines(), (Lines{requestTitle, noAnswerAtAll, wiringHint}));
    checkAfterOperation(h);
}

static const LogLine foundAtWorkAddress = line(Kind::Info, Expected::foundAtWorkAddress);

// Which address each request went to, and with which command.
static QList<QPair<int, int>> requestsSent(const SimDevice &device)
{
    QList<QPair<int, int>> sent;
    const QList<RequestFrame> frames = device.receivedFrames();
    for (const RequestFrame &frame : frames)
        sent.append({frame.address, frame.command});
    return sent;
}

void tst_Request::luminaireLeftAtWorkAddress_data()
{
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("addressAfter");

    const Fault ok;
    QTest::newRow("put back") << QList<Fault>{}
                              << Lines{requestTitle, foundAtWorkAddress, reset, serialNumberShown}
                              << 0;
    // The first three entries go to the unheard tries at address 0, the fourth to the answered one
    // at address 1, and the silences to three tries of the reset. Silence also means the command
    // is not carried out, so the luminaire stays at 1.
    QTest::newRow("found, but the reset goes unanswered")
        << QList<Fault>{ok, ok, ok, ok, Fault::silence(), Fault::silence(), Fault::silence()}
        << Lines{requestTitle, foundAtWorkAddress,
                 line(Kind::Warning, Expected::resetFailed + Expected::noAnswer), serialNumberShown}
        << 1;
}

// As after an operation whose reset never got through, or a tool closed in the middle of one.
void tst_Request::luminaireLeftAtWorkAddress()
{
    QFETCH(QList<Fault>, faults);
    QFETCH(Lines, lines);
    QFETCH(int, addressAfter);
    WindowHarness h;
    h.device.modifyLuminaire([](Luminaire &l) { l.setAddress(Serial::WorkAddress); });
    h.device.enqueue(faults);

    QElapsedTimer timer;
    timer.start();
    h.click(Widget::request);
    qInfo("found at the work address: %lld ms", timer.elapsed());

    QCOMPARE(h.newLines(), lines);
    QCOMPARE(h.enabledAtNewLines(), (QList<bool>{false, false, false, false}));
    QCOMPARE(h.field(), shownSerial);
    QVERIFY(h.fieldEditable());
    const QList<QPair<int, int>> sent = requestsSent(h.device);
    QCOMPARE(sent.mid(0, 4), (QList<QPair<int, int>>{{0, 0x33}, {0, 0x33}, {0, 0x33}, {1, 0x33}}));
    // The loop below would pass over an empty list without checking anything.
    QVERIFY(!sent.mid(4).isEmpty());
    // The reset goes to address 0 although the luminaire is at 1. The number of tries is left open
    // because it differs between the cases.
    for (const auto &request : sent.mid(4))
        QCOMPARE(request, (QPair<int, int>{0, 0xAD}));
    QCOMPARE(h.device.luminaire().address(), quint8(addressAfter));
    checkAfterOperation(h);
    if (addressAfter != Serial::DefaultAddress)
        return;

    // A normal operation must now reach the luminaire, with no trace of the earlier search in its
    // lines.
    h.click(Widget::alarm);
    QCOMPARE(h.newLines(), (Lines{alarmTitle, contact, alarmSet, reset}));
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
    QCOMPARE(h.device.luminaire().lightMode(), quint8(Serial::LightAlarm));
}

void tst_Request::nothingAtEitherAddress_data()
{
    QTest::addColumn<quint8>("address");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("askedAtWorkAddress");

    const Fault ok;
    QTest::newRow("luminaire at another address") << quint8(5) << QList<Fault>{} << 3;
    // The checksum failure is not reported here: the operator reads the no-answer line earned at
    // address 0, not the reason met at the second address.
    QTest::newRow("unreadable answer at the work address")
        << quint8(Serial::WorkAddress)
        << QList<Fault>{ok, ok, ok, Fault::corruptCrc(), Fault::corruptCrc(), Fault::corruptCrc()}
        << 3;
    // A well-formed frame ends the exchange; its size is judged only then.
    QTest::newRow("seven-byte serial number at the work address")
        << quint8(Serial::WorkAddress) << QList<Fault>{ok, ok, ok, Fault::shortPayload(7)} << 1;
}

// One more exchange is spent, and the operator reads the same lines as before.
void tst_Request::nothingAtEitherAddress()
{
    QFETCH(quint8, address);
    QFETCH(QList<Fault>, faults);
    QFETCH(int, askedAtWorkAddress);
    WindowHarness h;
    h.device.modifyLuminaire([&](Luminaire &l) { l.setAddress(address); });
    h.device.enqueue(faults);

    QElapsedTimer timer;
    timer.start();
    h.click(Widget::request);
    qInfo("no answer at either address: %lld ms", timer.elapsed());

    QCOMPARE(h.newLines(), (Lines{requestTitle, noAnswerAtAll, wiringHint}));
    QCOMPARE(h.field(), Expected::noAnswerField);
    QVERIFY(!h.fieldEditable());
    // Parentheses give three copies of the pair; with one request at the work address the list is
    // 3 + 1 = 4 long. A reset would show up as an extra entry.
    QList<QPair<int, int>> expected(3, {Serial::DefaultAddress, 0x33});
    expected += QList<QPair<int, int>>(askedAtWorkAddress, {Serial::WorkAddress, 0x33});
    QCOMPARE(requestsSent(h.device), expected);
    QCOMPARE(h.device.luminaire().address(), address);
    checkAfterOperation(h);
}

QTEST_MAIN(tst_Request)
#include "tst_request.moc"
