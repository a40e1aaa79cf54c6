/*
 * Drives the register window through its real widgets against an SQLite file in a temporary
 * folder, then checks what the table, history log, exports and PDF show. Before each case a
 * fixture seeds four luminaires, opens the main window on that file and opens the register window
 * from its menu action. Cases type, select and scroll, read results back through shared helpers,
 * and open the file with a second register object where the stored value matters. The helpers go
 * through one plain pointer to the register window, so a case that closes or replaces that window
 * must set the pointer again before using them. The main window must be destroyed before the
 * folder.
 */
#include "checkactions.h"
#include "checkrecord.h"
#include "checkrun.h"
#include "checkstep.h"
#include "duedelegate.h"
#include "handoverreport.h"
#include "logcolours.h"
#include "loglines.h"
#include "luminaireregister.h"
#include "luminairetablemodel.h"
#include "operationrecorder.h"
#include "pdftext.h"
#include "periodbar.h"
#include "registerwindow.h"
#include "reportdialog.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"
#include "windowharness.h"
#include "workplace.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// One luminaire as init() stores it. An empty place or note is not written at all, so such a
// luminaire tests a field nobody has filled in.
struct Seeded
{
    // Eight raw bytes. On screen they become four groups of four hex digits, so the first one
    // reads 0011 2233 4455 6677.
    QByteArray serialNumber;
    QString place;
    QString note;
};

// Places and notes as technicians type them: Cyrillic in both cases, separators, quotes.
const Seeded luminaires[] = {
    {QByteArray::fromHex("0011223344556677"), QStringLiteral("Лестница Б"), QString()},
    {QByteArray::fromHex("0123456789ABCDEF"), QStringLiteral("Корпус 2, этаж 3, коридор"),
     QStringLiteral("Замена АКБ")},
    {QByteArray::fromHex("A1B2C3D4E5F60718"), QString(), QStringLiteral("проверить; \"кавычки\"")},
    {QByteArray::fromHex("FFEEDDCCBBAA9988"), QStringLiteral("ЭТАЖ 3, склад"), QString()},
};
// Indexes into luminaires, so the two must keep the same order. That order is also ascending by
// serial number, which listsEveryLuminaire() expects of a newly opened window.
enum { Stairs, Corridor, Quoted, Store };

// Builds a finished operation with the log entries the window is expected to show for it. It
// serves both for seeding the file and for working out expected lines, so a change to the entries
// here moves both sides of the history checks together.
OperationRecord operation(const QByteArray &serialNumber, OperationKind kind,
                          const QDateTime &started)
{
    OperationRecord r;
    r.id = QUuid::createUuid();
    r.started = started;
    r.durationMs = 300;
    r.kind = kind;
    r.serialNumber = serialNumber;
    r.answered = true;
    r.port = QStringLiteral("/dev/ttyUSB0");
    // The real host and user go in because reportAsPdf() looks for them: absent from a plain
    // report, and the user present once details are asked for.
    r.host = Workplace::host();
    r.user = Workplace::user();
    // Exactly one title entry opens each record. Cases count operations by counting title lines,
    // so a second title here would break those counts.
    r.entries = {{LogKind::Title, Texts::Operation::title(kind)}};
    switch (kind) {
    case OperationKind::SerialNumber:
        r.entries.append(
            {LogKind::Success, Expected::serialShown + SerialNumber::shown(serialNumber)});
        break;
    // The reading is stored twice, as a number and within the log text. The table shows 27.5,
    // while the PDF is expected to print 27,5.
    case OperationKind::Temperature:
        r.temperature = 27.5;
        r.entries.append(
            {{LogKind::Info, Expected::contact},
             {LogKind::Info, Expected::measuring},
             {LogKind::Success, Expected::temperatureShown.arg(QStringLiteral("27.5"))},
             {LogKind::Info, Expected::addressReset}});
        break;
    // Takes the kinds that set a light mode, because lightModeOf() is dereferenced without a
    // check. A kind without a mode needs its own case above.
    default:
        r.previousMode = 0;
        r.mode = *lightModeOf(kind);
        r.entries.append({{LogKind::Info, Expected::contact},
                          {LogKind::Warning, Expected::resetFailed + Expected::noAnswer}});
        break;
    }
    return r;
}

// The log lines an operation shows, as the register window's history shows them.
QList<LogLine> linesOf(const OperationRecord &r)
{
    QList<LogLine> lines;
    // The cast carries the stored kind over by number, so both enumerations must number their
    // kinds alike. The last field stays empty here: historyNewestFirst() checks the times
    // separately, from the title lines.
    for (const OperationRecord::Entry &entry : r.entries)
        lines.append({MainWindow::LogKind(entry.kind), entry.text, {}});
    return lines;
}

// Reads the serial numbers from the model in row order, so rows scrolled out of sight are included
// and the result reflects the current search, period and sorting.
QStringList shownSerialNumbers(const QTableView *table)
{
    QStringList shown;
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown.append(model->index(row, LuminaireTableModel::SerialNumber).data().toString());
    return shown;
}

// Serial number text of a seeded luminaire, given by its index, in the form the table, log and
// exports use.
QString shown(int luminaire)
{
    return SerialNumber::shown(luminaires[luminaire].serialNumber);
}

using CheckRun::checkOn;

// The folder a file dialog opened in while `open` ran; the dialog is then given `chosen`, or
// cancelled without it. Dialogs before it (the report's questions) are answered as they come.
QString dialogFolder(const std::function<void()> &open, const QString &chosen = QString())
{
    // Returned as it stands if no file dialog turns up. It names no real folder, so a comparison
    // with the expected folder then fails.
    QString folder = QStringLiteral("no file dialog");
    // A modal dialog holds up open() in its own event loop until it is answered. The timer keeps
    // firing inside that loop, which is the way to reach the dialog from here.
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, &answering, [&] {
        // Looked up on each tick, because one action may bring up several dialogs in turn. A file
        // dialog is also a QDialog, so it has to be tested for first, or it would be accepted like
        // a plain question.
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // Read before a file is chosen: selecting an absolute path takes the dialog to that
            // path's folder and would hide where it opened.
            folder = files->directory().absolutePath();
            if (chosen.isEmpty()) {
                files->reject();
            } else {
                // The dialog leaves the name typed alone while its field has the keyboard.
                if (QWidget *typing = files->focusWidget())
                    typing->clearFocus();
                files->selectFile(chosen);
                // Called by name because accept() is protected in QFileDialog.
                QMetaObject::invokeMethod(files, "accept");
            }
        } else if (auto *asked = qobject_cast<QDialog *>(modal)) {
            asked->accept();
        }
    });
    // Must be running before open() is called, since open() does not return while a dialog is up.
    answering.start(20);
    open();
    answering.stop();
    return folder;
}

// A file that is missing or unreadable gives an empty array, so a caller's check on the content
// fails in the ordinary way.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test finds the cases among the private slots and pairs each with the slot of the same name
// ending in _data, running it once per row. The helpers are declared outside the slots so that
// they are not taken for cases.
class tst_RegisterWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class, while init() and cleanup() run around each data row. No row
    // sees what another left in the register file.
    void initTestCase();
    void init();
    void cleanup();

    void listsEveryLuminaire();
    void searchesAsTyped_data();
    void searchesAsTyped();
    void sortsByColumn_data();
    void sortsByColumn();
    void editsInPlace_data();
    void editsInPlace();
    void editOutlastsARecord();
    void historyNewestFirst();
    void historyReadAsScrolled();
    void exportsCsv();
    void reportAsPdf();
    void searchKeys_data();
    void searchKeys();
    void escapeInACell();
    void tabLeavesTheTable();
    void periodNarrowsEverything_data();
    void periodNarrowsEverything();
    void longPlaceShownWhole();
    void remembersColumnsAndOrder();
    void showsAnOperationJustRun();
    void saysWhenRegisterIsNotKept();
    void luminaireKeptInSight_data();
    void luminaireKeptInSight();
    void overdueRowsMarked_data();
    void overdueRowsMarked();
    void sortsFromTheKeyboard_data();
    void sortsFromTheKeyboard();
    void fileDialogsOpenWhereTheFilesAre_data();
    void fileDialogsOpenWhereTheFilesAre();

