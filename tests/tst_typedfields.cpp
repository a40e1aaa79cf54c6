#include "luminaireregister.h"
#include "operatortexts.h"
#include "programrun.h"
#include "serialnumber.h"
#include "windowharness.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

const QByteArray otherSerialNumber = QByteArray::fromHex("0BADC0FFEE000042");

enum Way { Enter, Tab, ClickOperation, OperationKey, NextRead, Closing, TypedSerialNumber };

} // namespace

// Nothing typed is lost: a place typed for a luminaire is saved to it however the technician
// moves on, and never to another luminaire. Read back with the test's own connection.
class tst_TypedFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }
    void init();
    void movingOn_data();
    void movingOn();
    void refused();
    void closingWhileRefused();
    void quitBySignal();
    void statusFollowsTheField();
    void dayAtTheKeyboard();

private:
    QString place(const QByteArray &serialNumber) const;
    QLineEdit *field(WindowHarness &h, const char *name) const
    {
        return h.window.findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    void start(WindowHarness &h);
    bool refuseEdits(bool refuse);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void tst_TypedFields::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("register.sqlite"));
}

QString tst_TypedFields::place(const QByteArray &serialNumber) const
{
    LuminaireRegister own;
    if (!own.open(m_path))
        return QStringLiteral("not opened");
    const auto known = own.luminaire(serialNumber);
    return known ? known->place : QString();
}

// The register refuses every edit of a place or note, as a full disk or a locked file would.
bool tst_TypedFields::refuseEdits(bool refuse)
{
    LuminaireRegister own;
    if (!own.open(m_path))
        return false;
    QSqlQuery query(own.database());
    return query.exec(refuse ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON edits BEGIN "
                                              "SELECT RAISE(ABORT, 'refused by the test'); END")
                             : QStringLiteral("DROP TRIGGER refuse"));
}

void tst_TypedFields::start(WindowHarness &h)
{
    h.window.useRegister(m_path);
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    QVERIFY(h.readSerialNumber());
    // The round goes on at the keyboard: the place is typed next.
    QTRY_VERIFY(field(h, Widget::place)->hasFocus());
}

void tst_TypedFields::movingOn_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Enter") << int(Enter);
    QTest::newRow("Tab") << int(Tab);
    QTest::newRow("a click on an operation") << int(ClickOperation);
    QTest::newRow("an operation's key") << int(OperationKey);
    QTest::newRow("the next read") << int(NextRead);
    QTest::newRow("closing the window") << int(Closing);
    QTest::newRow("another serial number typed") << int(TypedSerialNumber);
}

