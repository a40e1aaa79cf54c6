/*
 * Builds real MainWindow objects and inspects their Qt children to check the form, menus, layout,
 * log, register opening and port list. Each test function constructs its own window, so neither
 * log lines nor widget states carry over from one test to the next; what they share is the
 * settings prepared once in initTestCase. The log tests write through addToLog and read the
 * browser back as LogLine values with readLog. A new window already holds the start hint, so lines
 * added by a test begin at index 1.
 */
#include "logreader.h"
#include "luminaireregister.h"
#include "mainwindow.h"
#include "mycombobox.h"
#include "operationrunner.h"
#include "operatortexts.h"
#include "serial.h"
#include "windowharness.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <QtTest>

// QtTest finds the tests through the private slots: initTestCase runs first, then the rest in the
// order declared. A slot ending in _data fills a table, and the slot it is named after then runs
// once for each row.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form_data();
    void form();
    void menu();
    void savesLog_data();
    void savesLog();
    void layout();
    void startsWithHint();
    void registerOpensAfterFirstPaint();
    void logKinds_data();
    void logKinds();
    void logShowsMarkupLiterally();
    void controlsEnabled();
    void portBoxProbesWhenOpened();
};

// The window starts on the port it remembers; nothing of the technician's may leak in.
void tst_MainWindow::initTestCase()
{
    // Must come before the first MainWindow is constructed, which holds because QtTest calls
    // initTestCase ahead of the other slots.
    useTestSettings();
}

// The row tag doubles as the object name that form() looks up, so a tag has to be the widget's
// real name, not a free description. Where the text is QString(), nothing compares it: the port
// list depends on the machine, the field is checked for emptiness directly, and the log view has
// its own tests.
void tst_MainWindow::form_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    QTest::newRow(Widget::portLabel) << "QLabel" << Expected::portLabel << true;
    QTest::newRow(Widget::portBox) << "MyCombobox" << QString() << true;
    QTest::newRow(Widget::baudLabel) << "QLabel" << Expected::baudLabel << true;
    QTest::newRow(Widget::baudBox) << "QComboBox" << Expected::baudRate << true;
    QTest::newRow(Widget::request) << "QPushButton" << Expected::requestButton << true;
    QTest::newRow(Widget::field) << "QLineEdit" << QString() << true;
    QTest::newRow(Widget::off) << "QPushButton" << Expected::offButton << true;
    QTest::newRow(Widget::standby) << "QPushButton" << Expected::standbyButton << true;
    QTest::newRow(Widget::alarm) << "QPushButton" << Expected::alarmButton << true;
    QTest::newRow(Widget::temperature) << "QPushButton" << Expected::temperatureButton << true;
    QTest::newRow(Widget::version) << "QPushButton" << Expected::versionButton << true;
    QTest::newRow(Widget::logView) << "QTextBrowser" << QString() << true;
}

void tst_MainWindow::form()
{
    QFETCH(QString, className);
    QFETCH(QString, text);

    MainWindow window;
    // These window-wide checks run again for each row, since each row gets a fresh window.
    QCOMPARE(window.windowTitle(), Expected::windowTitle);
    QCOMPARE(window.size(), QSize(533, 399));
    // The register speaks in the status bar, beside the log and never among its lines.
    QCOMPARE(window.findChildren<QStatusBar *>().size(), 1);
    QVERIFY(window.findChildren<QToolBar *>().isEmpty());
    QVERIFY(window.windowIcon().isNull());

    // currentDataTag() returns the tag given to newRow. A misspelt or renamed widget therefore
    // stops here, before the pointer is used below.
    auto *widget = window.findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    // className() gives the most derived class, so this is stricter than the casts below: a plain
    // QComboBox in place of MyCombobox would fail here.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget(), window.centralWidget());

    // At most one of these casts fits the widget of a row; the others give null and their checks
    // are skipped.
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), text);
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QVERIFY(edit->text().isEmpty());
        QVERIFY(edit->isReadOnly());
    }
    if (auto *browser = qobject_cast<QTextBrowser *>(widget))
        QVERIFY(browser->isReadOnly());
    // Compared by name so that the port box, whose class is MyCombobox, stays out: its entries
    // come from the machine, while the baud box must hold exactly one fixed rate.
    if (className == QLatin1String("QComboBox")) {
        auto *box = qobject_cast<QComboBox *>(widget);
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->currentText(), text);
        QVERIFY(!box->isEditable());
    }
}

