/*
 * Checks which port gets chosen, first through PortChoice's own functions fed from data tables,
 * then through the combo box of a real MainWindow. The window tests fill the box by building a
 * window, refill it by opening and closing its popup, and then compare its text and index with the
 * items it holds at that moment. Two tests also run operations against a simulated device on a
 * pseudo-terminal, to see which port ends up remembered. The remembered port outlives a window, so
 * tests that need one set it before they build the window.
 */
#include "loglines.h"
#include "mycombobox.h"
#include "portchoice.h"
#include "serial.h"
#include "windowharness.h"

#include <QLineEdit>
#include <QSerialPortInfo>
#include <QSettings>
#include <QtTest>

#include <optional>

// The port box: which port it starts on, what it remembers, and names typed into it.
class tst_PortBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void choose_data();
    void choose();
    void toolTip_data();
    void toolTip();
    void listedPortsCarryToolTips();
    void typedPseudoTerminalRunsOperation();
    void remembersPortThatAnswered_data();
    void remembersPortThatAnswered();
    void restartSkipsUnlistedRememberedPort();
    void restartSelectsRememberedPort();
    void refillKeepsTypedText_data();
    void refillKeepsTypedText();
    void typedListedNameBecomesItsItem();
    void typedPrefixIsNotCompleted();
};

// Finds the box by object name and type. It is a child of the window, so the pointer is good only
// while that window lives.
static MyCombobox *portBox(MainWindow &window)
{
    return window.findChild<MyCombobox *>(QString::fromLatin1(Widget::portBox));
}

// Sends real key events to the line edit, so completion and edit signals act as they would for a
// user. Keys insert at the cursor, so the old text has to be cleared first or the new text would
// join it.
static void type(MyCombobox *box, const QString &text)
{
    box->clearEditText();
    QTest::keyClicks(box->lineEdit(), text);
}

// How the platform names a port the tool opened by path.
static QString shortName(const QString &path)
{
    // The pattern is anchored, so only a leading folder goes: /dev/pts/7 becomes pts/7, while COM3
    // stays as it is. remove() changes its string in place, hence the copy.
    return QString(path).remove(QRegularExpression(QStringLiteral("^/dev/")));
}

// Every window probes the machine's ports by opening them, and so do other test programs running
// at the same time: a port one probe lists, the next may find held. So a box is checked against
// its own list, never against a second probe.
//
// The first USB adapter in the box, else its first port.
static QString preferredOf(const QComboBox *box)
{
    const QStringList names = items(box);
    for (const QString &name : names) {
        if (QSerialPortInfo(name).hasVendorIdentifier())
            return name;
    }
    // value(0) gives an empty string for an empty list, which is also what an empty box shows, so
    // the comparison still holds on a machine without ports.
    return names.value(0);
}

// The port the box should show after probing, given a remembered port it may not have listed.
static QString expectedWith(const QComboBox *box, const QString &remembered)
{
    // contains() matches whole names and respects case, the same way the choice rules are expected
    // to treat a remembered port.
    return items(box).contains(remembered) ? remembered : preferredOf(box);
}

void tst_PortBox::init()
{
    // Qt Test calls this before each test function and again before each data row, so no row
    // starts with settings that another one left behind.
    QSettings().clear();
}