private:
    // The views are looked up on each call instead of being stored, so after a case has opened a
    // new window and set m_registerWindow the same helpers work on it.
    QTableView *table() const;
    QTextBrowser *history() const;
    QTableView *keptView() const;
    void search(const QString &text);
    int rowOf(int luminaire) const;
    // Only builds the path; nothing is created. Some cases rely on that to name a file or folder
    // that does not exist.
    QString file(const QString &name) const { return m_dir->filePath(name); }
    // Saves a report and waits for it to finish. True only if it could be started, ended in time
    // and reported success.
    bool report(const QString &path, RegisterWindow::Scope scope);

    // Holds each file a case makes and removes them with itself. Declared ahead of the window, so
    // it would also be destroyed after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    // The corridor luminaire's three operations, newest first, which is the order the history is
    // expected to show them in.
    QList<OperationRecord> m_history;
    std::unique_ptr<MainWindow> m_window;
    // Not owned: the window is a child of the main window. It dangles once either of them is gone,
    // so cases that close or replace a window assign it again or work with local variables
    // instead.
    RegisterWindow *m_registerWindow = nullptr;
};

// Comes before the first init(), which already removes a settings group and creates a window.
void tst_RegisterWindow::initTestCase()
{
    useTestSettings();
}

// A register as a day of work leaves it, shown in the register window from the menu.
void tst_RegisterWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = file(QStringLiteral("register.sqlite"));
    {
        // Lives only in this block, so the seeding register is closed before the main window opens
        // the same file.
        LuminaireRegister seeded;
        QVERIFY2(seeded.open(m_path), qPrintable(seeded.problem()));
        // Two days back puts the seeded operations, at most five hours apart, before today. Even
        // for a run at 23:00 the latest falls at 04:00 yesterday, which the periods in
        // periodNarrowsEverything_data() depend on.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
        int minute = 0;
        for (const Seeded &l : luminaires) {
            // One minute apart, so the luminaires have distinct times to sort by: stairs at 0,
            // corridor at 1, quoted at 2 and store at 3 minutes.
            QVERIFY(seeded.record(operation(l.serialNumber, OperationKind::SerialNumber,
                                            start.addSecs(60 * minute++))));
            if (!l.place.isEmpty())
                QVERIFY(seeded.setField(l.serialNumber, LuminaireRegister::Field::Place, l.place,
                                        {}, {}));
            if (!l.note.isEmpty())
                QVERIFY(seeded.setField(l.serialNumber, LuminaireRegister::Field::Note, l.note, {},
                                        {}));
        }
        // The corridor luminaire's day, recorded out of order as two programs may record it.
        const QByteArray corridor = luminaires[Corridor].serialNumber;
        // Listed newest first: temperature at five hours, alarm at three, then the serial number
        // read at one minute. That last one is taken back from the file, where it is still the
        // corridor's sole operation, so this must be built before the two others are recorded.
        m_history = {operation(corridor, OperationKind::Temperature, start.addSecs(3600 * 5)),
                     operation(corridor, OperationKind::Alarm, start.addSecs(3600 * 3)),
                     seeded.history(corridor).value(0)};
        QVERIFY(seeded.record(m_history.at(1)));
        QVERIFY(seeded.record(m_history.at(0)));
    }
    // Each case opens the window as new: no sort or widths kept from the one before.
    QSettings().remove(QStringLiteral("registerWindow"));
    // A failed check in init() makes Qt Test skip the case, which is why the cases use the window
    // without testing the pointer again.
    m_window = std::make_unique<MainWindow>();
    m_window->useRegister(m_path);
    m_window->show();
    m_window->findChild<QAction *>(QStringLiteral("action_register"))->trigger();
    m_registerWindow = m_window->findChild<RegisterWindow *>();
    QVERIFY(m_registerWindow);
    QVERIFY(m_registerWindow->isVisible());
}

// Runs after a failed case too. The window goes first, taking the register window with it, so
// nothing still uses the register file when its folder is removed.
void tst_RegisterWindow::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

// Asked for by object name because a second QTableView sits inside this one, and a search by type
// alone could return either.
QTableView *tst_RegisterWindow::table() const
{
    return m_registerWindow->findChild<QTableView *>(QStringLiteral("tableView_luminaires"));
}

// The second view lies over the left edge of the table and keeps the serial number and place in
// sight while the other columns scroll beneath it.
QTableView *tst_RegisterWindow::keptView() const
{
    return table()->findChild<QTableView *>(QStringLiteral("tableView_luminaires_kept"));
}

QTextBrowser *tst_RegisterWindow::history() const
{
    return m_registerWindow->findChild<QTextBrowser *>(QStringLiteral("textBrowser_history"));
}

// Types into the search field as a user would, so the search runs as the text grows. An empty text
// just clears it. A failed comparison returns from this helper only: the case is marked as failed
// but continues.
void tst_RegisterWindow::search(const QString &text)
{
    auto *field = m_registerWindow->findChild<QLineEdit *>(QStringLiteral("lineEdit_search"));
    field->clear();
    typeText(field, text);
    QCOMPARE(field->text(), text);
}

// The row depends on the current order and search, so it is asked for again after either changes.
// A luminaire not shown gives -1, which makes an invalid index.
int tst_RegisterWindow::rowOf(int luminaire) const
{
    return shownSerialNumbers(table()).indexOf(shown(luminaire));
}

void tst_RegisterWindow::listsEveryLuminaire()
{
    QVERIFY(m_registerWindow->findChild<QLabel *>(QStringLiteral("label_file"))
                ->text()
                .contains(m_path));
    QCOMPARE(shownSerialNumbers(table()),
             (QStringList{shown(Stairs), shown(Corridor), shown(Quoted), shown(Store)}));
    const QAbstractItemModel *model = table()->model();
    // The corridor luminaire has three operations, so its row also shows that the latest counts:
    // the temperature reading at five hours, with 27.5 and a success, and not the alarm that ended
    // in a warning.
    const int row = rowOf(Corridor);
    const auto cell = [&](int column) { return model->index(row, column).data().toString(); };
    QCOMPARE(cell(LuminaireTableModel::Place), luminaires[Corridor].place);
    QCOMPARE(cell(LuminaireTableModel::Note), luminaires[Corridor].note);
    QCOMPARE(cell(LuminaireTableModel::Temperature), QStringLiteral("27.5"));
    QCOMPARE(cell(LuminaireTableModel::LastOperation), Expected::temperatureTitle);
    QCOMPARE(cell(LuminaireTableModel::LastOutcome), Expected::success);
    // Times are recorded in UTC and shown in local time, to the minute.
    QCOMPARE(cell(LuminaireTableModel::LastSeen),
             m_history.at(0).started.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    QCOMPARE(model->headerData(LuminaireTableModel::Place, Qt::Horizontal).toString(),
             QStringLiteral("Место"));
}

// Matching Cyrillic in either case is checked on purpose: SQLite's own LIKE folds only ASCII
// letters, so a search left to it would miss "ЭТАЖ 3" when "этаж 3" is typed.
void tst_RegisterWindow::searchesAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("place, lower case finds both cases")
        << "этаж 3" << QStringList{shown(Corridor), shown(Store)};
    QTest::newRow("place, upper case") << "ЭТАЖ" << QStringList{shown(Corridor), shown(Store)};
    QTest::newRow("mixed case") << "лЕСТНИЦА" << QStringList{shown(Stairs)};
    QTest::newRow("note") << "кавычки" << QStringList{shown(Quoted)};
    // A semicolon and an open quote must be searched for as plain characters, not treated as
    // syntax.
    QTest::newRow("note with a separator and quotes") << "; \"кав" << QStringList{shown(Quoted)};
    QTest::newRow("serial number as shown")
        << "0123 4567 89AB CDEF" << QStringList{shown(Corridor)};
    QTest::newRow("serial number without spaces, lower case")
        << "89abcdef" << QStringList{shown(Corridor)};
    // The number is shown as 0011 2233 4455 6677 and the typed space falls elsewhere than its own.
    // With spaces dropped on both sides, 45566 is found within 0011223344556677.
    QTest::newRow("serial number across groups") << "4556 6" << QStringList{shown(Stairs)};
    QTest::newRow("hex digits in serial numbers only") << "a1b2" << QStringList{shown(Quoted)};
    QTest::newRow("nothing") << "нет такого" << QStringList{};
}

