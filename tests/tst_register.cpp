/*
 * Runs operations through the real window or the talvera-cli program against a simulated device,
 * then reads the SQLite register back on a separate connection and compares it with what was shown
 * or printed. Other tests drive LuminaireRegister directly, for edits, searches, upgrades and
 * exports. A test points the window or program at a register before the operation it checks, and
 * opens its Snapshot only once that operation has ended. Register files live in a temporary folder
 * per test, except where the window's default place is itself under test; that one is cleared
 * before and after.
 */
#include "loglines.h"
#include "luminaireregister.h"
#include "metatypes.h"
#include "programrun.h"
#include "registerbacklog.h"
#include "serial.h"
#include "simdevice.h"
#include "windowharness.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The raw bytes of the simulated device's serial number. shownSerial is the same number in the
// form the window shows and accepts.
const QByteArray serialNumber = QByteArray::fromHex("0123456789ABCDEF");

QString registerPath(const QTemporaryDir &dir)
{
    // Only names the file; it comes into being when a register is first opened there, and goes
    // with the temporary folder.
    return dir.filePath(QStringLiteral("register.sqlite"));
}

// The window's log lines as the register keeps them.
QList<OperationRecord::Entry> entriesOf(const Lines &lines)
{
    QList<OperationRecord::Entry> entries;
    for (const LogLine &line : lines)
        entries.append({LogKind(line.kind), line.text});
    return entries;
}

// Everything the register holds, read on a connection of its own as another program would.
struct Snapshot
{
    // open() makes a new register where there is no file, so an absent file reads as an empty
    // register with a count of 0. Check that the file exists first where the difference matters.
    explicit Snapshot(const QString &path) { reader.open(path); }
    // With nothing recorded this gives a default record, so a test fails on its comparisons
    // instead of calling first() on an empty list.
    OperationRecord latest()
    {
        const QList<OperationRecord> recent = reader.recentOperations(1);
        return recent.isEmpty() ? OperationRecord() : recent.first();
    }
    // A query that fails gives -1, which keeps a missing table apart from an empty one. The name
    // is joined into the SQL because a table name cannot be bound as a value.
    int count(const QString &table)
    {
        QSqlQuery query(reader.database());
        query.exec(QStringLiteral("SELECT count(*) FROM ") + table);
        return query.next() ? query.value(0).toInt() : -1;
    }
    // SQLite answers with the single row "ok" for a sound file and with descriptions of the
    // problems otherwise, so the first row is enough.
    QString integrity()
    {
        QSqlQuery query(reader.database());
        query.exec(QStringLiteral("PRAGMA integrity_check"));
        return query.next() ? query.value(0).toString() : QString();
    }
    LuminaireRegister reader;
};

QString statusText(const MainWindow &window)
{
    // This is the passing message only. The labels that sit in the bar for good are read by
    // registerStateText().
    return window.statusBar()->currentMessage();
}

QString registerStateText(const MainWindow &window)
{
    // Joins the text of the remaining labels, so an empty result means that the window reports no
    // trouble with the register.
    const QList<QLabel *> labels = window.statusBar()->findChildren<QLabel *>();
    QString text;
    for (const QLabel *label : labels) {
        // The plan in use is named beside the register's state, and is not part of it.
        if (label->objectName() != QLatin1String("label_plan"))
            text += label->text();
    }
    return text;
}

// The tables, indexes and their SQL as SQLite keeps them: what `sqlite3 .schema` prints.
QStringList schemaOf(const QSqlDatabase &db)
{
    // Sorted, so the order in which tables were created does not matter. The SQL itself is
    // compared letter by letter, so an upgrade has to leave the very text a new register gets.
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                              "ORDER BY type, name"));
    QStringList schema;
    while (query.next())
        schema.append(QStringLiteral("%1 %2 on %3: %4")
                          .arg(query.value(0).toString(), query.value(1).toString(),
                               query.value(2).toString(), query.value(3).toString()));
    return schema;
}

// Each table's columns by its name.
QMap<QString, QStringList> columnsOf(const QSqlDatabase &db)
{
    // Taken before an upgrade and passed to rowsOf() both before and after it, so that both
    // readings select the same columns.
    QMap<QString, QStringList> columns;
    for (const QString &table : db.tables()) {
        const QSqlRecord record = db.record(table);
        for (int i = 0; i < record.count(); ++i)
            columns[table].append(record.fieldName(i));
    }
    return columns;
}

// Every row of the tables given, in the columns given, one line each: a table that gained
// columns still shows the rows it had.
QMap<QString, QStringList> rowsOf(const QSqlDatabase &db, const QMap<QString, QStringList> &columns)
{
    QMap<QString, QStringList> rows;
    QSqlQuery query(db);
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        // Creates the entry even when the table has no rows, so the size of the result is the
        // number of tables.
        QStringList &lines = rows[it.key()];
        // The error text takes the place of the rows, so a table or column lost in an upgrade
        // shows up as a difference and is not mistaken for an empty table.
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2").arg(it.value().join(u','), it.key())))
            lines.append(query.lastError().text());
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < it.value().size(); ++i)
                row.append(query.value(i).toString());
            lines.append(row.join(u'|'));
        }
        // SELECT without ORDER BY promises no order, so the lines are sorted before two readings
        // are compared.
        lines.sort();
    }
    return rows;
}

QProcessEnvironment cliEnvironment()
{
    // The platform plugin set for this test's own windows would be inherited by the child process.
    // Without it, talvera-cli has to run as it would from a plain shell.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

} // namespace

using Mode = std::optional<int>;
// Qt Test keeps its columns as meta types. An optional without a value stands for something the
// operation did not learn, as opposed to a mode of 0.
Q_DECLARE_METATYPE(Mode)
using Celsius = std::optional<double>;
Q_DECLARE_METATYPE(Celsius)
using Version = std::optional<QString>;
Q_DECLARE_METATYPE(Version)