void tst_PortBox::choose_data()
{
    // A listed name ending in * is a USB adapter.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("current");
    // Tells text entered by hand from a selected item. The same unlisted name is kept when typed
    // and dropped when it was only selected.
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("chosen");

    const QStringList laptop{"ttyS0", "ttyUSB0*"};
    QTest::newRow("nothing listed") << QStringList() << ""
                                    << "" << false << "";
    QTest::newRow("built-in only") << QStringList{"ttyS0"} << ""
                                   << "" << false << "ttyS0";
    QTest::newRow("USB over built-in") << laptop << ""
                                       << "" << false << "ttyUSB0";
    QTest::newRow("USB over built-in, Windows") << QStringList{"COM1", "COM3*"} << ""
                                                << "" << false << "COM3";
    // List order decides among USB adapters, not the number in the name: ttyUSB1 comes before
    // ttyUSB0 here and wins.
    QTest::newRow("first of several USB")
        << QStringList{"ttyS0", "ttyUSB1*", "ttyUSB0*", "ttyACM0*"} << ""
        << "" << false << "ttyUSB1";
    QTest::newRow("several built-in") << QStringList{"ttyS0", "ttyS1"} << ""
                                      << "" << false << "ttyS0";
    QTest::newRow("remembered over USB") << laptop << "ttyS0"
                                         << "" << false << "ttyS0";
    QTest::newRow("remembered among USB") << QStringList{"ttyUSB0*", "ttyUSB1*"} << "ttyUSB1"
                                          << "" << false << "ttyUSB1";
    QTest::newRow("remembered absent") << laptop << "ttyUSB7"
                                       << "" << false << "ttyUSB0";
    // Names are compared with case: com1 does not match COM1, so the USB rule picks COM3. A match
    // would have given COM1.
    QTest::newRow("remembered case differs") << QStringList{"COM1", "COM3*"} << "com1"
                                             << "" << false << "COM3";
    QTest::newRow("remembered, nothing listed") << QStringList() << "ttyUSB0"
                                                << "" << false << "";
    QTest::newRow("current kept over remembered")
        << QStringList{"ttyS0", "ttyUSB0*", "ttyUSB1*"} << "ttyUSB0"
        << "ttyUSB1" << false << "ttyUSB1";
    QTest::newRow("built-in current kept") << laptop << ""
                                           << "ttyS0" << false << "ttyS0";
    // The selected ttyUSB5 is gone and was not typed, so the remembered ttyS0 is next in line,
    // ahead of the USB adapter.
    QTest::newRow("vanished, remembered") << laptop << "ttyS0"
                                          << "ttyUSB5" << false << "ttyS0";
    QTest::newRow("vanished, USB") << laptop << ""
                                   << "ttyUSB5" << false << "ttyUSB0";
    QTest::newRow("vanished, nothing left") << QStringList() << ""
                                            << "ttyUSB5" << false << "";
    // Typed text wins over everything, even when it is not listed and the remembered ttyUSB0 is.
    QTest::newRow("typed name") << laptop << "ttyUSB0"
                                << "ttyUSB3" << true << "ttyUSB3";
    QTest::newRow("typed path") << laptop << "ttyUSB0"
                                << "/dev/ttyUSB3" << true << "/dev/ttyUSB3";
    QTest::newRow("typed pseudo-terminal") << laptop << ""
                                           << "/dev/pts/7" << true << "/dev/pts/7";
    QTest::newRow("typed Windows name") << QStringList{"COM1"} << ""
                                        << "COM12" << true << "COM12";
    QTest::newRow("typed, nothing listed") << QStringList() << ""
                                           << "COM12" << true << "COM12";
    QTest::newRow("typed name now listed") << QStringList{"ttyS0", "ttyUSB3*"} << "ttyS0"
                                           << "ttyUSB3" << true << "ttyUSB3";
    // Empty text does not count as a typed choice, so the usual rules apply and the USB adapter is
    // taken.
    QTest::newRow("typed text erased") << laptop << ""
                                       << "" << true << "ttyUSB0";
}

void tst_PortBox::choose()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, remembered);
    QFETCH(QString, current);
    QFETCH(bool, typed);

    QList<PortChoice::Port> ports;
    // Taken by value because the marker is stripped from the name below.
    for (QString name : std::as_const(listed)) {
        PortChoice::Port port;
        // Must come before the next line, which removes the asterisk this test looks for.
        port.usb = name.endsWith(QLatin1Char('*'));
        port.name = name.remove(QLatin1Char('*'));
        ports.append(port);
    }
    // QTEST fetches the expected value from the named column itself, which is why that column has
    // no QFETCH above.
    QTEST(PortChoice::choose(ports, remembered, current, typed), "chosen");
}

void tst_PortBox::toolTip_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("usb");
    // The identifiers travel as plain int so that literals fit the column; the test narrows them
    // to the 16 bits the port structure takes.
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("USB adapter") << "FT232R USB UART"
                                 << "/dev/ttyUSB0" << true << 0x0403 << 0x6001
                                 << "FT232R USB UART\nUSB VID:PID 0403:6001\n/dev/ttyUSB0";
    QTest::newRow("hex letters") << "CP2102 USB to UART Bridge Controller"
                                 << "/dev/ttyUSB1" << true << 0x10c4 << 0xea60
                                 << "CP2102 USB to UART Bridge Controller\nUSB VID:PID "
                                    "10C4:EA60\n/dev/ttyUSB1";
    // An empty description leaves no blank line at the top, and 0x43 is padded to four digits,
    // 0043.
    QTest::newRow("USB without description")
        << ""
        << "/dev/ttyACM0" << true << 0x2341 << 0x43 << "USB VID:PID 2341:0043\n/dev/ttyACM0";
    QTest::newRow("built-in") << ""
                              << "/dev/ttyS0" << false << 0 << 0 << "/dev/ttyS0";
    QTest::newRow("built-in, Windows")
        << "Communications Port"
        << "\\\\.\\COM1" << false << 0 << 0 << "Communications Port\n\\\\.\\COM1";
}

