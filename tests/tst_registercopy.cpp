#include "damagedregister.h"
#include "luminaireregister.h"
#include "mainwindow.h"
#include "operatortexts.h"
#include "programrun.h"
#include "registerbacklog.h"
#include "registercopy.h"
#include "registercopyactions.h"
#include "registeridentity.h"
#include "simdevice.h"
#include "windowharness.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

// The register moved, backed up, restored, damaged or mistaken for another file: nothing is lost
// silently, and a file that is not a register is never touched.
class tst_RegisterCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foreignFileLeftUntouched_data();
    void foreignFileLeftUntouched();
    void backupWhileRecording();
    void restore_data();
    void restore();
    void movedOntoAStaleJournal();
    void fromTheWindowsMenu();
    void restoreChoiceCheckedFirst();
    void damageFoundByAnEdit();
    void damageFoundByAnExport();
    void locksKeptWhileLooked();
    void soundFileNeverSetAside();
    void damagedRegisterRead_data();
    void damagedRegisterRead();
};

namespace {

const QString damagedNotice = QStringLiteral("повреждён: он сохранён как");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// SQLite's own shell, as another program would make its database.
bool sqlite(const QString &path, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, sql});
    return shell.waitForFinished(30000) && shell.exitCode() == 0;
}

QString sqliteValue(const QString &path, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, sql});
    shell.waitForFinished(30000);
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

struct Cli
{
    int exitCode = -1;
    QString out;
    QString err;
};

Cli cli(const QString &dataHome, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    ProgramRun run(QStringLiteral(TALVERA_CLI), arguments, environment);
    Cli result;
    if (!run.process().waitForFinished(60000))
        return result;
    result.exitCode = run.process().exitCode();
    result.out = QString::fromUtf8(run.process().readAllStandardOutput());
    result.err = QString::fromUtf8(run.process().readAllStandardError());
    return result;
}

int operations(const QString &path)
{
    return sqliteValue(path, QStringLiteral("SELECT count(*) FROM operations")).toInt();
}

QString registerWith(const QTemporaryDir &dir, const QString &name, int count)
{
    const QString path = dir.filePath(name);
    {
        LuminaireRegister r;
        r.open(path);
    }
    writeBacklog(path, count);
    return path;
}

// Every byte of the first page of the table and of each of its indexes replaced, the schema on
// page 1 left readable.
void damageTable(const QString &path, const QString &table)
{
    const QStringList pages =
        sqliteValue(
            path,
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE tbl_name = '%1'").arg(table))
            .split(QLatin1Char('\n'));
    const int pageSize = sqliteValue(path, QStringLiteral("PRAGMA page_size")).toInt();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    for (const QString &page : pages) {
        QVERIFY(page.toInt() > 1);
        QVERIFY(file.seek(qint64(page.toInt() - 1) * pageSize));
        file.write(QByteArray(pageSize, '\xA5'));
    }
}

// A register of `count` operations on as many luminaires as the backlog has (fifty at most).
QString recordedRegister(const QTemporaryDir &dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("register.sqlite"));
    LuminaireRegister r;
    r.open(path);
    for (int i = 0; i < count; ++i)
        r.record(sampleOperation(i));
    return path;
}

} // namespace

void tst_RegisterCopy::initTestCase()
{
    useTestSettings();
}

void tst_RegisterCopy::foreignFileLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("named");
    QTest::newRow("CSV") << QByteArray("\xEF\xBB\xBFСерийный номер;Место\r\n0123;щит\r\n")
                         << QString() << QStringLiteral("текстовый файл");
    QTest::newRow("PDF") << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n") << QString()
                         << QStringLiteral("документ PDF");
    QTest::newRow("binary") << QByteArray("\x7F"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10)
                            << QString() << QStringLiteral("не являющийся базой данных SQLite");
    QTest::newRow("another program's SQLite")
        << QByteArray()
        << QStringLiteral("CREATE TABLE contacts(name TEXT); INSERT INTO contacts "
                          "VALUES ('Иван');")
        << QStringLiteral("другой программы (таблицы: contacts)");
    QTest::newRow("SQLite with another id")
        << QByteArray() << QStringLiteral("PRAGMA application_id = 1179798593; CREATE TABLE t(x);")
        << QStringLiteral("application_id 0x46524c41");
    QTest::newRow("SQLite without tables")
        << QByteArray() << QStringLiteral("PRAGMA user_version = 3; VACUUM;")
        << QStringLiteral("пустая база данных SQLite");
}