// The log is saved, the register opened, backed up and restored, and a luminaire checked from
// the menu, each with its shortcut.
void tst_MainWindow::menu()
{
    MainWindow window;
    auto *bar = qobject_cast<QMenuBar *>(window.menuWidget());
    QVERIFY(bar);
    // Takes the text by value because remove() edits the string in place; the action's own text
    // keeps its ampersand for the check further down.
    const auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    QStringList menus;
    // One flat list for the whole menu bar, in menu order and with separators left out, so moving,
    // adding or removing an entry changes the comparison at the end.
    QList<QPair<QString, QKeySequence>> entries;
    for (QAction *menuAction : bar->actions()) {
        menus.append(plain(menuAction->text()));
        // Each entry reached from the keyboard by a letter of its own in its menu.
        QSet<QChar> letters;
        for (QAction *entry : menuAction->menu()->actions()) {
            if (entry->isSeparator())
                continue;
            entries.append({plain(entry->text()), entry->shortcut()});
            // The ampersand marks the keyboard letter. For "&Open", at is 0 and the letter is "o";
            // without an ampersand at is -1, and with one at the very end at + 1 equals the size,
            // so both are refused before at(at + 1) could read past the text.
            const qsizetype at = entry->text().indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0 && at + 1 < entry->text().size(), qPrintable(entry->text()));
            // Lower case makes "O" and "o" the same key. The set starts empty for each menu, so
            // two menus may use the same letter.
            const QChar letter = entry->text().at(at + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(entry->text()));
            letters.insert(letter);
        }
    }
    QCOMPARE(menus, (QStringList{QStringLiteral("Журнал"), QStringLiteral("Реестр"),
                                 QStringLiteral("Проверка")}));
    QCOMPARE(entries,
             (QList<QPair<QString, QKeySequence>>{
                 {QStringLiteral("Сохранить журнал…"), QKeySequence(Qt::CTRL | Qt::Key_S)},
                 {QStringLiteral("Реестр светильников…"), QKeySequence(Qt::CTRL | Qt::Key_R)},
                 {QStringLiteral("Резервная копия реестра…"), QKeySequence()},
                 {QStringLiteral("Восстановить реестр…"), QKeySequence()},
                 {QStringLiteral("Проверить светильник"), QKeySequence(Qt::Key_F9)},
                 {QStringLiteral("План проверки…"), QKeySequence()},
                 {QStringLiteral("Имя техника…"), QKeySequence()},
                 {QStringLiteral("Сохранить протокол…"), QKeySequence()}}));
}

void tst_MainWindow::savesLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("html");

    // The upper-case row requires the suffix to be matched without regard to case, and the .log
    // row requires an unknown suffix to be saved as text, not refused.
    QTest::newRow("html") << "журнал.html" << true;
    QTest::newRow("htm, upper case") << "ЖУРНАЛ.HTM" << true;
    QTest::newRow("text") << "журнал.txt" << false;
    QTest::newRow("any other name is text") << "журнал.log" << false;
}