// The register as the window and talvera-cli keep it: what each operation leaves there, on every
// path, and what happens when the file cannot be written.
class tst_Register : public QObject
{
    Q_OBJECT

private slots:
    void windowRecordsEachOperation_data();
    void windowRecordsEachOperation();
    void luminaireKeepsLatestValues();
    void placeAndNoteRoundTrip();
    void windowKnowsTheLuminaire();
    void windowAndCliRecordAtOnce();
    void killLosesAtMostTheOperationUnderWay_data();
    void killLosesAtMostTheOperationUnderWay();
    void registerUnavailable_data();
    void registerUnavailable();
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void newerRegisterIsLeftAlone();
    void olderRegisterUpgradedAsNew_data();
    void olderRegisterUpgradedAsNew();
    void csvRoundTrip();
    void exportPeriod_data();
    void exportPeriod();
    void unreadableExportFails_data();
    void unreadableExportFails();
    void cliOptions_data();
    void cliOptions();
};

// "named" says that the record carries a serial number, "answered" that the luminaire replied.
// They part when the number came from the field and nothing replied, as in the "no contact" row.
void tst_Register::windowRecordsEachOperation_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<Mode>("previousMode");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Celsius>("temperature");
    QTest::addColumn<Version>("version");

    const QList<Fault> none;
    // Three silences use up the three attempts of one command.
    const QList<Fault> silent{Fault::silence(), Fault::silence(), Fault::silence()};
    const int success = OperationRecord::Success;
    const int warning = OperationRecord::Warning;
    const int error = OperationRecord::Error;
    // The luminaire was not heard taking address 0 again, whatever else happened.
    const int inDoubt = OperationRecord::AddressNotReset;
    QTest::newRow("serial number read")
        << QByteArray(Widget::request) << QString() << none << success << true << true << Mode()
        << Mode() << Celsius() << Version();
    // Nothing was heard, so the record has no serial number to carry and no luminaire enters the
    // register.
    QTest::newRow("serial number not read")
        << QByteArray(Widget::request) << QString() << silent + silent << error << false << false
        << Mode() << Mode() << Celsius() << Version();
    QTest::newRow("alarm") << QByteArray(Widget::alarm) << shownSerial << none << success << true
                           << true << Mode(0) << Mode(100) << Celsius() << Version();
    QTest::newRow("temperature") << QByteArray(Widget::temperature) << shownSerial << none
                                 << success << true << true << Mode() << Mode() << Celsius(25.0)
                                 << Version();
    QTest::newRow("firmware version")
        << QByteArray(Widget::version) << shownSerial << none << success << true << true << Mode()
        << Mode() << Celsius() << Version(QStringLiteral("1.04"));
    // A default Fault lets an exchange pass untouched. The first exchange succeeds, the second is
    // answered with status 3, and the operation ends in a warning without a version.
    QTest::newRow("firmware without the version command")
        << QByteArray(Widget::version) << shownSerial << QList<Fault>{Fault(), Fault::status(3)}
        << warning << true << true << Mode() << Mode() << Celsius() << Version();
    // Two exchanges pass, so the mode does change from 0 to 100; the three silences then hit the
    // address reset. The record keeps the new mode and still reports the doubt.
    QTest::newRow("address not reset")
        << QByteArray(Widget::alarm) << shownSerial << QList<Fault>{Fault(), Fault()} + silent
        << inDoubt << true << true << Mode(0) << Mode(100) << Celsius() << Version();
    // The silences cover both making contact and the reset that follows, so the outcome is the
    // doubt about the address and not a plain error.
    QTest::newRow("no contact") << QByteArray(Widget::standby) << shownSerial << silent + silent
                                << inDoubt << true << false << Mode() << Mode() << Celsius()
                                << Version();
    // The text is no serial number, so the operation fails with nothing sent on to a luminaire:
    // the record is neither named nor answered, although an earlier read had succeeded.
    QTest::newRow("serial number refused")
        << QByteArray(Widget::off) << QStringLiteral("0123-4567") << none << error << false << false
        << Mode() << Mode() << Celsius() << Version();
}

// Each operation is one record holding exactly the lines the window showed.
void tst_Register::windowRecordsEachOperation()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, field);
    QFETCH(QList<Fault>, faults);
    QFETCH(int, outcome);
    QFETCH(bool, named);
    QFETCH(bool, answered);
    QFETCH(Mode, previousMode);
    QFETCH(Mode, mode);
    QFETCH(Celsius, temperature);
    QFETCH(Version, version);

    QTemporaryDir dir;
    WindowHarness h;
    h.window.useRegister(registerPath(dir));
    // Rows with a field text first read the serial number. That read leaves a record of its own
    // and makes the luminaire known, which the checks at the end take into account.
    if (!field.isEmpty()) {
        QVERIFY(h.readSerialNumber());
        h.setField(field);
    }
    // Queued only after the preparatory read, which would otherwise use up the faults meant for
    // the operation under test.
    h.device.enqueue(faults);
    const QDateTime before = QDateTime::currentDateTimeUtc();

    h.click(button.constData());
    const Lines shown = h.newLines();

    Snapshot snapshot(registerPath(dir));
    const OperationRecord r = snapshot.latest();
    QCOMPARE(r.entries, entriesOf(shown));
    QCOMPARE(int(r.outcome()), outcome);
    QCOMPARE(r.serialNumber, named ? serialNumber : QByteArray());
    QCOMPARE(r.answered, answered);
    QCOMPARE(r.previousMode, previousMode);
    QCOMPARE(r.mode, mode);
    QCOMPARE(r.temperature, temperature);
    QCOMPARE(r.firmwareVersion, version);
    QCOMPARE(r.port, h.device.portName());
    QVERIFY(!r.host.isEmpty());
    QVERIFY(!r.user.isEmpty());
    QVERIFY(!r.id.isNull());
    QVERIFY(r.started >= before.addMSecs(-1000) && r.started <= QDateTime::currentDateTimeUtc());
    QVERIFY(r.durationMs >= 0 && r.durationMs < 10000);

    // A luminaire is met only when it answers.
    const auto luminaire = snapshot.reader.luminaire(serialNumber);
    // Known either because this operation was answered or because the preparatory read was.
    QCOMPARE(luminaire.has_value(), answered || !field.isEmpty());
    if (luminaire && answered) {
        QCOMPARE(luminaire->lastOperation, std::optional<OperationKind>(r.kind));
        QCOMPARE(luminaire->lastOutcome, std::optional<OperationRecord::Outcome>(r.outcome()));
    }
    // An operation without an answer gets its record but does not touch the luminaire's row, which
    // still names the preparatory read as the last operation.
    if (luminaire && !answered)
        QCOMPARE(luminaire->lastOperation, std::optional(OperationKind::SerialNumber));
    QVERIFY(registerStateText(h.window).isEmpty());
}