// Given as the register or as a backup to restore, anything else is refused with what it is, and
// left byte for byte as it was: not renamed, not written, no journal beside it.
void tst_RegisterCopy::foreignFileLeftUntouched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sql);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.dat"));
    if (sql.isEmpty())
        write(path, bytes);
    else
        QVERIFY(sqlite(path, sql));
    const QByteArray before = contents(path);
    QVERIFY(!before.isEmpty());

    SimDevice device;
    const Cli run = cli(dir.path(), {"--port", device.portName(), "--register", path, "serial"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("не реестр")) && run.err.contains(named),
             qPrintable(run.err));
    QVERIFY(device.receivedBytes().isEmpty());

    const Cli restored = cli(dir.path(), {"--restore-register", path});
    QCOMPARE(restored.exitCode, 2);
    QVERIFY2(restored.err.contains(named), qPrintable(restored.err));

    {
        MainWindow window;
        window.useRegister(path);
    }
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("file.dat")});
}

// A backup taken while another program records is one consistent register, checked, and holds
// everything committed before it began; the writer is never kept waiting past its busy time.
void tst_RegisterCopy::backupWhileRecording()
{
    QTemporaryDir dir;
    const QString path = registerWith(dir, QStringLiteral("register.sqlite"), 20000);
    const QString copy = dir.filePath(QStringLiteral("backup.sqlite"));
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::atomic<int> failed{0};
    std::thread writer([&] {
        LuminaireRegister r;
        if (!r.open(path)) {
            ++failed;
            return;
        }
        for (int i = 0; !stop; ++i)
            ++(r.record(sampleOperation(i, QStringLiteral("writer"))) ? written : failed);
    });
    while (written < 5)
        QThread::msleep(5);
    const int before = 20000 + written;
    const Cli run = cli(dir.path(), {"--register", path, "--backup-register", copy});
    const int after = 20000 + written;
    stop = true;
    writer.join();
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(copy), qPrintable(run.out));
    QCOMPARE(failed.load(), 0);
    QCOMPARE(sqliteValue(copy, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(sqliteValue(copy, QStringLiteral("PRAGMA application_id")),
             QString::number(0x544C5652));
    const int kept = operations(copy);
    QVERIFY2(kept >= before && kept <= after, qPrintable(QString::number(kept)));
    // One file: nothing of it waits in a journal of its own.
    QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")));
}

void tst_RegisterCopy::restore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("good copy") << QStringLiteral("good") << 0;
    QTest::newRow("damaged copy") << QStringLiteral("damaged") << 1;
    QTest::newRow("copy by a newer version") << QStringLiteral("newer") << 1;
    QTest::newRow("foreign file") << QStringLiteral("foreign") << 2;
}

// A good copy becomes the register, the one before it kept beside it; any other leaves the
// register and the copy exactly as they were.
void tst_RegisterCopy::restore()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString path = registerWith(dir, QStringLiteral("register.sqlite"), 3);
    const QString copy = registerWith(dir, QStringLiteral("copy.sqlite"), 50);
    if (kind == QStringLiteral("damaged"))
        damageTable(copy, QStringLiteral("operations"));
    else if (kind == QStringLiteral("newer"))
        QVERIFY(sqlite(copy, QStringLiteral("PRAGMA user_version = 999")));
    else if (kind == QStringLiteral("foreign"))
        write(copy, "serial;place\r\n");
    const QByteArray registerBefore = contents(path);
    const QByteArray copyBefore = contents(copy);

    const Cli run = cli(dir.path(), {"--register", path, "--restore-register", copy});
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    QCOMPARE(contents(copy), copyBefore);
    const QStringList aside = QDir(dir.path()).entryList({"register.sqlite.before-restore-*"});
    if (exitCode != 0) {
        QVERIFY2(run.err.contains(QStringLiteral("Реестр не восстановлен")), qPrintable(run.err));
        QCOMPARE(contents(path), registerBefore);
        QVERIFY(aside.isEmpty());
        return;
    }
    QCOMPARE(operations(path), 50);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(operations(dir.filePath(aside.first())), 3);
    QVERIFY2(run.out.contains(aside.first()), qPrintable(run.out));
    // The tools record into it at once.
    LuminaireRegister r;
    QVERIFY(r.open(path));
    QVERIFY(r.record(sampleOperation(99)));
}