void tst_RegisterWindow::searchesAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);

    // Typing is enough; no key is pressed to start the search, so the rows must already be right
    // when it returns.
    search(typed);
    QCOMPARE(shownSerialNumbers(table()), found);
    // One luminaire found is the one looked for: its history is shown at once.
    if (found.size() == 1)
        QVERIFY(history()->toPlainText().contains(Expected::serialShown + found.first()));
    // Clearing the field must bring all the luminaires back, including after a search that found
    // none.
    search(QString());
    QCOMPARE(shownSerialNumbers(table()).size(), int(std::size(luminaires)));
}

void tst_RegisterWindow::sortsByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("serial number, descending")
        << int(LuminaireTableModel::SerialNumber) << int(Qt::DescendingOrder)
        << QStringList{shown(Store), shown(Quoted), shown(Corridor), shown(Stairs)};
    // The quoted luminaire has no place and comes first, as an empty text sorts before the rest.
    // Then come Корпус, Лестница and ЭТАЖ, in alphabetical order.
    QTest::newRow("place") << int(LuminaireTableModel::Place) << int(Qt::AscendingOrder)
                           << QStringList{shown(Quoted), shown(Corridor), shown(Stairs),
                                          shown(Store)};
    // The corridor leads because of its reading at five hours, although it was first seen before
    // the store and the quoted one. The others follow at 3, 2 and 0 minutes.
    QTest::newRow("last seen, newest first")
        << int(LuminaireTableModel::LastSeen) << int(Qt::DescendingOrder)
        << QStringList{shown(Corridor), shown(Store), shown(Quoted), shown(Stairs)};
}

void tst_RegisterWindow::sortsByColumn()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, expected);

    // Setting the indicator sends the same signal as a click on the header, so the table sorts
    // without the mouse being simulated.
    table()->horizontalHeader()->setSortIndicator(column, Qt::SortOrder(order));
    QCOMPARE(shownSerialNumbers(table()), expected);
    // A search keeps the order.
    search(QStringLiteral("этаж"));
    // The search leaves the corridor and the store. Removing the other two from the full list
    // gives the order they must keep relative to each other.
    QStringList searched = expected;
    searched.removeAll(shown(Stairs));
    searched.removeAll(shown(Quoted));
    QCOMPARE(shownSerialNumbers(table()), searched);
}

void tst_RegisterWindow::editsInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");

    // The semicolon and both kinds of quotes check that the text reaches the file and comes back
    // exactly as typed.
    QTest::newRow("place") << int(LuminaireTableModel::Place)
                           << QStringLiteral("Корпус 1; щит «А», \"вход\"");
    QTest::newRow("note") << int(LuminaireTableModel::Note) << QStringLiteral("Заменён плафон");
    // An emptied cell must be saved as empty, not taken for an edit given up.
    QTest::newRow("place cleared") << int(LuminaireTableModel::Place) << QString();
}

// Typed into the table, saved at once: another program reading the file finds it there.
void tst_RegisterWindow::editsInPlace()
{
    QFETCH(int, column);
    QFETCH(QString, typed);

    // Kept through the edit. Rows stand in serial number order in a new window, so a changed place
    // or note does not move this one and the index still points at it.
    const QModelIndex cell = table()->model()->index(rowOf(Stairs), column);
    table()->setCurrentIndex(cell);
    // F2 is handled by the view that has the focus, and it opens the editor on the current cell,
    // so both are set first.
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_F2);
    // The search covers all descendants, so it finds the editor whether the table or the view over
    // its left columns has opened it.
    auto *editor = table()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The editor starts with what the cell held, which would otherwise end up in front of the
    // typed text.
    editor->clear();
    typeText(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);

    // The editor hands its text over once the key has been handled.
    QTRY_COMPARE(cell.data().toString(), typed);
    // A separate register object reads the file itself, so a value held only in the window's
    // memory would not pass.
    LuminaireRegister other;
    QVERIFY(other.open(m_path));
    const auto stored = other.luminaire(luminaires[Stairs].serialNumber);
    QVERIFY(stored);
    QCOMPARE(column == LuminaireTableModel::Place ? stored->place : stored->note, typed);
    QVERIFY(m_registerWindow->findChild<QLabel *>(QStringLiteral("label_status"))
                ->text()
                .contains(shown(Stairs)));
    // Saved edits are searchable at once.
    if (!typed.isEmpty()) {
        // The last six characters in capitals, so "вход" with its quotes is searched as "ВХОД"
        // with them, and плафон as ПЛАФОН. The cleared place is left out, as an empty search would
        // list all four rows.
        search(typed.right(6).toUpper());
        QCOMPARE(shownSerialNumbers(table()), QStringList{shown(Stairs)});
    }
}

// An operation recorded meanwhile in the main window reads the register again only once the
// place being typed has been saved.
void tst_RegisterWindow::editOutlastsARecord()
{
    const QModelIndex cell = table()->model()->index(rowOf(Quoted), LuminaireTableModel::Place);
    table()->setCurrentIndex(cell);
    table()->edit(cell);
    // A QPointer turns null if the editor is deleted, so the check after the refresh can tell that
    // it was lost without touching freed memory.
    const QPointer<QLineEdit> editor = table()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The quoted luminaire has no place yet, so nothing needs clearing and the cell ends up with
    // just this text.
    typeText(editor, QStringLiteral("Щит 7"));
    // Stands in for an operation recorded meanwhile. Reading the rows again at this moment would
    // close the editor and lose the text, so the refresh has to wait for the edit to end.
    m_registerWindow->refresh();
    QVERIFY(editor && !editor->isHidden());
    QTest::keyClick(editor, Qt::Key_Return);
    // The row is worked out anew on each retry, because saving and the postponed reading may both
    // replace the rows in between.
    QTRY_COMPARE(table()->model()->index(rowOf(Quoted), LuminaireTableModel::Place).data(),
                 QVariant(QStringLiteral("Щит 7")));
    QCOMPARE(table()->currentIndex().row(), rowOf(Quoted));
}