void tst_TypedFields::movingOn()
{
    QFETCH(int, way);

    WindowHarness h;
    start(h);
    const QByteArray first = h.device.luminaire().serialNumber();
    QLineEdit *placeField = field(h, Widget::place);
    typeText(placeField, QStringLiteral("Щит 7, вход Б"));
    h.device.modifyLuminaire([](Luminaire &l) { l.setSerialNumber(otherSerialNumber); });

    switch (Way(way)) {
    case Enter:
        QTest::keyClick(placeField, Qt::Key_Return);
        break;
    case Tab:
        QTest::keyClick(placeField, Qt::Key_Tab);
        QVERIFY(!placeField->hasFocus());
        break;
    case ClickOperation:
        h.device.modifyLuminaire([&first](Luminaire &l) { l.setSerialNumber(first); });
        h.click(Widget::alarm);
        QCOMPARE(h.newLines().last(), (LogLine{MainWindow::Info, Expected::addressReset, {}}));
        break;
    case OperationKey:
        h.device.modifyLuminaire([&first](Luminaire &l) { l.setSerialNumber(first); });
        QTest::keyClick(placeField, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(h.newLines().first(),
                 (LogLine{MainWindow::Title, Expected::modeTitle + Expected::lightAlarm, {}}));
        break;
    case NextRead:
        QTest::keyClick(placeField, Qt::Key_F5);
        QCOMPARE(h.field(), SerialNumber::shown(otherSerialNumber));
        break;
    case Closing:
        QVERIFY(h.window.close());
        break;
    case TypedSerialNumber:
        h.setField(SerialNumber::shown(otherSerialNumber));
        break;
    }
    QCOMPARE(place(first), QStringLiteral("Щит 7, вход Б"));
    QCOMPARE(place(otherSerialNumber), QString());
    if (way == NextRead || way == TypedSerialNumber)
        QCOMPARE(placeField->text(), QString());
}

// A register that refuses the text: the technician is told, the text stays in its field and with
// its luminaire while another is read, and goes to that luminaire once the register takes it.
void tst_TypedFields::refused()
{
    WindowHarness h;
    start(h);
    const QByteArray first = h.device.luminaire().serialNumber();
    QVERIFY(refuseEdits(true));
    QLineEdit *placeField = field(h, Widget::place);
    typeText(placeField, QStringLiteral("Щит 9"));
    QTest::keyClick(placeField, Qt::Key_Return);
    QVERIFY2(h.window.statusBar()->currentMessage().startsWith(
                 Expected::placeNotSaved(SerialNumber::shown(first))),
             qPrintable(h.window.statusBar()->currentMessage()));
    QCOMPARE(placeField->text(), QStringLiteral("Щит 9"));

    h.device.modifyLuminaire([](Luminaire &l) { l.setSerialNumber(otherSerialNumber); });
    QTest::keyClick(placeField, Qt::Key_F5);
    QCOMPARE(h.field(), SerialNumber::shown(otherSerialNumber));
    QCOMPARE(placeField->text(), QStringLiteral("Щит 9"));
    QVERIFY(placeField->isEnabled());

    QVERIFY(refuseEdits(false));
    placeField->setFocus();
    QTest::keyClick(placeField, Qt::Key_Return);
    QCOMPARE(place(first), QStringLiteral("Щит 9"));
    QCOMPARE(place(otherSerialNumber), QString());
    // Saved, the fields catch up with the luminaire in the field.
    h.setField(SerialNumber::shown(otherSerialNumber) + QLatin1Char(' '));
    QCOMPARE(placeField->text(), QString());
}

// Closing with a text the register refused asks first; "No" keeps the window and the text.
void tst_TypedFields::closingWhileRefused()
{
    WindowHarness h;
    start(h);
    QVERIFY(refuseEdits(true));
    typeText(field(h, Widget::place), QStringLiteral("Щит 9"));
    QString asked;
    QTimer::singleShot(0, [&asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!h.window.close());
    QVERIFY2(asked.contains(SerialNumber::shown(h.device.luminaire().serialNumber())),
             qPrintable(asked));
    QVERIFY(h.window.isVisible());
    QCOMPARE(field(h, Widget::place)->text(), QStringLiteral("Щит 9"));
}

// A quitting signal saves what was typed before the window goes.
void tst_TypedFields::quitBySignal()
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    SimDevice device;
    ProgramRun run(QStringLiteral(WINDOW_PROCESS),
                   {device.portName(), QString::fromLatin1(Widget::place),
                    QStringLiteral("Лестница, пролёт 3")},
                   environment);
    QVERIFY2(run.waitForOutput(QStringLiteral("typed"), 30000), qPrintable(run.output()));
    ::kill(pid_t(run.process().processId()), SIGTERM);
    QVERIFY(run.process().waitForFinished(30000));
    QCOMPARE(run.process().exitCode(), 0);
    m_path = home.filePath(QStringLiteral("data/talvera/register.sqlite"));
    QCOMPARE(place(device.luminaire().serialNumber()), QStringLiteral("Лестница, пролёт 3"));
}

// The status bar describes the luminaire whose serial number is in the field, or nothing.
void tst_TypedFields::statusFollowsTheField()
{
    WindowHarness h;
    h.window.useRegister(m_path);
    QVERIFY(h.readSerialNumber());
    QCOMPARE(h.window.statusBar()->currentMessage(), Expected::newLuminaire);
    h.click(Widget::request);
    QVERIFY(h.window.statusBar()->currentMessage().startsWith(Expected::knownLuminaire));

    // A failed read leaves nothing of the luminaire before.
    QList<Fault> silent;
    for (int i = 0; i < 6; ++i)
        silent.append(Fault::silence());
    h.device.enqueue(silent);
    h.click(Widget::request);
    QCOMPARE(h.field(), Expected::noAnswerField);
    QCOMPARE(h.window.statusBar()->currentMessage(), QString());

    // A serial number typed by hand: the luminaire it names, known or not.
    h.setField(SerialNumber::shown(h.device.luminaire().serialNumber()));
    QVERIFY(h.window.statusBar()->currentMessage().startsWith(Expected::knownLuminaire));
    h.setField(SerialNumber::shown(otherSerialNumber));
    QCOMPARE(h.window.statusBar()->currentMessage(), Expected::newLuminaire);
    h.setField(QStringLiteral("0123"));
    QCOMPARE(h.window.statusBar()->currentMessage(), QString());
}

// A day's round without the mouse: F5 reads, the place is typed and Enter saves it, F5 reads the
// next; every operation has its key, which its tooltip names.
void tst_TypedFields::dayAtTheKeyboard()
{
    WindowHarness h;
    QCOMPARE(h.window.findChild<QPushButton *>(QString::fromLatin1(Widget::request))->toolTip(),
             Expected::requestTip);
    QCOMPARE(h.window.findChild<QPushButton *>(QString::fromLatin1(Widget::alarm))->toolTip(),
             Expected::alarmTip);
    h.window.useRegister(m_path);
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    QList<QByteArray> round;
    for (int i = 0; i < 3; ++i) {
        const QByteArray serial =
            QByteArray::fromHex(QByteArray::number(0xA0 + i, 16) + "00112233445566");
        h.device.modifyLuminaire([&serial](Luminaire &l) { l.setSerialNumber(serial); });
        round.append(serial);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &h.window,
                        Qt::Key_F5);
        QCOMPARE(h.field(), SerialNumber::shown(serial));
        QLineEdit *placeField = field(h, Widget::place);
        QTRY_VERIFY(placeField->hasFocus());
        typeText(placeField, QStringLiteral("Коридор, светильник %1").arg(i + 1));
        QTest::keyClick(placeField, Qt::Key_Return);
        QTest::keyClick(placeField, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(h.newLines().last(), (LogLine{MainWindow::Info, Expected::addressReset, {}}));
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(place(round.at(i)), QStringLiteral("Коридор, светильник %1").arg(i + 1));
}

QTEST_MAIN(tst_TypedFields)
#include "tst_typedfields.moc"