// The README's move: a backup on one computer, restored on another whose older register left its
// journal behind. The journal is never replayed into the register that arrives.
void tst_RegisterCopy::movedOntoAStaleJournal()
{
    QTemporaryDir first;
    QTemporaryDir second;
    const QString there = registerWith(first, QStringLiteral("register.sqlite"), 40);
    const QString usb = first.filePath(QStringLiteral("usb.sqlite"));
    QCOMPARE(cli(first.path(), {"--register", there, "--backup-register", usb}).exitCode, 0);

    // The second computer's register, killed with its newest records in the journal alone.
    const QString here = registerWith(second, QStringLiteral("register.sqlite"), 5);
    QByteArray journal;
    {
        LuminaireRegister r;
        QVERIFY(r.open(here));
        for (int i = 0; i < 10; ++i)
            QVERIFY(r.record(sampleOperation(i, QStringLiteral("old"))));
        journal = contents(here + QStringLiteral("-wal"));
    }
    QVERIFY(journal.size() > 4096);
    write(here + QStringLiteral("-wal"), journal);

    const Cli run = cli(second.path(), {"--register", here, "--restore-register", usb});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(sqliteValue(here, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(operations(here), 40);
    QCOMPARE(sqliteValue(here, QStringLiteral("SELECT count(*) FROM operations WHERE host = "
                                              "'old'")),
             QStringLiteral("0"));
    LuminaireRegister r;
    QVERIFY(r.open(here));
    QVERIFY(r.record(sampleOperation(1)));
    QCOMPARE(operations(here), 41);
}

// The window's menu does the same in the background: a backup while the window records, a restore
// that lets go of the register and takes the restored one up, each said in the status bar.
void tst_RegisterCopy::fromTheWindowsMenu()
{
    QTemporaryDir dir;
    const QString path = registerWith(dir, QStringLiteral("register.sqlite"), 7);
    const QString copy = dir.filePath(QStringLiteral("backup.sqlite"));
    WindowHarness h;
    h.window.useRegister(path);
    auto *copies = h.window.findChild<RegisterCopyActions *>();
    QVERIFY(copies);
    QSignalSpy finished(copies, &RegisterCopyActions::finished);
    QVERIFY(copies->backup(copy));
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
    QVERIFY2(h.window.statusBar()->currentMessage().contains(copy),
             qPrintable(h.window.statusBar()->currentMessage()));
    QCOMPARE(operations(copy), 7);

    h.click(Widget::request);
    QCOMPARE(operations(path), 8);
    QVERIFY(copies->restore(copy));
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
    QCOMPARE(operations(path), 7);
    // Recording goes on into the restored register.
    h.click(Widget::request);
    QCOMPARE(operations(path), 8);
    QCOMPARE(QDir(dir.path()).entryList({"register.sqlite.before-restore-*"}).size(), 1);
}

// A file chosen in the menu's dialog that is no register is said to be so at once: the technician
// is never asked to replace the register with it, and the register stays as it was.
void tst_RegisterCopy::restoreChoiceCheckedFirst()
{
    QTemporaryDir dir;
    const QString path = registerWith(dir, QStringLiteral("register.sqlite"), 7);
    const QString csv = dir.filePath(QStringLiteral("lum.csv"));
    {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Серийный номер;Место\n0123456789ABCDEF;Корпус 2\n");
    }
    WindowHarness h;
    h.window.useRegister(path);
    QStringList boxes;
    QTimer answering;
    connect(&answering, &QTimer::timeout, &answering, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // The dialog leaves the name typed alone while its field has the keyboard.
            if (QWidget *typing = files->focusWidget())
                typing->clearFocus();
            files->selectFile(csv);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append(box->text());
            box->reject();
        }
    });
    answering.start(20);
    h.window.findChild<QAction *>(QStringLiteral("action_restoreRegister"))->trigger();
    answering.stop();
    // Never asked; told in the notice box and after the log's lines.
    QCOMPARE(boxes, QStringList());
    const auto *notice = h.window.findChild<QMessageBox *>(QStringLiteral("notice"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY2(notice->text().contains(csv), qPrintable(notice->text()));
    QCOMPARE(notice->text(), RegisterCopy::restoreRefusal(csv, path).message);
    QVERIFY(h.window.logText().endsWith(notice->text() + QLatin1Char('\n')) ||
            h.window.logText().endsWith(notice->text()));
    QCOMPARE(operations(path), 7);
    QVERIFY(QDir(dir.path()).entryList({"register.sqlite.before-restore-*"}).isEmpty());
}

// A damaged page that recording never reaches, found by a place edit: set aside as recording sets
// it aside, the edit kept in a new register, and the technician told.
void tst_RegisterCopy::damageFoundByAnEdit()
{
    QTemporaryDir dir;
    const QString path = recordedRegister(dir, 10);
    {
        LuminaireRegister r;
        QVERIFY(r.open(path));
        QVERIFY(r.setField(sampleOperation(1).serialNumber, LuminaireRegister::Field::Note,
                           QStringLiteral("первая"), "pc", "ivan"));
    }
    damageTable(path, QStringLiteral("edits"));
    LuminaireRegister r;
    QVERIFY(r.open(path));
    QVERIFY(r.setField(sampleOperation(1).serialNumber, LuminaireRegister::Field::Place,
                       QStringLiteral("Щит 3"), "pc", "ivan"));
    const QString notice = r.takeNotice();
    QVERIFY2(notice.contains(damagedNotice), "the technician is told");
    const QStringList aside = QDir(dir.path()).entryList({"register.sqlite.damaged-*"});
    QVERIFY2(aside.size() == 1, qPrintable(aside.join(QLatin1Char(' '))));
    QVERIFY2(notice.contains(dir.filePath(aside.first())), qPrintable(notice));
    QCOMPARE(r.luminaire(sampleOperation(1).serialNumber)->place, QStringLiteral("Щит 3"));
    // What the damaged file still held is in the new register: no luminaire nor operation is
    // left behind in the file set aside.
    QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM operations")),
             QStringLiteral("10"));
    QCOMPARE(r.luminaires().size(), qMin(10, int(sqliteValue(dir.filePath(aside.first()),
                                                             QStringLiteral("SELECT count(*) "
                                                                            "FROM luminaires"))
                                                     .toInt())));
}

// Found by an export alone: the export fails saying so (not "Unknown error"), the file is set
// aside, and the next export reads the new register.
void tst_RegisterCopy::damageFoundByAnExport()
{
    QTemporaryDir dir;
    const QString path = recordedRegister(dir, 60);
    damageTable(path, QStringLiteral("luminaires"));
    const QString csv = dir.filePath(QStringLiteral("luminaires.csv"));
    const Cli run = cli(dir.path(), {"--register", path, "--export-register", csv});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(damagedNotice), qPrintable(run.err));
    QVERIFY(!QFile::exists(csv));
    QCOMPARE(QDir(dir.path()).entryList({"register.sqlite.damaged-*"}).size(), 1);
    QCOMPARE(cli(dir.path(), {"--register", path, "--export-register", csv}).exitCode, 0);
}