// As shown, or as talvera-cli prints the same lines, by the name chosen; the lines themselves
// stay as they are.
void tst_MainWindow::savesLog()
{
    QFETCH(QString, name);
    QFETCH(bool, html);

    MainWindow window;
    // Holds tags, a bare ampersand and quotes, so a save that escapes too little or too much
    // changes the text read back.
    const QString markup = QStringLiteral("<b>x</b> & \"y\"");
    window.addToLog(Expected::versionTitle, MainWindow::Title);
    window.addToLog(Expected::contact, MainWindow::Info);
    window.addToLog(Expected::versionShown + markup, MainWindow::Success);
    window.addToLog(Expected::resetFailed + Expected::noAnswer, MainWindow::Warning);
    window.addToLog(Expected::modeNotSet + Expected::noAnswer, MainWindow::Error);
    // Taken before saving: six lines, the start hint followed by one of each kind. Both branches
    // below compare the file with this list.
    const QList<LogLine> shown = readLog(window);

    // Declared before the QFile, so the file is destroyed and closed first and the directory can
    // then be removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(window.saveLog(path));
    QFile file(path);
    // Opened without QIODevice::Text, so line ends are not translated and the comparison below
    // sees the bytes as written.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    QVERIFY(window.statusBar()->currentMessage().contains(path));

    if (html) {
        QVERIFY(saved.startsWith(QStringLiteral("<!DOCTYPE HTML")));
        // The saved page is judged by loading it into a second browser and reading its lines back,
        // so the exact HTML may change as long as the kinds and texts survive.
        QTextBrowser reopened;
        reopened.setHtml(saved);
        const QList<LogLine> read = readLog(&reopened);
        QCOMPARE(read, shown);
        // Index 0 is the start hint, so index 1 is the title line, the one that carries a time
        // stamp.
        QCOMPARE(read.at(1).time, shown.at(1).time);
        return;
    }
    QStringList expected;
    // The expected text is rebuilt from what the window showed. A blank time parses to an invalid
    // QTime, which is what plainLogLine then receives.
    for (const LogLine &line : shown)
        expected.append(plainLogLine(LogKind(line.kind), line.text,
                                     QTime::fromString(line.time, QStringLiteral("hh:mm:ss"))));
    // The last line ends in a newline too: two lines "a" and "b" must be saved as "a\nb\n".
    QCOMPARE(saved, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void tst_MainWindow::layout()
{
    MainWindow window;
    auto *grid = window.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("centralwidget"));
    QCOMPARE(window.centralWidget()->layout(), grid);

    // Finds an item's cell by scanning the grid, since a grid entry may wrap either a widget or a
    // nested layout. The result is row, column, row span, column span; an item that is not in the
    // grid gives an empty list, which fails the comparison.
    auto position = [grid](QObject *item) {
        int row, column, rowSpan, columnSpan;
        for (int i = 0; i < grid->count(); ++i) {
            QLayoutItem *at = grid->itemAt(i);
            if (at->layout() == item || at->widget() == item) {
                grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                return QList<int>{row, column, rowSpan, columnSpan};
            }
        }
        return QList<int>();
    };
    auto *left = window.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    auto *right = window.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
    QCOMPARE(position(left), (QList<int>{0, 0, 1, 1}));
    QCOMPARE(position(right), (QList<int>{0, 1, 1, 1}));
    // The log sits in row 1 and spans both columns, under the two button columns of row 0.
    QCOMPARE(position(window.findChild<QTextBrowser *>()), (QList<int>{1, 0, 1, 2}));
    QCOMPARE(left->sizeConstraint(), QLayout::SetMaximumSize);

    // Lists direct children in visual order, naming a nested layout itself and not its contents.
    // Each item must be a layout or a widget; a spacer is neither and has no name to read.
    auto names = [](QLayout *layout) {
        QStringList list;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            list.append(item->layout() ? item->layout()->objectName()
                                       : item->widget()->objectName());
        }
        return list;
    };
    QCOMPARE(names(left), (QStringList{"horizontalLayout", "horizontalLayout_2", Widget::request,
                                       Widget::field}));
    QCOMPARE(names(window.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"))),
             (QStringList{Widget::portLabel, Widget::portBox}));
    QCOMPARE(names(window.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout_2"))),
             (QStringList{Widget::baudLabel, Widget::baudBox}));
    QCOMPARE(names(right), (QStringList{Widget::off, Widget::standby, Widget::alarm,
                                        Widget::temperature, Widget::version}));
}

void tst_MainWindow::startsWithHint()
{
    MainWindow window;
    QVERIFY(!window.isVisible());
    // The hint is the sole line of a new window. Other tests rely on this when they index the log
    // or expect two lines after adding one.
    QCOMPARE(readLog(window), (QList<LogLine>{{MainWindow::Info, Expected::startHint, {}}}));
}

// The tool's window is painted before SQLite is loaded; the register then opens at once, and
// anything that needs it sooner opens it itself.
void tst_MainWindow::registerOpensAfterFirstPaint()
{
    const QString shared = LuminaireRegister::defaultPath();
    MainWindow shown(nullptr, MainWindow::RegisterOpening::AfterFirstPaint);
    const auto *runner = shown.findChild<OperationRunner *>();
    // Checked before show() and before the event loop runs, so an opening done inside the
    // constructor would be caught here.
    QVERIFY(runner->registerPath().isEmpty());
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    // The opening happens later from the event loop, so the comparison is retried while events are
    // processed instead of being made once.
    QTRY_COMPARE(runner->registerPath(), shared);

    MainWindow asked(nullptr, MainWindow::RegisterOpening::AfterFirstPaint);
    // This window is not shown, so no paint can trigger the opening: the path checked next must
    // come from the request itself.
    QVERIFY(asked.showRegisterWindow());
    QCOMPARE(asked.findChild<OperationRunner *>()->registerPath(), shared);

    // One chosen before the paint stays chosen.
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("register.sqlite"));
    MainWindow chosen(nullptr, MainWindow::RegisterOpening::AfterFirstPaint);
    chosen.useRegister(own);
    chosen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chosen));
    // Gives a delayed opening time to run. Compared at once, the path would still be the chosen
    // one even if the default register were about to replace it.
    QTest::qWait(50);
    QCOMPARE(chosen.findChild<OperationRunner *>()->registerPath(), own);
}