// What the luminaire last reported stays until it reports something new.
void tst_Register::luminaireKeepsLatestValues()
{
    QTemporaryDir dir;
    WindowHarness h;
    h.window.useRegister(registerPath(dir));
    QVERIFY(h.readSerialNumber());
    h.click(Widget::temperature);
    h.click(Widget::version);
    h.click(Widget::standby);
    // The first exchange passes and the alarm command itself is answered with status 6, so the
    // luminaire is heard but refuses the mode.
    h.device.enqueue({Fault(), Fault::status(6)});
    h.click(Widget::alarm);

    Snapshot snapshot(registerPath(dir));
    const auto l = snapshot.reader.luminaire(serialNumber);
    QVERIFY(l);
    QCOMPARE(l->temperature, Celsius(25.0));
    QCOMPARE(l->firmwareVersion, Version(QStringLiteral("1.04")));
    // The value standby set. The refused alarm must not replace it with 100, although the alarm
    // becomes the last operation.
    QCOMPARE(l->mode, Mode(30));
    QCOMPARE(l->lastOperation, std::optional(OperationKind::Alarm));
    QCOMPARE(l->lastOutcome, std::optional(OperationRecord::Error));
    QVERIFY(l->firstSeen.isValid() && l->firstSeen < l->lastSeen);
    // The temperature keeps the time of its own reading, while the three later operations move
    // lastSeen on.
    QVERIFY(l->temperatureAt >= l->firstSeen && l->temperatureAt < l->lastSeen);
    // The serial number read, temperature, version, standby and the failed alarm: failures are
    // recorded too.
    QCOMPARE(snapshot.count(QStringLiteral("operations")), 5);
    const QList<OperationRecord> history = snapshot.reader.history(serialNumber);
    QCOMPARE(history.size(), 5);
    // History runs from newest to oldest.
    QCOMPARE(history.first().kind, OperationKind::Alarm);
    QCOMPARE(history.last().kind, OperationKind::SerialNumber);
}

void tst_Register::placeAndNoteRoundTrip()
{
    QTemporaryDir dir;
    // The texts hold what could break storage or search: both kinds of quote, a semicolon, a line
    // break, a backslash and the LIKE wildcards % and _.
    const QString place = QStringLiteral("Корпус 2; \"этаж\" 3\r\nкоридор, у лифта");
    const QString note = QStringLiteral("=SUM(A1) замена драйвера ' \\ %_");
    {
        // The scope closes the writing connection, so the snapshot reads what reached the file and
        // not what one object holds in memory.
        LuminaireRegister r;
        QVERIFY(r.open(registerPath(dir)));
        QVERIFY(r.setField(serialNumber, LuminaireRegister::Field::Place, place, "bench", "ivan"));
        QVERIFY(r.setField(serialNumber, LuminaireRegister::Field::Note, note, "bench", "ivan"));
        QVERIFY(r.setField(serialNumber, LuminaireRegister::Field::Note, note, "bench", "ivan"));
    }
    Snapshot snapshot(registerPath(dir));
    const auto l = snapshot.reader.luminaire(serialNumber);
    QVERIFY(l);
    QCOMPARE(l->place, place);
    QCOMPARE(l->note, note);
    // Given a place, not yet met.
    QVERIFY(!l->firstSeen.isValid() && !l->lastSeen.isValid());
    // One edit for the place and two for the note: saving the same text again is still an edit.
    QCOMPARE(snapshot.count(QStringLiteral("edits")), 3);

    // Found by any part of its serial number, place or note, in any case.
    for (const QString &search : {QStringLiteral("89ab cd"), QStringLiteral("ЭТАЖ"),
                                  QStringLiteral("у лифта"), QStringLiteral("%_")})
        QCOMPARE(snapshot.reader.luminaires(search).size(), 1);
    // Spaces in a search are not word breaks for the serial number: "0123 5" would be found if its
    // parts were matched apart, but 01235 is not in 0123456789ABCDEF.
    for (const QString &search : {QStringLiteral("0123 5"), QStringLiteral("подвал")})
        QCOMPARE(snapshot.reader.luminaires(search).size(), 0);
}