void tst_PortBox::toolTip()
{
    PortChoice::Port port;
    QFETCH(QString, description);
    QFETCH(QString, location);
    QFETCH(bool, usb);
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    port.description = description;
    port.location = location;
    port.usb = usb;
    port.vendorId = quint16(vendorId);
    port.productId = quint16(productId);
    QTEST(port.toolTip(), "toolTip");
}

// Checked against whatever ports this machine has; pseudo-terminals are never listed.
void tst_PortBox::listedPortsCarryToolTips()
{
    MainWindow window;
    MyCombobox *box = portBox(window);
    // On a machine without ports the loop body never runs and the test passes.
    for (int i = 0; i < box->count(); ++i) {
        const QSerialPortInfo info(box->itemText(i));
        const QString tip = box->itemData(i, Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(info.systemLocation()), qPrintable(tip));
        // A port without a description passes too, since every string contains the empty one.
        QVERIFY2(tip.contains(info.description()), qPrintable(tip));
    }
}

void tst_PortBox::typedPseudoTerminalRunsOperation()
{
    WindowHarness h; // types the pseudo-terminal's path
    MyCombobox *box = portBox(h.window);
    QVERIFY(box->isEditable());
    const QString path = h.device.portName();
    QVERIFY(path.startsWith(QLatin1String("/dev/pts/")));

    // Opening the popup refills the list. The typed path must survive that and stay free text,
    // which index -1 shows.
    box->showPopup();
    box->hidePopup();
    QCOMPARE(box->currentText(), path);
    QCOMPARE(box->currentIndex(), -1);

    QVERIFY(h.readSerialNumber());
    h.click(Widget::alarm);
    QCOMPARE(h.newLines(), (Lines{alarmTitle, contact, alarmSet, reset}));
    QCOMPARE(h.device.luminaire().lightMode(), Serial::LightAlarm);
    QCOMPARE(box->currentText(), path);
    // The operation has to let go of the port when it ends, or another program could not open it.
    QVERIFY(h.portIsFree());
}

void tst_PortBox::remembersPortThatAnswered_data()
{
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<bool>("remembered");

    QTest::newRow("answer") << QList<Fault>() << true;
    // An error status still arrives in a valid frame, so it counts as an answer.
    QTest::newRow("device error") << QList<Fault>{Fault::status(8)} << true;
    // A command is tried three times: silence and a bad checksum use up two attempts, and the
    // third is answered.
    QTest::newRow("answer on the last attempt")
        << QList<Fault>{Fault::silence(), Fault::corruptCrc()} << true;
    QTest::newRow("silence") << QList<Fault>{Fault::silence(), Fault::silence(), Fault::silence()}
                             << false;
    QTest::newRow("checksum errors")
        << QList<Fault>{Fault::corruptCrc(), Fault::corruptCrc(), Fault::corruptCrc()} << false;
    QTest::newRow("wrong echo") << QList<Fault>{Fault::wrongEcho(), Fault::wrongEcho(),
                                                Fault::wrongEcho()}
                                << false;
}

// Only a valid frame shows that a luminaire is on that port; noise can come from anywhere.
void tst_PortBox::remembersPortThatAnswered()
{
    QFETCH(QList<Fault>, faults);
    QFETCH(bool, remembered);
    // Remembering another port first tells "left alone" from "cleared": after a failure the name
    // must still be ttyUSB0, not empty.
    PortChoice::remember(QStringLiteral("ttyUSB0"));
    WindowHarness h;
    h.device.enqueue(faults);

    h.click(Widget::request);

    QCOMPARE(PortChoice::remembered(),
             remembered ? shortName(h.device.portName()) : QStringLiteral("ttyUSB0"));
}