void tst_RegisterWindow::historyNewestFirst()
{
    // No luminaire is selected in a new window, so there is no history to show until a row is
    // chosen.
    QVERIFY(history()->toPlainText().isEmpty());
    table()->selectRow(rowOf(Corridor));

    QList<LogLine> expected;
    QStringList times;
    // Five lines for the temperature, three for the alarm and two for the serial number, in that
    // order: ten in all, with nothing between the operations.
    for (const OperationRecord &r : std::as_const(m_history)) {
        expected += linesOf(r);
        times.append(r.started.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    }
    const QList<LogLine> lines = readLog(history());
    QCOMPARE(lines, expected);
    // Times are compared on the title lines, one for each operation, to the second.
    QStringList titleTimes;
    for (const LogLine &line : lines) {
        if (line.kind == MainWindow::Title)
            titleTimes.append(line.time);
    }
    QCOMPARE(titleTimes, times);
    QVERIFY(m_registerWindow->findChild<QLabel *>(QStringLiteral("label_history"))
                ->text()
                .contains(shown(Corridor)));

    table()->selectRow(rowOf(Quoted));
    // The null start time and fresh id do not matter here, since linesOf() uses only the kinds and
    // texts of the entries.
    QCOMPARE(readLog(history()),
             linesOf(operation(luminaires[Quoted].serialNumber, OperationKind::SerialNumber, {})));
}

// A luminaire on a test bench gathers hundreds of operations; they are read as they are scrolled
// to.
void tst_RegisterWindow::historyReadAsScrolled()
{
    // Two full chunks and seven more, so the last read is a partial one. With the operation from
    // init() the store has Count + 1 in all.
    constexpr int Count = RegisterWindow::HistoryChunk * 2 + 7;
    const QByteArray serialNumber = luminaires[Store].serialNumber;
    {
        LuminaireRegister seeded;
        QVERIFY(seeded.open(m_path));
        // A day later than the store's seeded operation and a second apart, so the order is
        // definite and the seeded one comes last.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int i = 0; i < Count; ++i)
            QVERIFY(seeded.record(operation(serialNumber, OperationKind::Alarm, start.addSecs(i))));
    }
    // The operations went in through another register object, so the window is told to read the
    // file again.
    m_registerWindow->refresh();
    table()->selectRow(rowOf(Store));
    // Counts the operations now in the log by their title lines, and keeps the times for the order
    // check at the end.
    const auto titles = [this] {
        QStringList times;
        for (const LogLine &line : readLog(history())) {
            if (line.kind == MainWindow::Title)
                times.append(line.time);
        }
        return times;
    };
    QCOMPARE(titles().size(), RegisterWindow::HistoryChunk);
    QScrollBar *bar = history()->verticalScrollBar();
    // Filling the log must leave it at the top, where the newest operation is. A log scrolled to
    // its end would at once ask for the next chunk.
    QCOMPARE(bar->value(), 0);
    // The two steps expect two chunks, then everything: the seven left over and the seeded one.
    // Inside the loop this name is the expected count and hides the function shown().
    for (int shown : {2 * RegisterWindow::HistoryChunk, Count + 1}) {
        // Reaching the end asks for the next chunk. The added lines raise the maximum, so the same
        // call moves the bar again on the next pass.
        bar->setValue(bar->maximum());
        QCOMPARE(titles().size(), shown);
    }
    QStringList sorted = titles();
    // Compared as dates, because the day comes first in the text: the 1st of a month would
    // otherwise sort before the 31st of the month before.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        const auto time = [](const QString &t) {
            return QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        };
        return time(a) > time(b);
    });
    QCOMPARE(titles(), sorted);
}

void tst_RegisterWindow::exportsCsv()
{
    // Gives the lines of an exported file without its UTF-8 byte-order mark. If the mark is
    // missing, a single line saying so comes back, which fails the row counts below.
    const auto rows = [](const QString &path) {
        const QByteArray bytes = fileBytes(path);
        if (!bytes.startsWith("\xEF\xBB\xBF"))
            return QStringList{QStringLiteral("no byte-order mark")};
        return QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };

    const QString all = file(QStringLiteral("все.csv"));
    QVERIFY(m_registerWindow->exportLuminaires(all));
    // The header line and four luminaires.
    QCOMPARE(rows(all).size(), 1 + int(std::size(luminaires)));
    QVERIFY(m_registerWindow->findChild<QLabel *>(QStringLiteral("label_status"))
                ->text()
                .contains(all));

    search(QStringLiteral("этаж 3"));
    const QString found = file(QStringLiteral("найденные.csv"));
    QVERIFY(m_registerWindow->exportLuminaires(found));
    const QStringList foundRows = rows(found);
    // The header and the two luminaires the search leaves, in the table's order. An export covers
    // what is shown, not the whole register.
    QCOMPARE(foundRows.size(), 3);
    QVERIFY(foundRows.at(1).startsWith(shown(Corridor) + QLatin1Char(';')));
    QVERIFY(foundRows.at(2).startsWith(shown(Store) + QLatin1Char(';')));

    // The history of the selected luminaire, and of all the search shows.
    table()->selectRow(rowOf(Corridor));
    const QString selectedHistory = file(QStringLiteral("история.csv"));
    QVERIFY(m_registerWindow->exportHistory(selectedHistory, RegisterWindow::Scope::Selected));
    const QStringList historyText = rows(selectedHistory);
    // A history row starts with the serial number: 16 hex digits and 3 spaces make the 19
    // characters before the semicolon. Counting only such lines leaves out the header.
    QCOMPARE(historyText.filter(QRegularExpression(QStringLiteral("^[0-9A-F ]{19};"))).size(),
             m_history.size());
    QVERIFY(QString::fromUtf8(fileBytes(selectedHistory)).contains(Expected::temperatureTitle));
    // The search for "этаж 3" is still in force, so this covers the corridor's three operations
    // and the store's one, whichever row is selected.
    const QString shownHistory = file(QStringLiteral("история-всех.csv"));
    QVERIFY(m_registerWindow->exportHistory(shownHistory, RegisterWindow::Scope::Shown));
    QCOMPARE(
        rows(shownHistory).filter(QRegularExpression(QStringLiteral("^[0-9A-F ]{19};"))).size(),
        m_history.size() + 1);

    // A file that cannot be written is said so, and nothing is left half written.
    const QString blocked = file(QStringLiteral("нет/такой/папки.csv"));
    // The folders in this path do not exist and must not be created by the export. It has to
    // return false and say so in the status line.
    QVERIFY(!m_registerWindow->exportLuminaires(blocked));
    QVERIFY(!QFile::exists(blocked));
    QVERIFY(m_registerWindow->findChild<QLabel *>(QStringLiteral("label_status"))
                ->text()
                .startsWith(QStringLiteral("Не удалось сохранить")));
}