// After a read the window tells what the register knows of the luminaire, and takes its place
// and note from the keyboard.
void tst_Register::windowKnowsTheLuminaire()
{
    QTemporaryDir dir;
    WindowHarness h;
    h.window.useRegister(registerPath(dir));
    auto *place = h.window.findChild<QLineEdit *>(QString::fromLatin1(Widget::place));
    // The place belongs to a luminaire, so it cannot be edited until one has been read.
    QVERIFY(!place->isEnabled());

    h.click(Widget::request);
    QCOMPARE(statusText(h.window), QStringLiteral("Новый светильник: в реестре его ещё нет"));
    QVERIFY(place->isEnabled());
    QCOMPARE(place->text(), QString());

    // The shortcut goes to the window and has to move the focus to the place field, so the text
    // can be entered without a mouse.
    QTest::keyClick(&h.window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(place->hasFocus());
    // Key clicks carry Latin-1 only; the text is typed as an input method would put it.
    place->insert(QStringLiteral("Щит 3"));
    QTest::keyClick(place, Qt::Key_Return);
    QVERIFY(statusText(h.window).startsWith(QStringLiteral("Место сохранено: ")));

    h.click(Widget::request);
    QVERIFY2(statusText(h.window).startsWith(QStringLiteral("В реестре: место «Щит 3», последний "
                                                            "раз ")),
             qPrintable(statusText(h.window)));
    QCOMPARE(place->text(), QStringLiteral("Щит 3"));
    // The log never mentions the register.
    for (const LogLine &line : h.newLines())
        QVERIFY(!line.text.contains(QStringLiteral("реестр"), Qt::CaseInsensitive));
}

// The window and a test bench's talvera-cli write the same file at the same time.
void tst_Register::windowAndCliRecordAtOnce()
{
    QTemporaryDir dir;
    // The program gets a device of its own, so the two writers compete for the register file and
    // never for a serial port.
    SimDevice bench;
    WindowHarness h;
    h.window.useRegister(registerPath(dir));
    constexpr int CliCommands = 25;
    QStringList arguments{"--port", bench.portName(), "--register", registerPath(dir), "serial"};
    // Starts at 1 because "serial" is already the first command, giving 25 in all.
    for (int i = 1; i < CliCommands; ++i)
        arguments.append(QStringLiteral("version"));
    // The program starts here and runs while the window is clicked below, which is what makes the
    // writes overlap.
    ProgramRun cli(QStringLiteral(TALVERA_CLI), arguments, cliEnvironment());

    constexpr int WindowClicks = 12;
    for (int i = 0; i < WindowClicks; ++i)
        h.click(Widget::request);
    QVERIFY(cli.process().waitForFinished(60000));
    QCOMPARE(cli.process().exitCode(), 0);
    // talvera-cli reports records it could not keep on stderr, so silence there matters as much as
    // the exit code.
    QCOMPARE(cli.process().readAllStandardError(), QByteArray());

    Snapshot snapshot(registerPath(dir));
    QCOMPARE(snapshot.count(QStringLiteral("operations")), WindowClicks + CliCommands);
    QSqlQuery query(snapshot.reader.database());
    QVERIFY(query.exec("SELECT count(DISTINCT uuid), count(DISTINCT port) FROM operations"));
    QVERIFY(query.next());
    // All 12 + 25 = 37 identifiers differ, so neither writer repeated or replaced a record of the
    // other.
    QCOMPARE(query.value(0).toInt(), WindowClicks + CliCommands);
    QCOMPARE(query.value(1).toInt(), 2);
    QVERIFY(registerStateText(h.window).isEmpty());
}

void tst_Register::killLosesAtMostTheOperationUnderWay_data()
{
    QTest::addColumn<int>("completedBeforeKill");
    for (int n : {0, 1, 4, 9})
        QTest::addRow("after %d", n) << n;
}

// A kill at any moment leaves a sound file holding every operation that had ended.
void tst_Register::killLosesAtMostTheOperationUnderWay()
{
    QFETCH(int, completedBeforeKill);
    QTemporaryDir dir;
    SimDevice device;
    QStringList arguments{"--port",          device.portName(), "--register",
                          registerPath(dir), "--json",          "serial"};
    // With "serial" this makes 21 commands, well beyond the 9 waited for at most, so that the kill
    // finds the program still at work.
    for (int i = 0; i < 20; ++i)
        arguments.append(i % 2 ? QStringLiteral("version") : QStringLiteral("standby"));
    ProgramRun cli(QStringLiteral(TALVERA_CLI), arguments, cliEnvironment());
    // A command's JSON line is printed once its record is committed.
    const auto printed = [&cli] { return int(cli.output().count(QLatin1Char('\n'))); };
    // Waits with the event loop running, so the program's output can arrive. For 0 the condition
    // holds at once, and the kill may come before the program has made its register.
    QTRY_VERIFY_WITH_TIMEOUT(printed() >= completedBeforeKill, 30000);
    ::kill(pid_t(cli.process().processId()), SIGKILL);
    QVERIFY(cli.process().waitForFinished(5000));
    // Counted again once the process is gone, because more lines may have been printed between the
    // check above and the kill.
    const int completed = printed();

    Snapshot snapshot(registerPath(dir));
    QCOMPARE(snapshot.integrity(), QStringLiteral("ok"));
    const int recorded = snapshot.count(QStringLiteral("operations"));
    // The extra one is a record that was committed just before the kill, with its line not yet
    // printed. Fewer records than lines would mean that a finished operation was lost.
    QVERIFY2(recorded == completed || recorded == completed + 1,
             qPrintable(QStringLiteral("%1 recorded, %2 completed").arg(recorded).arg(completed)));
}

void tst_Register::registerUnavailable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("why");
    // Linux lets no one create folders under /proc, not even root, so this fails whoever runs the
    // test.
    QTest::newRow("folder cannot be made") << QStringLiteral("/proc/talvera-test/register.sqlite")
                                           << false << QStringLiteral("не удалось создать папку");
    // %1 is a marker: the test replaces it with the register's path in the temporary folder and
    // makes a folder there.
    QTest::newRow("a folder where the file should be")
        << QStringLiteral("%1") << false << QStringLiteral("не удалось");
    QTest::newRow("locked past the timeout") << QString() << true << QStringLiteral("locked");
}