// A remembered pseudo-terminal is never listed, so a new window starts on the port the rules
// prefer, whatever it was: the list never holds a port that is not there.
void tst_PortBox::restartSkipsUnlistedRememberedPort()
{
    // Held in an optional so that reset() can destroy the first window and its device before the
    // second window is built.
    std::optional<WindowHarness> h(std::in_place);
    QVERIFY(h->readSerialNumber());
    const QString pty = shortName(h->device.portName());
    QCOMPARE(PortChoice::remembered(), pty);
    h.reset();

    MainWindow window;
    QVERIFY(!items(portBox(window)).contains(pty));
    QCOMPARE(portBox(window)->currentText(), preferredOf(portBox(window)));
}

void tst_PortBox::restartSelectsRememberedPort()
{
    const QStringList listed = Serial::findComPorts();
    if (listed.isEmpty())
        QSKIP("this machine lists no serial port");
    // The last port differs from the default where it can: with ttyS0 and ttyS1 listed, the rules
    // alone would pick ttyS0.
    const QString remembered = listed.last();
    PortChoice::remember(remembered);
    {
        // This window is opened and closed without running an operation, which must not change
        // what is remembered; the second window checks that.
        MainWindow first;
        QCOMPARE(portBox(first)->currentText(), expectedWith(portBox(first), remembered));
    }
    MainWindow second;
    MyCombobox *box = portBox(second);
    QCOMPARE(box->currentText(), expectedWith(box, remembered));

    // A selection that vanished from the list falls back to the remembered port.
    box->addItem(QStringLiteral("unplugged"));
    // Selects the item just added. It was chosen by index and not typed, so the refill has no
    // reason to keep it.
    box->setCurrentIndex(box->count() - 1);
    box->showPopup();
    box->hidePopup();
    QCOMPARE(box->currentText(), expectedWith(box, remembered));
}

void tst_PortBox::refillKeepsTypedText_data()
{
    // The test requires the text to stay out of the items, so these have to be names the machine
    // does not list.
    QTest::addColumn<QString>("text");
    QTest::newRow("name") << "ttyUSB3";
    QTest::newRow("path") << "/dev/ttyUSB3";
    QTest::newRow("Windows name") << "COM12";
    QTest::newRow("pseudo-terminal") << "/dev/pts/41";
}

void tst_PortBox::refillKeepsTypedText()
{
    QFETCH(QString, text);
    MainWindow window;
    window.show();
    MyCombobox *box = portBox(window);
    type(box, text);
    QCOMPARE(box->currentText(), text);

    // The second round shows that the first refill did not make the box forget that its text was
    // typed.
    for (int refill = 0; refill < 2; ++refill) {
        box->showPopup();
        box->hidePopup();
        QCOMPARE(box->currentText(), text);
        QCOMPARE(box->currentIndex(), -1);
        QVERIFY(!items(box).contains(text));
    }
}

void tst_PortBox::typedListedNameBecomesItsItem()
{
    const QStringList listed = Serial::findComPorts();
    if (listed.isEmpty())
        QSKIP("this machine lists no serial port");
    MainWindow window;
    window.show();
    MyCombobox *box = portBox(window);
    // Starts with no item selected, so the index checked at the end can only come from the typed
    // name.
    box->setCurrentIndex(-1);
    type(box, listed.last());

    box->showPopup();
    box->hidePopup();
    QCOMPARE(box->currentText(), listed.last());
    QCOMPARE(box->currentIndex(), int(items(box).indexOf(listed.last())));
}

// COM1 typed while COM10 is listed must open COM1.
void tst_PortBox::typedPrefixIsNotCompleted()
{
    MainWindow window;
    window.show();
    window.activateWindow();
    // A line edit completes inline only while it has the focus, and focus needs an active window.
    // Without this wait the test could pass with completion never tried.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    MyCombobox *box = portBox(window);
    box->setFocus();
    // Gives completion something to offer: typing COM1 would turn into COM10 if the box completed
    // inline.
    box->addItem(QStringLiteral("COM10"));
    type(box, QStringLiteral("COM1"));
    QCOMPARE(box->currentText(), QStringLiteral("COM1"));

    box->showPopup();
    box->hidePopup();
    QCOMPARE(box->currentText(), QStringLiteral("COM1"));
}

// The class is declared in a .cpp file, so the moc output has to be included after it for the
// Q_OBJECT code to be built.
QTEST_MAIN(tst_PortBox)
#include "tst_portbox.moc"