void tst_MainWindow::logKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("html");

    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    // Title has no HTML here because its line contains the time of logging; logKinds() builds it
    // once that time is known.
    QTest::newRow("Title") << int(MainWindow::Title) << QString();
    QTest::newRow("Info") << int(MainWindow::Info)
                          << indent + "<span style='color:#666666'>· Текст</span>";
    QTest::newRow("Success") << int(MainWindow::Success)
                             << indent + "<span style='color:#1a7f37'>✓ Текст</span>";
    QTest::newRow("Warning") << int(MainWindow::Warning)
                             << indent + "<span style='color:#b36b00'>! Текст</span>";
    QTest::newRow("Error") << int(MainWindow::Error)
                           << indent + "<span style='color:#c62828'>✗ Текст</span>";
}

// Each kind must render exactly as its HTML line would: same text, same weight, same colour.
void tst_MainWindow::logKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, html);

    MainWindow window;
    const QTime before = QTime::currentTime();
    window.addToLog(QStringLiteral("Текст"), MainWindow::LogKind(kind));
    const QTime after = QTime::currentTime();
    // Uses the time the window actually showed, so the comparison with the reference covers text
    // and style. Whether that time is right is checked separately at the end.
    if (kind == MainWindow::Title)
        html = QStringLiteral("<b>%1&nbsp;&nbsp;Текст</b>").arg(readLog(window).last().time);

    // A plain browser renders the reference HTML, and both documents go through the same
    // readLog(), so the two ways of producing a line are compared by their result.
    QTextBrowser reference;
    reference.append(html);
    const QList<LogLine> expected = readLog(&reference);
    const QList<LogLine> actual = readLog(window);
    QCOMPARE(actual.size(), 2);
    QCOMPARE(actual.last(), expected.last());
    // Compares the whole raw block as well, so the indent, the mark and the non-breaking spaces
    // have to agree too.
    QCOMPARE(window.findChild<QTextBrowser *>()->document()->lastBlock().text(),
             reference.document()->lastBlock().text());
    if (kind == MainWindow::Title) {
        const QTime stamp = QTime::fromString(actual.last().time, QStringLiteral("hh:mm:ss"));
        QVERIFY(stamp.isValid());
        // The stamp has whole seconds, so before is cut down to its second. Logged at
        // 12:00:05.700, the line shows 12:00:05, which would otherwise count as earlier than
        // before.
        QVERIFY(stamp >= before.addMSecs(-before.msec()) && stamp <= after);
    }
}