bool tst_RegisterWindow::report(const QString &path, RegisterWindow::Scope scope)
{
    // The spy is connected before the report is started, so that the result sent with the signal
    // is recorded.
    QSignalSpy finished(m_registerWindow, &RegisterWindow::reportFinished);
    // A report that could not be started is given up at once, without the wait of up to 30
    // seconds. The signal's first argument says whether the file was written.
    return m_registerWindow->saveReport(path, scope) && finished.wait(30'000) &&
           finished.first().first().toBool();
}

void tst_RegisterWindow::reportAsPdf()
{
    // Sets the site the report dialog would otherwise ask for; the cases here call saveReport()
    // directly and no dialog opens.
    ReportDialog::rememberSite(QStringLiteral("Склад № 4"));
    search(QStringLiteral("этаж"));
    const QString path = file(QStringLiteral("передача.pdf"));
    QVERIFY(report(path, RegisterWindow::Scope::Shown));
    QVERIFY(fileBytes(path).startsWith("%PDF-"));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(Expected::handoverTitle), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Объект: Склад № 4")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Период: за всё время")));
    QVERIFY(text.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    // Only the first word of the place is looked for, Корпус or ЭТАЖ, because a longer place may
    // be broken over several lines in its cell.
    for (int l : {Corridor, Store}) {
        QVERIFY2(text.contains(shown(l)), qPrintable(text));
        QVERIFY2(text.contains(luminaires[l].place.section(QLatin1Char(' '), 0, 0)),
                 qPrintable(text));
    }
    QVERIFY(!text.contains(shown(Stairs)));
    // The corridor's last temperature with a decimal comma, its note, and its last result when
    // it came.
    QVERIFY(text.contains(QStringLiteral("27,5")));
    // A date cannot trip this check: days and months are printed with two digits, so the 27th of
    // May contains 27.05 and not 27.5.
    QVERIFY(!text.contains(QStringLiteral("27.5")));
    QVERIFY(text.contains(luminaires[Corridor].note));
    QVERIFY(text.contains(Expected::resultFine));
    QVERIFY(text.contains(
        m_history.first().started.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    QVERIFY(text.contains(Expected::pageOf(1, 1)));
    // Where it was made only when asked for.
    for (const QString &private_ : {m_path, Workplace::user(), Workplace::host()})
        QVERIFY2(!text.contains(private_), qPrintable(private_));
    // The same report is made again over the same file, so what changes in the text comes from
    // this setting.
    m_registerWindow->setReportDetails(true);
    QVERIFY(report(path, RegisterWindow::Scope::Shown));
    const QString detailed = pdfText(path);
    QVERIFY2(detailed.contains(Workplace::user()), qPrintable(detailed));

    // The selected rows only.
    search(QString());
    // The search is cleared first because the stairs luminaire was not among the rows found and
    // could not be selected.
    table()->selectRow(rowOf(Stairs));
    QVERIFY(report(path, RegisterWindow::Scope::Selected));
    const QString selected = pdfText(path);
    QVERIFY2(selected.contains(shown(Stairs)), qPrintable(selected));
    QVERIFY(!selected.contains(shown(Corridor)));
}

void tst_RegisterWindow::searchKeys_data()
{
    // The stays column says whether the window is still open after the key; searchAfter and
    // inTable are checked only if it is.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QString>("searchAfter");
    QTest::addColumn<bool>("inTable");

    QTest::newRow("Enter goes to what was found")
        << "этаж" << int(Qt::Key_Return) << true << "этаж" << true;
    // The keypad sends Key_Enter and the main key Key_Return, so both have to be handled.
    QTest::newRow("Enter of the keypad") << "этаж" << int(Qt::Key_Enter) << true << "этаж" << true;
    // With no row to go to, the focus stays in the field and the text can be corrected.
    QTest::newRow("Enter finding nothing")
        << "нет такого" << int(Qt::Key_Return) << true << "нет такого" << false;
    QTest::newRow("Esc clears a search") << "этаж" << int(Qt::Key_Escape) << true << "" << false;
    QTest::newRow("Esc with nothing searched closes")
        << "" << int(Qt::Key_Escape) << false << "" << false;
}

// Typing searches, Enter takes the search to the table, Esc clears it and then closes: the window
// never closes on Enter.
void tst_RegisterWindow::searchKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, stays);
    QFETCH(QString, searchAfter);
    QFETCH(bool, inTable);

    // The window may be deleted as it closes. The QPointer then becomes null, and the visibility
    // check below stops before using it.
    const QPointer<RegisterWindow> window = m_registerWindow;
    auto *field = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_search"));
    // Keyboard focus is given only within the active window, so this comes before setFocus().
    window->activateWindow();
    field->setFocus();
    search(typed);
    QTest::keyClick(field, Qt::Key(key));
    QCoreApplication::processEvents();
    QCOMPARE(window && window->isVisible(), stays);
    // The search field belongs to the closed window, so nothing below may run for that row.
    if (!stays)
        return;
    QCOMPARE(field->text(), searchAfter);
    QCOMPARE(table()->hasFocus(), inTable);
    if (inTable)
        QCOMPARE(table()->currentIndex().row(), 0);
}

// Esc gives up the cell being typed: the register keeps what it had, the window stays.
void tst_RegisterWindow::escapeInACell()
{
    const QModelIndex cell = table()->model()->index(rowOf(Stairs), LuminaireTableModel::Place);
    table()->setCurrentIndex(cell);
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_F2);
    auto *editor = table()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Text added to the place or typed over it, either way an unfinished edit that must not be
    // saved.
    typeText(editor, QStringLiteral(" — не то"));
    // The editor must use up this key. If it reached the window, it could close it, as it does
    // from an empty search field.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(m_registerWindow->isVisible());
    QCOMPARE(cell.data().toString(), luminaires[Stairs].place);
    LuminaireRegister other;
    QVERIFY(other.open(m_path));
    // The number was recorded in init(), so the result is dereferenced without a check. The file
    // is read on its own, as the table could show the old text over a saved change.
    QCOMPARE(other.luminaire(luminaires[Stairs].serialNumber)->place, luminaires[Stairs].place);
}

// Tab moves on to the window's next control, as in every other list of the window: walking the
// cells would leave the buttons under the table out of the keyboard's reach.
void tst_RegisterWindow::tabLeavesTheTable()
{
    m_registerWindow->activateWindow();
    // hasFocus() is true only in an active window, and the window system may take a moment to
    // activate it.
    QVERIFY(QTest::qWaitForWindowActive(m_registerWindow));
    table()->setCurrentIndex(table()->model()->index(0, LuminaireTableModel::Place));
    table()->setFocus();
    QTRY_VERIFY(table()->hasFocus());
    // A QTableView normally takes Tab to move to the next cell, so the table has to have that
    // turned off for the focus to leave.
    QTest::keyClick(table(), Qt::Key_Tab);
    QTRY_VERIFY(!table()->hasFocus());
    QCOMPARE(table()->currentIndex().row(), 0);
}

void tst_RegisterWindow::periodNarrowsEverything_data()
{
    // The from and to columns are days counted from today and are used only with the technician's
    // own dates.
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<int>("storeOperations");

    const QStringList all{shown(Stairs), shown(Corridor), shown(Quoted), shown(Store)};
    // The store has two operations by then, the one from init() and one recorded now by the case.
    // Today covers the second, the days before today the first.
    QTest::newRow("all time") << int(PeriodBar::AllTime) << 0 << 0 << all << 2;
    QTest::newRow("today") << int(PeriodBar::Today) << 0 << 0 << QStringList{shown(Store)} << 1;
    QTest::newRow("the days before today") << int(PeriodBar::OwnDates) << -3 << -1 << all << 1;
    QTest::newRow("long ago") << int(PeriodBar::OwnDates) << -30 << -20 << QStringList{} << 0;
}

// The table shows the luminaires met in the period, the history its operations, and the exports
// follow.
void tst_RegisterWindow::periodNarrowsEverything()
{
    QFETCH(int, choice);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, found);
    QFETCH(int, storeOperations);

    {
        // One operation at this moment gives the store something today, while the other three were
        // last seen on earlier days.
        LuminaireRegister seeded;
        QVERIFY(seeded.open(m_path));
        QVERIFY(seeded.record(operation(luminaires[Store].serialNumber, OperationKind::Alarm,
                                        QDateTime::currentDateTimeUtc())));
    }
    m_registerWindow->refresh();
    PeriodBar *bar = m_registerWindow->periodBar();
    // Own dates are chosen in the list as a user does and then filled in. The choice doubles as
    // the list's index, so the enumeration and the list must keep the same order.
    if (choice == PeriodBar::OwnDates) {
        bar->findChild<QComboBox *>(QStringLiteral("comboBox_period"))
            ->setCurrentIndex(PeriodBar::OwnDates);
        bar->setDates(QDate::currentDate().addDays(from), QDate::currentDate().addDays(to));
    } else {
        bar->choose(PeriodBar::Choice(choice));
    }
    QCOMPARE(shownSerialNumbers(table()), found);
    // For a period without the store there is no row to select, and rowOf() would give -1.
    if (found.contains(shown(Store))) {
        table()->selectRow(rowOf(Store));
        int titles = 0;
        for (const LogLine &line : readLog(history()))
            titles += line.kind == MainWindow::Title;
        QCOMPARE(titles, storeOperations);
    }
    const QString csv = file(QStringLiteral("период.csv"));
    QVERIFY(m_registerWindow->exportLuminaires(csv));
    // Each line ends with a line break, the header too, so a period with no luminaires still gives
    // one.
    QCOMPARE(QString::fromUtf8(fileBytes(csv)).count(QStringLiteral("\r\n")), 1 + found.size());
    const QString historyCsv = file(QStringLiteral("период-история.csv"));
    QVERIFY(m_registerWindow->exportHistory(historyCsv, RegisterWindow::Scope::Shown));
    const int exported = QString::fromUtf8(fileBytes(historyCsv))
                             .count(QRegularExpression(QStringLiteral(
                                 "\r\n[0-9A-F]{4} [0-9A-F]{4} [0-9A-F]{4} [0-9A-F]{4};")));
    // The corridor counts three whenever it is listed, as its operations all fall on earlier days.
    // The totals for the four rows are 7, 1, 6 and 0.
    int expected = 0;
    for (const QString &serial : found)
        expected += serial == shown(Store)      ? storeOperations
                    : serial == shown(Corridor) ? (from == 0 ? 3 : 3)
                                                : 1;
    QCOMPARE(exported, expected);
}