// Looking at what a file is, a second register opened on it, a backup: none of them lets go of
// the locks of the connections this program already has on it. Had they, the other program's
// connection closing last would take the register for unused and remove its journal.
void tst_RegisterCopy::locksKeptWhileLooked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("register.sqlite"));
    LuminaireRegister recording;
    QVERIFY(recording.open(path));
    QVERIFY(recording.record(sampleOperation(1)));
    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));

    QCOMPARE(RegisterIdentity::of(path).kind, RegisterIdentity::Kind::Register);
    LuminaireRegister reading;
    QVERIFY(reading.open(path));
    QVERIFY(!reading.luminaires().isEmpty());
    QVERIFY(RegisterCopy::backup(path, dir.filePath(QStringLiteral("backup.sqlite"))).ok);
    QCOMPARE(sqliteValue(path, QStringLiteral("SELECT count(*) FROM operations")),
             QStringLiteral("1"));

    QVERIFY2(QFile::exists(path + QStringLiteral("-wal")), "the journal is still in use");
    QVERIFY(recording.record(sampleOperation(2)));
    QVERIFY(reading.luminaires().size() == 2);
    QVERIFY(QDir(dir.path()).entryList({"register.sqlite.damaged-*"}).isEmpty());
}

// Damage is believed only when a connection holding the file alone finds it: a sound file, or one
// another program holds, stays exactly where it is.
void tst_RegisterCopy::soundFileNeverSetAside()
{
    QTemporaryDir dir;
    const QString path = recordedRegister(dir, 3);
    QCOMPARE(DamagedRegister::setAside(path).found, DamagedRegister::Look::Sound);

    // Another program in the middle of reading it.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    QVERIFY(shell.waitForStarted());
    shell.write("BEGIN; SELECT count(*) FROM operations;\n");
    QVERIFY(shell.waitForReadyRead(30000));
    const QByteArray before = contents(path);
    QCOMPARE(DamagedRegister::setAside(path).found, DamagedRegister::Look::InUse);
    QCOMPARE(contents(path), before);
    shell.write("COMMIT;\n");
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(30000));

    damageTable(path, QStringLiteral("operations"));
    const DamagedRegister::Look look = DamagedRegister::setAside(path);
    QCOMPARE(look.found, DamagedRegister::Look::SetAside);
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(look.aside));
}