void tst_MainWindow::logShowsMarkupLiterally()
{
    MainWindow window;
    // The ready-made "&amp;" must read back as those five characters; shown as a single "&", it
    // would mean the message had been parsed as HTML.
    const QString message = QStringLiteral("<b>x</b> & <span style='color:red'>y</span> &amp;");
    window.addToLog(message, MainWindow::Error);
    window.addToLog(message, MainWindow::Title);
    const QList<LogLine> lines = readLog(window);
    QCOMPARE(lines.at(1), (LogLine{MainWindow::Error, message, {}}));
    QCOMPARE(lines.at(2), (LogLine{MainWindow::Title, message, {}}));
}

void tst_MainWindow::controlsEnabled()
{
    const QStringList switched(std::begin(Widget::controls), std::end(Widget::controls));
    const QStringList registerFields(std::begin(Widget::registerFields),
                                     std::end(Widget::registerFields));
    MainWindow window;
    const QList<QWidget *> widgets = window.centralWidget()->findChildren<QWidget *>();
    // Locks first and then unlocks, so the second pass also proves that the controls come back.
    for (bool enabled : {false, true}) {
        window.setControlsEnabled(enabled);
        for (QWidget *widget : widgets) {
            // findChildren() descends into the inner parts of combo boxes and views; the name and
            // parent conditions keep the form's own widgets. While locked, a widget listed in
            // Widget::controls must be disabled and any other one enabled; after unlocking both
            // must be enabled.
            if (!widget->objectName().isEmpty() &&
                widget->parentWidget() == window.centralWidget() &&
                !registerFields.contains(widget->objectName()))
                QCOMPARE(widget->isEnabled(), enabled || !switched.contains(widget->objectName()));
        }
    }
}

// Pseudo-terminals are never listed by the system, so this checks the refresh against whatever
// ports the machine has: a vanished entry goes, a surviving selection stays. A vanished selection
// falls to a USB adapter when one is listed, else to the first port.
void tst_MainWindow::portBoxProbesWhenOpened()
{
    MainWindow window;
    window.show();
    auto *box = window.findChild<MyCombobox *>(QString::fromLatin1(Widget::portBox));
    const QStringList ports = Serial::findComPorts();
    QCOMPARE(items(box), ports);

    // value(0) gives an empty string when there are no ports, matching the current text of an
    // empty box, so the test also runs on a machine without any. The loop then takes the first
    // port with a USB vendor identifier: for ttyS0 and ttyUSB0, where the second has one, ttyUSB0
    // is expected.
    QString preferred = ports.value(0);
    for (const QString &name : ports) {
        if (QSerialPortInfo(name).hasVendorIdentifier()) {
            preferred = name;
            break;
        }
    }

    // Stands for a port that was selected and has since gone; opening the popup must drop it and
    // choose the preferred port.
    box->addItem(QStringLiteral("unplugged"));
    box->setCurrentIndex(box->count() - 1);
    box->showPopup();
    QCOMPARE(items(box), ports);
    QCOMPARE(box->currentText(), preferred);
    box->hidePopup();

    // Needs two ports: with a single one, a kept selection could not be told from the fallback.
    if (ports.size() > 1) {
        box->setCurrentIndex(ports.size() - 1);
        box->showPopup();
        QCOMPARE(box->currentText(), ports.last());
        box->hidePopup();
    }
}

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