// A place longer than its column is read whole in its tooltip, and the column can be widened.
void tst_RegisterWindow::longPlaceShownWhole()
{
    const QString place = QStringLiteral("Корпус 2, этаж 3, коридор между лестницей Б и "
                                         "серверной, над дверью аварийного выхода, слева");
    const QModelIndex cell = table()->model()->index(rowOf(Stairs), LuminaireTableModel::Place);
    // Written through the model, as an editor does on commit, so the new place is saved and the
    // tooltip follows from it.
    QVERIFY(table()->model()->setData(cell, place));
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), place);
    QVERIFY(table()
                ->model()
                ->index(rowOf(Stairs), LuminaireTableModel::SerialNumber)
                .data(Qt::ToolTipRole)
                .isNull());
    // Interactive means the column's edge can be dragged; a stretched or fixed column could not be
    // widened by hand.
    QCOMPARE(table()->horizontalHeader()->sectionResizeMode(LuminaireTableModel::Place),
             QHeaderView::Interactive);
    // Makes sure the place really is cut off at the default width, or the widening below would
    // prove nothing.
    QVERIFY(table()->columnWidth(LuminaireTableModel::Place) <
            table()->fontMetrics().horizontalAdvance(place));
    // A double click on the column's edge fits it to what it shows.
    emit table()->horizontalHeader()->sectionHandleDoubleClicked(LuminaireTableModel::Place);
    QVERIFY(table()->columnWidth(LuminaireTableModel::Place) >=
            table()->fontMetrics().horizontalAdvance(place));
}

// Closed and opened again, the window stands where it stood, its columns as wide and its rows in
// the order they were.
void tst_RegisterWindow::remembersColumnsAndOrder()
{
    // These are set before closing because the new window can only learn them from what the old
    // one saved.
    table()->setColumnWidth(LuminaireTableModel::Place, 333);
    table()->horizontalHeader()->setSortIndicator(LuminaireTableModel::LastSeen,
                                                  Qt::DescendingOrder);
    m_registerWindow->resize(700, 450);
    m_registerWindow->move(40, 30);
    const QStringList order = shownSerialNumbers(table());
    const QRect geometry = m_registerWindow->geometry();
    m_registerWindow->close();
    // The closed window deletes itself a little later, and m_registerWindow dangles from then on.
    // Waiting ensures that the next call builds a new window instead of showing the old one.
    QTRY_VERIFY(!m_window->findChild<RegisterWindow *>());

    m_registerWindow = m_window->showRegisterWindow();
    QCOMPARE(table()->columnWidth(LuminaireTableModel::Place), 333);
    QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(),
             int(LuminaireTableModel::LastSeen));
    QCOMPARE(table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(shownSerialNumbers(table()), order);
    QCOMPARE(m_registerWindow->geometry(), geometry);
}

// What the window just did is in the register window as the log showed it: the simulated
// luminaire is the corridor's.
void tst_RegisterWindow::showsAnOperationJustRun()
{
    // The harness has its own main window on the same file, so the fixture's goes first.
    // m_registerWindow dangles from here, so the views are kept in local variables and table() and
    // history() are not used.
    m_window.reset();
    WindowHarness h;
    h.window.useRegister(m_path);
    // The rest depends on the simulated luminaire being the seeded corridor, so a mismatch is
    // caught here and not as a puzzling failure later.
    QCOMPARE(shownSerial, shown(Corridor));
    RegisterWindow *registerWindow = h.window.showRegisterWindow();
    auto *view = registerWindow->findChild<QTableView *>(QStringLiteral("tableView_luminaires"));
    auto *shownHistory =
        registerWindow->findChild<QTextBrowser *>(QStringLiteral("textBrowser_history"));
    view->selectRow(shownSerialNumbers(view).indexOf(shownSerial));
    // Before the request the newest operation is the seeded temperature reading. The serial number
    // read below must take its place on top.
    QCOMPARE(readLog(shownHistory).first(), temperatureTitle);

    h.click(Widget::request);
    const QList<LogLine> logged = h.newLines();
    QCOMPARE(logged, (QList<LogLine>{requestTitle, serialNumberShown}));
    // The first read of the session opens the place and note at once.
    auto *placeField = h.window.findChild<QLineEdit *>(QString::fromLatin1(Widget::place));
    // The field is usable once the main window knows which luminaire it talks to, and shows the
    // place stored for it in the register.
    QVERIFY(placeField->isEnabled());
    QCOMPARE(placeField->text(), luminaires[Corridor].place);
    // Still the chosen luminaire, its newest operation on top.
    QCOMPARE(view->model()->index(view->currentIndex().row(), 0).data().toString(), shownSerial);
    // The log and the history are filled by different routes, one live and one from the file, and
    // must give the same lines in the same order.
    QCOMPARE(readLog(shownHistory).mid(0, logged.size()), logged);

    // Typed in the table, it is in the window's own place field at once.
    const QModelIndex place =
        view->model()->index(view->currentIndex().row(), LuminaireTableModel::Place);
    QVERIFY(view->model()->setData(place, QStringLiteral("Щит 4")));
    QCOMPARE(placeField->text(), QStringLiteral("Щит 4"));
}

void tst_RegisterWindow::saysWhenRegisterIsNotKept()
{
    // A folder cannot be made inside a file.
    const QString blocker = file(QStringLiteral("файл"));
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    m_window->useRegister(blocker + QStringLiteral("/register.sqlite"));
    // Changing the register closes the window that showed the old one, so the pointer from init()
    // must not be used below.
    QVERIFY(!m_window->findChild<RegisterWindow *>());
    RegisterWindow *notKept = m_window->showRegisterWindow();
    QVERIFY(notKept->findChild<QLabel *>(QStringLiteral("label_file"))
                ->text()
                .startsWith(QStringLiteral("Реестр не ведётся: ")));
    QVERIFY(!notKept->findChild<QLineEdit *>(QStringLiteral("lineEdit_search"))->isEnabled());
    // Either of the two table views will do here, as both show the same model.
    QCOMPARE(notKept->findChild<QTableView *>()->model()->rowCount(), 0);
    QVERIFY(!notKept->exportLuminaires(file(QStringLiteral("пусто.csv"))));
}

void tst_RegisterWindow::luminaireKeptInSight_data()
{
    // The narrowest column asks for the window's minimum width instead of the screen's.
    QTest::addColumn<bool>("narrowest");
    QTest::addColumn<bool>("scrolledToEnd");

    // The whole of a small screen: 800×600, or as much of it as 150 % leaves when the suite runs
    // scaled.
    QTest::newRow("the whole screen") << false << false;
    QTest::newRow("the whole screen, scrolled to the last column") << false << true;
    QTest::newRow("the window at its narrowest, scrolled to the last column") << true << true;
}