void tst_RegisterCopy::damagedRegisterRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ownPlace");
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const QStringList due{"--due", "30"};
    const QStringList exported{"--export-register", "luminaires.csv"};
    const QString notListed = QStringLiteral("сроки проверки не выведены: Файл реестра");
    // The tables gone, the header still saying it is a register: set aside on opening.
    QTest::newRow("--due, pages after the first zeroed")
        << due << false << "pages" << 1 << notListed;
    QTest::newRow("--export-register, pages after the first zeroed")
        << exported << false << "pages" << 1 << "реестр не выгружен: Файл реестра";
    // Found only by the list's own read.
    QTest::newRow("--due, the luminaires' pages damaged")
        << due << false << "luminaires" << 1 << notListed;
    // No longer a database at all: given by name, it is refused and left as it is; at the
    // register's own place it can be nothing else, and is set aside.
    QTest::newRow("--due, header zeroed") << due << false << "header" << 2 << "не реестр";
    QTest::newRow("--due, header zeroed, at its own place")
        << due << true << "header" << 1 << notListed;
}

// A damaged register is never read as an empty one: --due and --export-register say on stderr
// what became of the file, by its name, and fail.
void tst_RegisterCopy::damagedRegisterRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ownPlace);
    QFETCH(QString, damaged);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QString path = recordedRegister(dir, 10);
    if (ownPlace) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("talvera")));
        const QString shared = dir.filePath(QStringLiteral("talvera/register.sqlite"));
        QVERIFY(QFile::rename(path, shared));
        path = shared;
    } else {
        arguments = QStringList{"--register", path} + arguments;
    }
    if (damaged == QLatin1String("luminaires")) {
        damageTable(path, damaged);
    } else {
        const qint64 pageSize = sqliteValue(path, QStringLiteral("PRAGMA page_size")).toLongLong();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(pageSize > 0 && file.size() > 2 * pageSize);
        const bool header = damaged == QLatin1String("header");
        const qint64 zeroed = header ? 100 : file.size() - pageSize;
        QVERIFY(file.seek(header ? 0 : pageSize));
        QCOMPARE(file.write(QByteArray(zeroed, '\0')), zeroed);
    }
    const QString csv = dir.filePath(QStringLiteral("luminaires.csv"));
    arguments.replaceInStrings(QStringLiteral("luminaires.csv"), csv);
    const Cli run = cli(dir.path(), arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(said) && run.err.contains(path), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(csv));
}

QTEST_MAIN(tst_RegisterCopy)
#include "tst_registercopy.moc"