// Records that cannot be kept never cost an operation: it runs and logs as ever, and the window
// says once, beside the log, why nothing is kept; talvera-cli says it on stderr.
void tst_Register::registerUnavailable()
{
    QFETCH(QString, path);
    QFETCH(bool, locked);
    QFETCH(QString, why);
    QTemporaryDir dir;
    if (path.isEmpty())
        path = registerPath(dir);
    if (path == QLatin1String("%1")) {
        path = registerPath(dir);
        QVERIFY(QDir().mkpath(path));
    }
    // Both are declared outside the branch, so the lock lasts through the window's operations and
    // the program's run.
    LuminaireRegister holder;
    QSqlQuery hold;
    if (locked) {
        QVERIFY(holder.open(path));
        hold = QSqlQuery(holder.database());
        // Holds the file against every other writer until the ROLLBACK at the end, longer than the
        // others are willing to wait.
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    WindowHarness h;
    h.window.useRegister(path);
    h.click(Widget::request);
    // Told once, in the log and a box: before the operation when the register could not be
    // opened, after the operation's own lines when its record could not be written.
    Lines lines = h.newLines();
    QVERIFY(!lines.isEmpty());
    // Picks out where the warning stands. With the title and serial number logged first it is the
    // last of three lines, index 2; otherwise it is index 0.
    const qsizetype told = lines.first().kind == Kind::Warning ? 0 : lines.size() - 1;
    QCOMPARE(lines.at(told).kind, Kind::Warning);
    QVERIFY2(lines.at(told).text.contains(why), qPrintable(lines.at(told).text));
    const auto *notice = h.window.findChild<QMessageBox *>(QStringLiteral("notice"));
    QVERIFY(notice && notice->isVisible() && notice->text() == lines.at(told).text);
    // Without the warning, the log has to be exactly that of an operation with a working register.
    lines.removeAt(told);
    QCOMPARE(lines, (Lines{requestTitle, serialNumberShown}));
    h.click(Widget::version);
    // The second operation logs no warning, which is the "once" of the rule. Only the status bar
    // goes on showing the state.
    QCOMPARE(h.newLines(), (Lines{versionTitle, contact, versionRead, reset}));
    QVERIFY(h.controlsEnabled());
    QCOMPARE(registerStateText(h.window), QStringLiteral("Реестр не ведётся"));
    QVERIFY2(statusText(h.window).contains(why), qPrintable(statusText(h.window)));

    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {"--port", h.device.portName(), "--register", path, "serial", "version"},
                   cliEnvironment());
    QVERIFY(cli.process().waitForFinished(30000));
    QCOMPARE(cli.process().exitCode(), 0);
    const QStringList errors = QString::fromUtf8(cli.process().readAllStandardError())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two commands ran and neither could be recorded, yet the reason is given in a single line,
    // and the exit code stays 0.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(
        errors.first().startsWith(QStringLiteral("talvera-cli: записи в реестр не ведутся: ")) &&
            errors.first().contains(why),
        qPrintable(errors.first()));
    QCOMPARE(cli.output().count(QStringLiteral("Версия прошивки: 1.04")), 1);
    // Released only now, so that the program met the same lock as the window.
    if (locked)
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
}

void tst_Register::damagedFileIsSetAside_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("foundWhileWriting");
    // Two kinds of damage: a file SQLite does not recognise at all, and one whose header and
    // schema read well while its table pages do not.
    QTest::newRow("window, not a database") << true << false;
    QTest::newRow("talvera-cli, not a database") << false << false;
    QTest::newRow("window, damaged tables") << true << true;
    QTest::newRow("talvera-cli, damaged tables") << false << true;
}