// Whichever way the table is scrolled, each row says which luminaire it is and where it hangs, its
// serial number whole; the check's verdict and date stand right beside them.
void tst_RegisterWindow::luminaireKeptInSight()
{
    using Model = LuminaireTableModel;
    QFETCH(bool, narrowest);
    QFETCH(bool, scrolledToEnd);

    const QSize screen = m_registerWindow->screen()->availableGeometry().size();
    // A width of 1 is raised by the window to the least it allows, so the test need not know that
    // number.
    m_registerWindow->resize(narrowest ? QSize(1, screen.height()) : screen);
    QTRY_VERIFY(table()->width() < m_registerWindow->width());
    QTableView *kept = keptView();
    QVERIFY(kept);
    QVERIFY(kept->isVisible());
    QScrollBar *sideways = table()->horizontalScrollBar();
    // If all columns fitted, the checks below would hold even with nothing kept in place.
    QVERIFY2(sideways->maximum() > 0, "every column fits: nothing here is scrolled");
    if (scrolledToEnd)
        sideways->setValue(sideways->maximum());
    QCOMPARE(kept->geometry().left(), table()->viewport()->geometry().left());
    QVERIFY(kept->width() < table()->viewport()->width());
    const QRect keptSight = kept->viewport()->rect();
    for (int row = 0; row < table()->model()->rowCount(); ++row) {
        for (const int column : {Model::SerialNumber, Model::Place}) {
            const QModelIndex cell = table()->model()->index(row, column);
            // The whole cell must lie within the view, not just a part of it. A cell of the
            // table's model can be looked up in the other view because the two share that model.
            QVERIFY2(keptSight.contains(kept->visualRect(cell)),
                     qPrintable(cell.data().toString()));
        }
    }
    // Wide enough for any number, each of its digits the font's widest: none is ever elided.
    const int margin =
        table()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table()) + 1;
    for (const char digit : QByteArrayLiteral("0123456789ABCDEF")) {
        // Sixteen equal digits make eight bytes, for example 8888 8888 8888 8888. Trying all
        // sixteen digits finds the widest in whatever font is in use.
        const QString widest = SerialNumber::shown(QByteArray::fromHex(QByteArray(16, digit)));
        QVERIFY2(kept->columnWidth(Model::SerialNumber) >=
                     kept->fontMetrics().horizontalAdvance(widest) + 2 * margin,
                 qPrintable(widest));
    }

    // The part of the table not covered by the kept view, where the scrolled columns can actually
    // be seen.
    const QRect sight = table()->viewport()->rect().adjusted(kept->width(), 0, 0, 0);
    const QList<int> besideOrLast = scrolledToEnd ? QList<int>{Model::ColumnCount - 1}
                                                  : QList<int>{Model::LastVerdict, Model::NextDue};
    for (const int column : besideOrLast) {
        const QRect cell = table()->visualRect(table()->model()->index(0, column));
        // The column must begin in sight; its right part may still be cut off by the edge of the
        // window.
        QVERIFY2(sight.contains(cell.topLeft()) && cell.left() < sight.right(),
                 qPrintable(table()->model()->headerData(column, Qt::Horizontal).toString()));
    }
}

void tst_RegisterWindow::overdueRowsMarked_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

// A luminaire overdue, or not passed at its last check, stands out across its whole row, in a
// colour that reads in the desktop's palette, and says why to a tooltip and a screen reader.
void tst_RegisterWindow::overdueRowsMarked()
{
    using Model = LuminaireTableModel;
    QFETCH(bool, dark);

    const QPalette before = QApplication::palette();
    // The palette belongs to the application and would carry over into later cases. The guard also
    // restores it when a failed check returns early.
    const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
    if (dark) {
        QPalette palette;
        for (const auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
            palette.setColor(role, QColor(0x2b, 0x2b, 0x2b));
        palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, QColor(0xe6, 0xe6, 0xe6));
        QApplication::setPalette(palette);
    }
    {
        LuminaireRegister r;
        QVERIFY(r.open(m_path));
        // Noon keeps the dates of the checks clear of midnight, so the count of days comes out the
        // same at whatever hour the test runs.
        const QDateTime noon(QDate::currentDate(), QTime(12, 0));
        // Checked 400 days ago and due again after 365, so it is 400 - 365 = 35 days overdue, the
        // number expected in the text below.
        QVERIFY(r.record(
            checkOn(luminaires[Stairs].serialNumber, noon.addDays(-400), Verdict::Fit, 365)));
        // Not due for another 364 days, but marked because the check was not passed. The corridor,
        // with the same dates and a pass, must stay unmarked.
        QVERIFY(r.record(
            checkOn(luminaires[Quoted].serialNumber, noon.addDays(-1), Verdict::NotFit, 365)));
        QVERIFY(r.record(
            checkOn(luminaires[Corridor].serialNumber, noon.addDays(-1), Verdict::Fit, 365)));
    }
    m_registerWindow->refresh();
    // A chosen row shows the selection's colour instead.
    table()->selectionModel()->clear();

    // Taken from the table's own palette, as the colour has to suit the light and the dark one.
    // The contrast check below asks that the text stays readable on it.
    const QColor mark = DueDelegate::overdueBackground(table()->palette());
    QVERIFY(LogColours::contrast(table()->palette().color(QPalette::Text), mark) >=
            LogColours::ReadableContrast);
    // An empty text means that the row is not to be marked. The store has never been checked, and
    // that alone does not count as overdue.
    const struct
    {
        int luminaire;
        QString why;
    } expected[] = {
        {Stairs, QStringLiteral("Срок проверки истёк 35 дн. назад")},
        {Quoted, QStringLiteral("Последняя проверка не пройдена: не годен")},
        {Corridor, QString()},
        {Store, QString()},
    };
    for (const auto &luminaire : expected) {
        const int row = rowOf(luminaire.luminaire);
        const bool marked = !luminaire.why.isEmpty();
        for (int column = 0; column < Model::ColumnCount; ++column) {
            const QModelIndex cell = table()->model()->index(row, column);
            const QString at = shown(luminaire.luminaire) + QLatin1Char('/') +
                               table()->model()->headerData(column, Qt::Horizontal).toString();
            // The not passed luminaire also has the Overdue state, so both reasons lead to one
            // mark and differ only in the text.
            QCOMPARE(Model::Due(cell.data(Model::DueRole).toInt()) == Model::Due::Overdue, marked);
            QCOMPARE(cell.data(Qt::AccessibleDescriptionRole).toString(), luminaire.why);
            if (marked)
                QVERIFY2(cell.data(Qt::ToolTipRole).toString().contains(luminaire.why),
                         qPrintable(at));
            // As painted, wherever the column is.
            table()->scrollTo(cell);
            // The first columns are painted by the view lying on top, so their colour must be
            // taken from there; the table's own cells are hidden beneath it.
            QTableView *view = column < Model::NamingColumns ? keptView() : table();
            const QImage shot = view->viewport()->grab().toImage();
            // Two pixels in from the corner is the cell's background, clear of the grid line and
            // ahead of the text.
            const QPoint inside = view->visualRect(cell).topLeft() + QPoint(2, 2);
            QVERIFY2(view->viewport()->rect().contains(inside), qPrintable(at));
            // The picture is in device pixels and the point in logical ones. At a scale of 1.5 the
            // point (10, 20) is the pixel (15, 30).
            const QColor painted = shot.pixelColor(inside * shot.devicePixelRatio());
            // Checked both ways: a marked row must have the colour in each column, and an unmarked
            // one in none.
            QVERIFY2((painted == mark) == marked,
                     qPrintable(at + QLatin1String(": ") + painted.name()));
        }
    }
}