// A damaged file is never written over: it is kept under a new name and a new register begins,
// whether the damage shows on opening or only when the record is written. A file no longer
// recognisable as a database is taken for the register only at the register's own place.
void tst_Register::damagedFileIsSetAside()
{
    QFETCH(bool, window);
    QFETCH(bool, foundWhileWriting);
    QTemporaryDir dir;
    // The register's own place: the window's in its test mode, talvera-cli's in its data folder.
    QProcessEnvironment environment = cliEnvironment();
    // Moves the program's data folder into the temporary one, so its default register is found
    // there and the user's own is not touched.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    const QString path = foundWhileWriting ? registerPath(dir)
                         : window          ? LuminaireRegister::defaultPath()
                                  : dir.filePath(QStringLiteral("talvera/register.sqlite"));
    // The window's default place lies outside the temporary folder, so files from an earlier run
    // could still be there. The pattern also takes in the journals and the copies set aside.
    const auto clear = [&path] {
        QDir folder = QFileInfo(path).absoluteDir();
        for (const QString &name : folder.entryList({"register.sqlite*"}))
            folder.remove(name);
    };
    clear();
    // A failed check returns from the test at once; the guard clears the folder on that way out
    // too.
    const auto cleared = qScopeGuard(clear);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QByteArray damaged;
    if (foundWhileWriting) {
        // The pages where the tables and indexes begin; the schema, which may span several
        // pages, and the version stay readable.
        QList<int> roots;
        {
            // The scope closes the register before its file is edited as raw bytes.
            LuminaireRegister r;
            QVERIFY(r.open(path));
            QSqlQuery query(r.database());
            // Page 1 is left out because it holds the file header and the start of the schema,
            // which must stay readable for the damage to go unnoticed on opening.
            QVERIFY(query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master "
                                              "WHERE rootpage > 1")));
            while (query.next())
                roots.append(query.value(0).toInt());
        }
        QVERIFY(!roots.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        damaged = file.readAll();
        constexpr int PageSize = 4096;
        for (const int root : roots) {
            // SQLite numbers pages from 1, so root page 2 starts at byte 4096. The check below
            // fails if the file is too short for pages of this size.
            const qsizetype start = qsizetype(root - 1) * PageSize;
            QVERIFY(damaged.size() >= start + PageSize);
            // The pattern follows the offset, so each page begins with 0xA5, which is not a valid
            // type byte for a page of a table or index.
            for (qsizetype i = start; i < start + PageSize; ++i)
                damaged[i] = char(0xA5 ^ (i & 0xFF));
        }
        // Reading left the position at the end of the file; without this the damaged copy would be
        // appended after the sound one.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(damaged), damaged.size());
    } else {
        // The first 15 bytes look like SQLite's header, but the zero byte that must follow is 0x5A
        // here, so the file is not accepted as a database.
        damaged = QByteArray("SQLite format 3") + QByteArray(4096, '\x5A');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    SimDevice device;
    QString told;
    if (window) {
        WindowHarness h;
        h.window.useRegister(path);
        // The message for a file that is no database appears on opening, so it is read before the
        // click can replace it.
        told = statusText(h.window);
        h.click(Widget::request);
        // Said in the log too, after the operation's own lines when the record found it.
        Lines expected{requestTitle, serialNumberShown};
        if (foundWhileWriting) {
            // Damage to the tables shows only when the record is written, so the message is read
            // again after the operation.
            told = statusText(h.window);
            expected.append(line(Kind::Warning, told));
        } else {
            expected.prepend(line(Kind::Warning, told));
        }
        QCOMPARE(h.newLines(), expected);
        // A fresh register has taken over, so the window does not claim that no records are kept.
        QVERIFY(registerStateText(h.window).isEmpty());
        const auto *box = h.window.findChild<QMessageBox *>(QStringLiteral("notice"));
        QVERIFY2(box && box->isVisible() && box->text() == told, "and in a message box");
    } else {
        ProgramRun cli(QStringLiteral(TALVERA_CLI),
                       {"--port", device.portName(), "--register", path, "serial"}, environment);
        QVERIFY(cli.process().waitForFinished(30000));
        QCOMPARE(cli.process().exitCode(), 0);
        told = QString::fromUtf8(cli.process().readAllStandardError());
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList aside = folder.entryList({"register.sqlite.damaged-*"});
    // Journals may be set aside beside the main file with endings of their own. Only the main
    // copy's name ends in a digit, and there must be just one.
    QCOMPARE(aside.filter(QRegularExpression("\\d$")).size(), 1);
    QVERIFY2(told.contains(QStringLiteral("повреждён")) && told.contains(aside.first()),
             qPrintable(told));
    QFile kept(folder.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Kept as it was; only the header may say that its journal was folded into it.
    constexpr int HeaderSize = 100;
    QCOMPARE(kept.readAll().mid(HeaderSize), damaged.mid(HeaderSize));
    // The operation that met the damage is not lost: it is the first record of the new register.
    QCOMPARE(Snapshot(path).count(QStringLiteral("operations")), 1);
}

// A register written by a newer tool is neither read as this one's nor changed.
void tst_Register::newerRegisterIsLeftAlone()
{
    QTemporaryDir dir;
    {
        LuminaireRegister r;
        QVERIFY(r.open(registerPath(dir)));
        QSqlQuery query(r.database());
        // Only the version number is raised; the tables are still this version's own. The refusal
        // must therefore rest on the number alone.
        QVERIFY(query.exec(
            QStringLiteral("PRAGMA user_version = %1").arg(LuminaireRegister::SchemaVersion + 1)));
    }
    LuminaireRegister r;
    QVERIFY(!r.open(registerPath(dir)));
    QVERIFY(r.problem().contains(QStringLiteral("более новой версией")));
    // A newer file is not a damaged one, so it must not be renamed either.
    QVERIFY(QDir(dir.path()).entryList({"register.sqlite.damaged-*"}).isEmpty());
}

void tst_Register::olderRegisterUpgradedAsNew_data()
{
    QTest::addColumn<int>("version");
    // SQL run on the old register once it is made and before records go in, for files that differ
    // from the plain version.
    QTest::addColumn<QStringList>("then");
    QTest::newRow("1") << 1 << QStringList();
    QTest::newRow("2") << 2 << QStringList();
    QTest::newRow("3") << 3 << QStringList();
    QTest::newRow("4") << 4 << QStringList();
    // Some builds took checks aside before step 5, by a step 3 of their own.
    QTest::newRow("4, set aside taking checks")
        << 4
        << QStringList{"DROP TABLE set_aside",
                       "CREATE TABLE set_aside (register_id TEXT NOT NULL, "
                       "kind TEXT NOT NULL CHECK (kind IN ('operation', 'edit', 'check')), "
                       "record_id INTEGER NOT NULL, reason TEXT NOT NULL, "
                       "set_aside_at TEXT NOT NULL, PRIMARY KEY (register_id, kind, record_id))"};
}

// A register any earlier version wrote is brought to exactly the tables a new one has, its
// records kept, and takes aside a check the team's server refused.
void tst_Register::olderRegisterUpgradedAsNew()
{
    QFETCH(int, version);
    QFETCH(QStringList, then);
    QTemporaryDir dir;
    const QString path = registerPath(dir);
    // A record in each table, in the order the versions brought them.
    const QStringList records{
        "INSERT INTO luminaires (serial_number, first_seen, last_seen, place, note, search_text) "
        "VALUES ('0123456789ABCDEF', '2024-05-01T10:00:00', '2024-05-02T10:00:00', 'Щит 3', "
        "'мигает', '0123456789abcdef щит 3 мигает')",
        "INSERT INTO operations (uuid, started_at, duration_ms, operation, serial_number, "
        "answered, outcome, port, host, user_name, entries) VALUES ('u-1', "
        "'2024-05-02T10:00:00', 30, 'serial', '0123456789ABCDEF', 1, 'success', 'ttyUSB0', "
        "'bench', 'tech', '[]')",
        "INSERT INTO edits (uuid, serial_number, field, value, changed_at, host, user_name) "
        "VALUES ('e-1', '0123456789ABCDEF', 'place', 'Щит 3', '2024-05-01T10:00:00', 'bench', "
        "'tech')",
        "INSERT INTO sending (register_id, setting, operations_through, edits_through) "
        "VALUES ('team-1', 'host=db dbname=talvera', 1, 1)",
        "INSERT INTO set_aside VALUES ('team-1', 'edit', 1, 'отказ', '2024-05-02T10:00:00')",
        "INSERT INTO checks (uuid, serial_number, checked_at, plan_name, plan_version, "
        "plan_hash, interval_days, steps, verdict, technician, place, note, host, user_name) "
        "VALUES ('c-1', '0123456789ABCDEF', '2024-05-02T10:00:00', 'Ежемесячная', '1', 'ab', "
        "30, '[]', 'fit', 'Иванов', 'Щит 3', '', 'bench', 'tech')"};
    // Version 1 has luminaires, operations and edits. Each later one adds a table: sending makes 4
    // in version 2, set_aside 5 in version 3, checks 6 in version 4. The list above follows that
    // order, so its first entries fit the version.
    const qsizetype tables = version == 1 ? 3 : version + 2;
    // The extra statements go first: dropping set_aside after the records were inserted would take
    // its record along.
    QVERIFY(writeOlderRegister(path, version, then + records.mid(0, tables)));

    QMap<QString, QStringList> columns;
    QMap<QString, QStringList> kept;
    {
        // Read over a plain connection, because opening the file as a LuminaireRegister would
        // already upgrade it. The scope ends the connection's last use before removeDatabase().
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "older");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        columns = columnsOf(db);
        kept = rowsOf(db, columns);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    // Makes sure that the older register really has the tables expected of its version, so the
    // comparison below does not run on too few.
    QCOMPARE(kept.size(), tables);

    LuminaireRegister made;
    QVERIFY(made.open(dir.filePath(QStringLiteral("new.sqlite"))));
    LuminaireRegister upgraded;
    QVERIFY2(upgraded.open(path), qPrintable(upgraded.problem()));
    QCOMPARE(schemaOf(upgraded.database()), schemaOf(made.database()));
    // Only the old columns are read, so columns added by the upgrade do not count as a difference.
    QCOMPARE(rowsOf(upgraded.database(), columns), kept);
    QSqlQuery query(upgraded.database());
    // The kind 'check' passes only if the upgraded table's own constraint allows it.
    QVERIFY2(query.exec(QStringLiteral("INSERT INTO set_aside VALUES "
                                       "('team-1', 'check', 1, 'отказ', '2024-05-03T10:00:00')")),
             qPrintable(query.lastError().text()));
    QVERIFY(upgraded.luminaire(serialNumber));
}

// What a spreadsheet and Python's csv module read back is what the technician typed.
void tst_Register::csvRoundTrip()
{
    QTemporaryDir dir;
    const QString place = QStringLiteral("Корпус 2; \"этаж\" 3\nу лифта");
    const QString note = QStringLiteral("ёЁ «ок»; \"\"\r\nвторая строка");
    {
        // The scope closes the window and this second connection before the program exports from
        // the file.
        WindowHarness h;
        h.window.useRegister(registerPath(dir));
        h.click(Widget::request);
        h.click(Widget::temperature);
        LuminaireRegister r;
        QVERIFY(r.open(registerPath(dir)));
        QVERIFY(r.setField(serialNumber, LuminaireRegister::Field::Place, place, "pc", "ivan"));
        QVERIFY(r.setField(serialNumber, LuminaireRegister::Field::Note, note, "pc", "ivan"));
        // A second luminaire that the search must leave out. If it were exported, there would be
        // three rows instead of two.
        QVERIFY(r.setField(QByteArray::fromHex("FFFFFFFFFFFFFFFF"), LuminaireRegister::Field::Place,
                           QStringLiteral("склад"), "pc", "ivan"));
    }
    const QString csvPath = dir.filePath(QStringLiteral("luminaires.csv"));
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {"--register", registerPath(dir), "--export-register", csvPath, "--search",
                    QStringLiteral("ЭТАЖ")},
                   cliEnvironment());
    QVERIFY(cli.process().waitForFinished(30000));
    QCOMPARE(cli.process().exitCode(), 0);

    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The UTF-8 byte order mark lets spreadsheets recognise the encoding of the Cyrillic text.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // A field holding a separator, quote or line break is wrapped in quotes with its own quotes
    // doubled, and the line break inside stays a bare \n.
    QVERIFY(bytes.contains(";\"Корпус 2; \"\"этаж\"\" 3\nу лифта\";"));

    QProcess python;
    // newline='' keeps the \r\n inside the note as it was, and utf-8-sig drops the byte order
    // mark, which would otherwise cling to the first header. json.dumps escapes non-ASCII letters,
    // so the console's encoding does not matter.
    python.start(QStringLiteral("python3"),
                 {"-c",
                  "import csv, json, sys\n"
                  "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                  "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                  csvPath});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // The header and the one luminaire the search matched; the search is in capitals while the
    // place has small letters.
    QCOMPARE(rows.size(), 2);
    const QJsonArray header = rows.at(0).toArray();
    const QJsonArray row = rows.at(1).toArray();
    QCOMPARE(header.size(), row.size());
    QCOMPARE(header.at(0).toString(), QStringLiteral("Серийный номер"));
    QCOMPARE(row.at(0).toString(), shownSerial);
    QCOMPARE(row.at(1).toString(), place);
    QCOMPARE(row.at(2).toString(), note);
    QCOMPARE(row.at(3).toString(), QString());
    // Written with a decimal comma, as a Russian spreadsheet expects; 25.0 would be taken for text
    // or a date.
    QCOMPARE(row.at(4).toString(), QStringLiteral("25,0"));
}

void tst_Register::exportPeriod_data()
{
    QTest::addColumn<QStringList>("period");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("exported");
    QTest::addColumn<QString>("told");

    // Met on 30.04 at 23:59:59, on 01.05 at midnight, on 31.05 at 23:59 and on 01.06 at midnight,
    // local time.
    QTest::newRow("May, ISO dates") << QStringList{"--since", "2024-05-01", "--until", "2024-05-31"}
                                    << 0 << QStringList{"B", "C"} << QString();
    // Dates are accepted in the day-first form the tool shows as well as in ISO form. With no end
    // given, the luminaire of 1 June is included.
    QTest::newRow("from May, as shown")
        << QStringList{"--since", "01.05.2024"} << 0 << QStringList{"B", "C", "D"} << QString();
    QTest::newRow("until May") << QStringList{"--until", "31.05.2024"} << 0
                               << QStringList{"A", "B", "C"} << QString();
    // The end date counts as a whole day: the luminaire met at 23:59 on 31 May is inside, though
    // that is almost a day after the date's midnight.
    QTest::newRow("one day") << QStringList{"--since", "2024-05-31", "--until", "31.05.2024"} << 0
                             << QStringList{"C"} << QString();
    // Well formed but not in the calendar, so checking the pattern alone would let it through.
    QTest::newRow("no such day") << QStringList{"--since", "2024-02-30"} << 2 << QStringList{}
                                 << "--since «2024-02-30» — не дата";
    QTest::newRow("slashes") << QStringList{"--until", "31/05/2024"} << 2 << QStringList{}
                             << "--until «31/05/2024» — не дата";
    QTest::newRow("backwards") << QStringList{"--since", "2024-06-01", "--until", "2024-05-01"} << 2
                               << QStringList{} << "--since позже --until";
}

// Both ends whole days of local time; a date that is not one names itself and exports nothing.
void tst_Register::exportPeriod()
{
    QFETCH(QStringList, period);
    QFETCH(int, exitCode);
    QFETCH(QStringList, exported);
    QFETCH(QString, told);

    QTemporaryDir dir;
    // A QDateTime built without a time zone is in local time, the same time in which the period is
    // read.
    const QMap<QString, QDateTime> met{
        {"A", QDateTime(QDate(2024, 4, 30), QTime(23, 59, 59))},
        {"B", QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
        {"C", QDateTime(QDate(2024, 5, 31), QTime(23, 59))},
        {"D", QDateTime(QDate(2024, 6, 1), QTime(0, 0))},
    };
    QMap<QString, QString> shown;
    {
        LuminaireRegister r;
        QVERIFY(r.open(registerPath(dir)));
        int number = 0;
        // QMap goes through its keys in order, so A to D get the sample operations 1 to 4. The
        // serial numbers must differ for the export to tell them apart.
        for (auto it = met.cbegin(); it != met.cend(); ++it) {
            OperationRecord operation = sampleOperation(++number);
            operation.started = it.value();
            QVERIFY(r.record(operation));
            shown.insert(it.key(), SerialNumber::shown(operation.serialNumber));
        }
    }
    const QString csvPath = dir.filePath(QStringLiteral("май.csv"));
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   QStringList{"--register", registerPath(dir), "--export-register", csvPath} +
                       period,
                   cliEnvironment());
    QVERIFY(cli.process().waitForFinished(30000));
    QCOMPARE(cli.process().exitCode(), exitCode);
    const QString errors = QString::fromUtf8(cli.process().readAllStandardError());
    if (exitCode != 0) {
        QVERIFY2(errors.contains(told), qPrintable(errors));
        // The period is checked before the file is made, so a mistyped date does not leave an
        // empty export behind.
        QVERIFY(!QFile::exists(csvPath));
        return;
    }
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    // Compares presence both ways: a luminaire outside the period that was exported fails the test
    // just as a missing one does.
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QVERIFY2(text.contains(it.value()) == exported.contains(it.key()), qPrintable(it.key()));
}

void tst_Register::unreadableExportFails_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<QString>("table");
    QTest::newRow("luminaires") << false << QStringLiteral("luminaires");
    QTest::newRow("history") << true << QStringLiteral("operations");
}

// An export that cannot read what it exports fails, rather than pass a file short of it for whole.
void tst_Register::unreadableExportFails()
{
    QFETCH(bool, history);
    QFETCH(QString, table);
    QTemporaryDir dir;
    LuminaireRegister r;
    QVERIFY(r.open(registerPath(dir)));
    const OperationRecord operation = sampleOperation(1);
    QVERIFY(r.record(operation));
    // One way to run either export, so the sound and the unreadable register go through the same
    // call.
    const auto exported = [&](QBuffer &out) {
        out.open(QIODevice::WriteOnly);
        return history ? r.exportHistoryCsv(&out, {operation.serialNumber})
                       : r.exportLuminairesCsv(&out);
    };
    QBuffer whole;
    QVERIFY(exported(whole));
    // The header and one record. This shows that the export works while the table is there, so the
    // failure below can only come from the missing table.
    QCOMPARE(whole.data().count("\r\n"), 2);

    // Dropped through the register's own connection while it stays open, so the register has no
    // chance to rebuild the table by opening the file again.
    QVERIFY(QSqlQuery(r.database()).exec(QStringLiteral("DROP TABLE ") + table));
    QBuffer unread;
    QVERIFY(!exported(unread));
}

void tst_Register::cliOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QString>("place");

    QTest::newRow("recorded") << QStringList{"serial", "version"} << 0 << 2 << QString();
    QTest::newRow("place and note")
        << QStringList{"--place", "Щит 3", "--note", "мигает", "serial"} << 0 << 1 << "Щит 3";
    // The number comes from the option, so no separate read is recorded: the count is 1, and the
    // place still goes to the right luminaire.
    QTest::newRow("place with --serial")
        << QStringList{"--serial", shownSerial, "--place", "Щит 4", "version"} << 0 << 1 << "Щит 4";
    QTest::newRow("nothing recorded")
        << QStringList{"--no-register", "serial"} << 0 << 0 << QString();
    // A place can only be kept in the register, so the two options contradict each other and the
    // run is refused.
    QTest::newRow("no-register with a place")
        << QStringList{"--no-register", "--place", "x", "serial"} << 2 << 0 << QString();
    // The test puts --port before the arguments of each row, so here an export is asked for
    // together with an operation.
    QTest::newRow("export with a port")
        << QStringList{"--export-register", "x.csv", "serial"} << 2 << 0 << QString();
    QTest::newRow("search without export")
        << QStringList{"--search", "x", "serial"} << 2 << 0 << QString();
}