void tst_RegisterWindow::sortsFromTheKeyboard_data()
{
    using Model = LuminaireTableModel;
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inSearch");
    QTest::addColumn<int>("sortedBy");
    QTest::addColumn<int>("sortedOrder");

    QTest::newRow("Ctrl+Shift+→: the next column")
        << int(Model::SerialNumber) << int(Qt::AscendingOrder) << int(Qt::Key_Right) << false
        << int(Model::Place) << int(Qt::AscendingOrder);
    // The columns wrap round, and the descending order is kept while the column changes.
    QTest::newRow("Ctrl+Shift+←: from the first column to the last")
        << int(Model::SerialNumber) << int(Qt::DescendingOrder) << int(Qt::Key_Left) << false
        << int(Model::ColumnCount - 1) << int(Qt::DescendingOrder);
    QTest::newRow("Ctrl+Shift+↓: descending")
        << int(Model::NextDue) << int(Qt::AscendingOrder) << int(Qt::Key_Down) << false
        << int(Model::NextDue) << int(Qt::DescendingOrder);
    QTest::newRow("Ctrl+Shift+↑: ascending")
        << int(Model::LastSeen) << int(Qt::DescendingOrder) << int(Qt::Key_Up) << false
        << int(Model::LastSeen) << int(Qt::AscendingOrder);
    // In a text field Ctrl+Shift with an arrow selects by words, so the table's shortcut must
    // leave these keys alone there.
    QTest::newRow("in the search the keys select words")
        << int(Model::Place) << int(Qt::AscendingOrder) << int(Qt::Key_Left) << true
        << int(Model::Place) << int(Qt::AscendingOrder);
}

// The order is chosen from the keyboard as by a header's click: the register sorts, both headers
// show it, the chosen luminaire stays chosen and the window says which order it is.
void tst_RegisterWindow::sortsFromTheKeyboard()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(int, key);
    QFETCH(bool, inSearch);
    QFETCH(int, sortedBy);
    QFETCH(int, sortedOrder);

    m_registerWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_registerWindow));
    // Sets the starting order; the key pressed below must change just the column or just the
    // direction from here.
    table()->sortByColumn(column, Qt::SortOrder(order));
    table()->selectRow(rowOf(Corridor));
    auto *field = m_registerWindow->findChild<QLineEdit *>(QStringLiteral("lineEdit_search"));
    QWidget *typedInto = table();
    if (inSearch) {
        // The corridor must stay among the rows found, since the last checks expect it still to be
        // chosen. The cursor ends up after the text, so the key has a word to its left to select.
        field->setText(QStringLiteral("этаж 3"));
        typedInto = field;
    }
    typedInto->setFocus();
    QTRY_VERIFY(typedInto->hasFocus());
    QTest::keyClick(typedInto, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);

    // The view is given the register's model directly, without a proxy between them, so the cast
    // holds and a row of the table is a row of the model.
    const auto *model = static_cast<const LuminaireTableModel *>(table()->model());
    QCOMPARE(model->sortColumn(), sortedBy);
    QCOMPARE(model->sortOrder(), Qt::SortOrder(sortedOrder));
    for (const QTableView *view : {table(), keptView()}) {
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), sortedBy);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::SortOrder(sortedOrder));
    }
    // The row may have moved with the sorting, so the luminaire is compared by its serial number
    // and not by row.
    QCOMPARE(model->serialNumber(table()->currentIndex().row()), luminaires[Corridor].serialNumber);
    const QString status =
        m_registerWindow->findChild<QLabel *>(QStringLiteral("label_status"))->text();
    if (inSearch) {
        // Shows that the key did reach the field, and that the unchanged order is not just a lost
        // key press.
        QVERIFY(field->hasSelectedText());
    } else {
        QVERIFY2(status.contains(model->headerData(sortedBy, Qt::Horizontal).toString()),
                 qPrintable(status));
    }
    // Said where the technician looks for it.
    QVERIFY(table()->horizontalHeader()->toolTip().contains(QStringLiteral("Ctrl+Shift+")));
}

void tst_RegisterWindow::fileDialogsOpenWhereTheFilesAre_data()
{
    // The opener is a kind and an object name with a colon between them: a button is clicked, an
    // action triggered, and for a menu the last entry of the button's menu is used.
    QTest::addColumn<QString>("opener");
    // Empty for no plan, own for a plan in a folder that exists, gone for one whose folder is
    // never made.
    QTest::addColumn<QString>("planInUse");
    QTest::addColumn<bool>("inPlans");

    QTest::newRow("luminaires to CSV") << "button:pushButton_exportLuminaires"
                                       << "" << false;
    QTest::newRow("history to CSV") << "menu:pushButton_exportHistory"
                                    << "" << false;
    QTest::newRow("handover report") << "menu:pushButton_report"
                                     << "" << false;
    QTest::newRow("check certificates") << "menu:pushButton_certificates"
                                        << "" << false;
    QTest::newRow("the log") << "action:action_saveLog"
                             << "" << false;
    QTest::newRow("register backup") << "action:action_backupRegister"
                                     << "" << false;
    QTest::newRow("register restore") << "action:action_restoreRegister"
                                      << "" << false;
    QTest::newRow("plan, none chosen") << "action:action_plan"
                                       << "" << true;
    QTest::newRow("plan, the one in use") << "action:action_plan"
                                          << "own" << false;
    QTest::newRow("plan whose folder is gone") << "action:action_plan"
                                               << "gone" << true;
}

// A file dialog opens where the technician's files are: the plans for a plan, and for everything
// else the folder a file was last saved in, also in a run before.
void tst_RegisterWindow::fileDialogsOpenWhereTheFilesAre()
{
    QFETCH(QString, opener);
    QFETCH(QString, planInUse);
    QFETCH(bool, inPlans);

    const QString plans = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/talvera/plans");
    QVERIFY(QDir().mkpath(plans));
    // The plans folder lies outside the case's temporary folder, so it has to be removed
    // separately, on early returns too.
    const auto removePlans = qScopeGuard([plans] { QDir(plans).removeRecursively(); });
    // A documents folder, as every desktop has: where the dialogs opened before any file was saved.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    const QString saved = file(QStringLiteral("выгрузки"));
    QVERIFY(QDir().mkpath(saved));
    const QString csv = saved + QStringLiteral("/реестр.csv");
    // The first export only sets up the case: saving a file here is what makes this folder the
    // remembered one. Where that dialog opened is not looked at.
    dialogFolder(
        [this] {
            m_registerWindow
                ->findChild<QPushButton *>(QStringLiteral("pushButton_exportLuminaires"))
                ->click();
        },
        csv);
    // Shows that the dialog was answered and the file written, without which there would be no
    // folder to remember.
    QVERIFY(QFile::exists(csv));

    // The next run.
    m_window.reset();
    // The old window is gone before the new one is made, so the folder can reach it only through
    // what was saved, as in another run of the program.
    m_window = std::make_unique<MainWindow>();
    m_window->useRegister(m_path);
    m_window->show();
    m_registerWindow = m_window->showRegisterWindow();
    QString expected = inPlans ? plans : saved;
    if (!planInUse.isEmpty()) {
        // Just a path so far. It is created for own and left missing for gone, where the dialog
        // must fall back to the plans folder.
        const QString folder = file(planInUse);
        if (planInUse == QLatin1String("own")) {
            QVERIFY(QDir().mkpath(folder));
            expected = folder;
        }
        m_window->findChild<CheckActions *>()->usePlan(folder + QStringLiteral("/план.json"));
    }
    // The plan in use would otherwise be remembered for the next row. Declared after the other
    // guard, so it runs before it, while the window still exists.
    const auto noPlan = qScopeGuard([this] { m_window->findChild<CheckActions *>()->usePlan({}); });
    const QString kind = opener.section(QLatin1Char(':'), 0, 0);
    const QString name = opener.section(QLatin1Char(':'), 1);
    // No file is given, so the dialog is cancelled once its folder has been read and nothing is
    // saved or restored.
    const QString folder = dialogFolder([&] {
        if (kind == QLatin1String("action")) {
            m_window->findChild<QAction *>(name)->trigger();
            return;
        }
        auto *button = m_registerWindow->findChild<QPushButton *>(name);
        if (kind == QLatin1String("button"))
            button->click();
        else
            button->menu()->actions().constLast()->trigger();
    });
    // Canonical paths make a folder reached through a symbolic link equal to itself. For a path
    // that does not exist the result is empty, so the "no file dialog" text cannot match.
    QCOMPARE(QFileInfo(folder).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
}

// Supplies main() with a QApplication and runs the class. The generated file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_RegisterWindow)
#include "tst_registerwindow.moc"