void tst_Register::cliOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, recorded);
    QFETCH(QString, place);
    QTemporaryDir dir;
    SimDevice device;
    // The register of the run is the shared one, in the user's data folder.
    QProcessEnvironment environment = cliEnvironment();
    // No --register is passed, so the program has to find its default place, which this moves into
    // the temporary folder.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   QStringList{"--port", device.portName()} + arguments, environment);
    QVERIFY(cli.process().waitForFinished(30000));
    QCOMPARE(cli.process().exitCode(), exitCode);

    const QString shared = dir.filePath(QStringLiteral("talvera/register.sqlite"));
    if (!recorded) {
        // Existence comes first, because opening a Snapshot would itself create the file.
        QVERIFY(!QFile::exists(shared) || Snapshot(shared).count("operations") == 0);
        // Contradictory options must be refused before anything is sent, so the luminaire never
        // sees a half-run command line.
        if (exitCode == 2)
            QVERIFY(device.receivedBytes().isEmpty());
        return;
    }
    Snapshot snapshot(shared);
    QCOMPARE(snapshot.count(QStringLiteral("operations")), recorded);
    const auto l = snapshot.reader.luminaire(serialNumber);
    QVERIFY(l);
    QCOMPARE(l->place, place);
}

QTEST_MAIN(tst_Register)
#include "tst_register.moc"
