/*
 * Sends records from local SQLite registers to a live PostgreSQL server and compares what the two
 * sides hold afterwards. A test makes a database of its own on the one PgServer started in
 * initTestCase, writes records to a file in the shared temporary directory, and has a
 * RegisterSender carry them over, directly or through sendAll. It then asks the server by SQL, and
 * two of the tests also read a TeamCopy back as a local register. Server, role and directory are
 * shared, so database and file names must differ between tests and between data rows.
 */
#include "luminaireregister.h"
#include "pgserver.h"
#include "registerbacklog.h"
#include "registersender.h"
#include "registerserver.h"
#include "registerwriter.h"
#include "sendwait.h"
#include "serialnumber.h"
#include "serversetting.h"
#include "teamcopy.h"
#include "timeformat.h"

#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An empty list stands both for a register that did not open and for a table without rows, so the
// caller has to compare the size, or the number held by the server, with a count it knows. The
// table name goes into the SQL text itself, because a bound placeholder can stand for a value but
// not for a table.
QStringList localIds(const QString &path, const QString &table)
{
    QStringList ids;
    LuminaireRegister reg;
    if (!reg.open(path))
        return ids;
    // Uses the register's own connection, so reg must outlive the query; declared after it, the
    // query is destroyed first.
    QSqlQuery query(reg.database());
    query.exec(QStringLiteral("SELECT uuid FROM %1").arg(table));
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

// An edit as a computer wrote it, at the time its clock gave.
bool writeEdit(LuminaireRegister &reg, const QByteArray &serial, const QString &value,
               const QDateTime &at, const QString &host)
{
    // Filled in by hand because setField, as called in these tests, is given no time: this is how
    // an edit can carry a clock that is a year ahead. The statement and the binding both come from
    // RegisterWriter, so the order of the values cannot drift from the SQL.
    FieldEdit edit;
    edit.id = QUuid::createUuid();
    edit.serialNumber = serial;
    edit.field = FieldEdit::Field::Place;
    edit.value = value;
    edit.changedAt = at;
    edit.host = host;
    edit.user = QStringLiteral("tech");
    QSqlQuery query(reg.database());
    query.prepare(RegisterWriter::addEditSql());
    RegisterWriter::bindEdit(query, edit);
    return query.exec();
}

// A new sender for each call means a new connection to the server, which the restore test depends
// on. False means the wait for allSent failed. The notices replace what the caller's list held, so
// a list used twice shows the second call alone.
bool sendAll(const QString &path, const QString &setting, QStringList *notices = nullptr)
{
    RegisterSender sender;
    sender.start(path, ServerSetting(setting));
    const bool sent = waitForState(sender, allSent);
    if (notices)
        *notices = sender.takeNotices();
    return sent;
}

} // namespace

// The team register's server as its administrator keeps it: rules of its own, restored from a
// backup, upgraded from an older schema, and computers whose clocks are wrong.
class tst_TeamServer : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase first and then the tests in the order declared here, calling a
    // _data slot before the test it feeds. Past initTestCase no test needs what another left
    // behind.
    void initTestCase();
    void refusedRecordSetAside_data();
    void refusedRecordSetAside();
    void restoredFromAnOlderDump();
    void upgraded_data();
    void upgraded();
    void lastCheckAndDueDay();
    void clockAYearAhead();

private:
    // A reply that is not a number becomes -1, which no count can equal, so a failed query cannot
    // pass for an empty table.
    qint64 serverCount(const QString &database, const QString &sql)
    {
        bool ok = false;
        const qint64 count = server.value(sql, database).toLongLong(&ok);
        return ok ? count : -1;
    }
    // How many of the ids the server holds.
    qint64 held(const QString &database, const QString &table, const QStringList &ids)
    {
        // The ids travel as one comma-separated string that the server splits again; a uuid has no
        // comma in it. The comparison is between texts, so the local register must store ids as
        // PostgreSQL prints them, in lower case with hyphens and no braces. Rows are counted here,
        // not distinct ids.
        return serverCount(database, QStringLiteral("SELECT count(*) FROM %1 WHERE uuid::text = "
                                                    "ANY(string_to_array('%2', ','))")
                                         .arg(table, ids.join(QLatin1Char(','))));
    }

    // One server and one directory serve the whole run, since QtTest calls the slots on a single
    // object.
    PgServer server;
    QTemporaryDir dir;
};

// When a check fails here QtTest skips the tests, so they can take a running server for granted.
void tst_TeamServer::initTestCase()
{
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createRegister(QStringLiteral("first")), qPrintable(server.error()));
    // A PostgreSQL role belongs to the whole server and not to one database, so this one serves
    // the registers that later tests create.
    QVERIFY(server.createRole(QStringLiteral("tech")));
}

// The fault also becomes part of the database and file names, so it has to be unique and plain.
// The reason is looked for inside the text the sender gives: for the server's own rule it is the
// name of the constraint the test adds, so the two must be changed together.
void tst_TeamServer::refusedRecordSetAside_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("NUL in a place") << "place"
                                    << "U+0000";
    QTest::newRow("NUL in the computer's name") << "host"
                                                << "U+0000";
    QTest::newRow("NUL in a check's technician") << "check"
                                                 << "U+0000";
    QTest::newRow("a rule of the server's") << "rule"
                                            << "no_test_port";
    QTest::newRow("a value longer than the server keeps") << "length"
                                                          << "too long";
}

// One record the server cannot take, in the middle of a batch of others: it is kept aside with
// the reason, everything before and after it reaches the server, and it is never sent twice.
void tst_TeamServer::refusedRecordSetAside()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    // A database for each row, so that the constraint or the narrowed column of one fault does not
    // refuse records in the next.
    const QString database = QStringLiteral("refused_") + fault;
    QVERIFY2(server.createRegister(database), qPrintable(server.error()));
    // Added while the table is still empty. Just one record of the test may carry this port, or
    // more than one would be set aside.
    if (fault == QLatin1String("rule"))
        QVERIFY(server.admin(QStringLiteral("ALTER TABLE operations ADD CONSTRAINT no_test_port "
                                            "CHECK (port <> 'ttyTEST')"),
                             database));
    // Twenty characters leave room for the note, which has 5, but not for the long place written
    // below, which has 42.
    if (fault == QLatin1String("length"))
        QVERIFY(server.admin(QStringLiteral("ALTER TABLE edits ALTER COLUMN value TYPE "
                                            "varchar(20)"),
                             database));
    const QString path = dir.filePath(database + QStringLiteral(".sqlite"));
    // More than a batch, so the faulty record falls behind a full first batch, with a hundred good
    // records before it in the second and others after it.
    constexpr int Before = RegisterSender::BatchSize + 100;
    constexpr int After = 10;
    QVERIFY(writeBacklog(path, Before));
    {
        LuminaireRegister local;
        QVERIFY(local.open(path));
        OperationRecord bad = sampleOperation(Before);
        // The fault sits in the check and not in its operation, so the two can part: the operation
        // is expected on the server and the check is not.
        if (fault == QLatin1String("check")) {
            bad = sampleCheck(Before, true, QDateTime::currentDateTimeUtc());
            bad.check->technician = QStringLiteral("Иванов") + QChar(0);
        }
        // A QString can hold U+0000 in the middle, while a PostgreSQL text value cannot. The 2
        // after it shows that the name does not simply end there.
        if (fault == QLatin1String("host"))
            bad.host = QStringLiteral("стенд") + QChar(0) + QStringLiteral("2");
        else if (fault == QLatin1String("rule"))
            bad.port = QStringLiteral("ttyTEST");
        QVERIFY(local.record(bad));
        const QByteArray serial = sampleOperation(1).serialNumber;
        QString place = QStringLiteral("Корпус 2");
        if (fault == QLatin1String("place"))
            place = QStringLiteral("Корпус") + QChar(0) + QStringLiteral(" 2");
        else if (fault == QLatin1String("length"))
            place = QStringLiteral("Корпус 2, этаж 3, щит аварийного освещения");
        QVERIFY(local.setField(serial, LuminaireRegister::Field::Place, place,
                               QStringLiteral("bench"), QStringLiteral("tech")));
        // A sound edit of the same luminaire right after the place that may be refused; finding
        // this note on the server later proves that the edits behind a refused one still go.
        QVERIFY(local.setField(serial, LuminaireRegister::Field::Note, QStringLiteral("после"),
                               QStringLiteral("bench"), QStringLiteral("tech")));
        for (int i = 0; i < After; ++i)
            QVERIFY(local.record(sampleOperation(Before + 1 + i)));
    }
    const QString setting = server.setting(QStringLiteral("tech"), database);
    // Only these two faults spoil the operation itself. With the others the operation numbered
    // Before is taken too, which makes Before + After + 1.
    const bool operationRefused = fault == QLatin1String("host") || fault == QLatin1String("rule");
    const qint64 operationsTaken = Before + After + (operationRefused ? 0 : 1);

    RegisterSender sender;
    sender.start(path, ServerSetting(setting));
    QVERIFY(waitForState(sender, allSent));
    // The refusal does not keep the sender from reaching allSent: a record set aside is counted
    // apart from those that wait.
    QCOMPARE(sender.state().setAside, 1);
    QVERIFY2(sender.state().setAsideReason.contains(reason),
             qPrintable(sender.state().setAsideReason));
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM operations")),
             operationsTaken);
    // The condition covers both comparisons before the question mark. Two edits were written; when
    // the fault is in the place, by NUL or by length, only the note arrives, and otherwise both
    // do.
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM edits")),
             operationRefused || fault == QLatin1String("check") ? 2 : 1);
    // Zero for every row: the check with the NUL is refused, and with the other faults no check
    // was written.
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM checks")), 0);
    QCOMPARE(server.value(QStringLiteral("SELECT note FROM luminaires WHERE serial_number = '%1'")
                              .arg(SerialNumber::stored(sampleOperation(1).serialNumber)),
                          database),
             QStringLiteral("после"));
    // Stopped before the next sender starts, so that two of them do not work on the same file and
    // what the second reports is its own finding.
    QVERIFY(sender.stop(5000));

    // Kept aside for good: the next sender neither sends it nor counts it as waiting.
    RegisterSender again;
    again.start(path, ServerSetting(setting));
    QVERIFY(waitForState(again, allSent));
    // A sender made anew still knows of the refusal, so the mark has to live in the register file
    // and not in the sender's memory.
    QCOMPARE(again.state().setAside, 1);
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM operations")),
             operationsTaken);
}

// The server is restored from a backup older than what it had taken: the next connection finds
// the records it lacks, they are sent again, and every record is there once.
void tst_TeamServer::restoredFromAnOlderDump()
{
    const QString database = QStringLiteral("restored");
    QVERIFY(server.createRegister(database));
    const QString setting = server.setting(QStringLiteral("tech"), database);
    const QString path = dir.filePath(QStringLiteral("restored.sqlite"));
    const QByteArray serial = sampleOperation(1).serialNumber;
    // The last argument spaces out the checks: one for ten operations, 30 in all for these 300.
    QVERIFY(writeBacklog(path, 300, QStringLiteral("bench"), 10));
    {
        LuminaireRegister local;
        QVERIFY(local.open(path));
        QVERIFY(local.setField(serial, LuminaireRegister::Field::Place, QStringLiteral("Этаж 1"),
                               QStringLiteral("bench"), QStringLiteral("tech")));
    }
    // Everything must have arrived before the dump is taken, since the dump is what the later
    // count of 300 is measured against.
    QVERIFY(sendAll(path, setting));
    const QString backup = dir.filePath(QStringLiteral("restored.dump"));
    QVERIFY2(server.dump(database, backup), qPrintable(server.error()));

    // Two full batches and seven more, so the records that get lost take more than one round to
    // send again, the last of them not full.
    QVERIFY(writeBacklog(path, 2 * RegisterSender::BatchSize + 7, QStringLiteral("bench"), 10));
    {
        LuminaireRegister local;
        QVERIFY(local.open(path));
        QVERIFY(local.setField(serial, LuminaireRegister::Field::Place, QStringLiteral("Этаж 2"),
                               QStringLiteral("bench"), QStringLiteral("tech")));
    }
    QVERIFY(sendAll(path, setting));
    QVERIFY2(server.restore(database, backup), qPrintable(server.error()));
    // Shows that the restore really took the later records away; without it the checks below could
    // pass with nothing lost. The local file meanwhile has these records down as sent.
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM operations")), 300);

    QStringList notices;
    QVERIFY(sendAll(path, setting, &notices));
    const QStringList operations = localIds(path, QStringLiteral("operations"));
    const QStringList edits = localIds(path, QStringLiteral("edits"));
    QCOMPARE(operations.size(), 300 + 2 * RegisterSender::BatchSize + 7);
    // This and the next comparison work together: the total shows there is nothing extra or
    // doubled, and held shows that the rows are those of this computer.
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM operations")),
             qint64(operations.size()));
    QCOMPARE(held(database, QStringLiteral("operations"), operations), qint64(operations.size()));
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM edits")), 2);
    QCOMPARE(held(database, QStringLiteral("edits"), edits), 2);
    const QStringList checks = localIds(path, QStringLiteral("checks"));
    // The first 300 operations bring 30 checks. The later ones bring 2 * BatchSize / 10 for the
    // whole tens and one more for the seven left over. This holds while 2 * BatchSize is a
    // multiple of ten.
    QCOMPARE(checks.size(), 30 + 2 * RegisterSender::BatchSize / 10 + 1);
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM checks")),
             qint64(checks.size()));
    QCOMPARE(held(database, QStringLiteral("checks"), checks), qint64(checks.size()));
    // The dump still had «Этаж 1», so the later place can only come from the edit that was sent
    // again.
    QCOMPARE(server.value(QStringLiteral("SELECT place FROM luminaires WHERE serial_number = '%1'")
                              .arg(SerialNumber::stored(serial)),
                          database),
             QStringLiteral("Этаж 2"));
    // Said once.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QStringLiteral("потерял")), qPrintable(notices.first()));
    // Nothing is missing by now, so a further connection must stay silent; sendAll overwrites the
    // list, and the earlier notice cannot linger in it.
    QVERIFY(sendAll(path, setting, &notices));
    QVERIFY(notices.isEmpty());
}

void tst_TeamServer::upgraded_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("from the first schema") << 1;
    QTest::newRow("from the schema before checks") << 2;
    QTest::newRow("from the schema before checks were judged") << 3;
}

// A register of an older schema, with times written in two offsets, ends up as a new one is
// made, its luminaires counted again by typed times; the tools then record operations and checks
// to it.
void tst_TeamServer::upgraded()
{
    QFETCH(int, version);
    const QString database = QStringLiteral("version%1").arg(version);
    QVERIFY2(server.createRegisterOfVersion(database, version), qPrintable(server.error()));
    // 10:00 at +03:00 is 07:00 UTC, before 08:00 UTC; as texts, in the first schema, it sorted
    // after it.
    QVERIFY(server.admin(
        QStringLiteral(
            "INSERT INTO operations (uuid, started_at, duration_ms, operation, serial_number, "
            "answered, outcome, light_mode, port, host, user_name, entries) VALUES "
            "(gen_random_uuid(), '2024-05-14T10:00:00.000+03:00', 30, 'alarm', "
            "'0123456789ABCDEF', 1, 'success', 100, 'ttyUSB0', 'laptop', 'anna', '[]'), "
            "(gen_random_uuid(), '2024-05-14T08:00:00.000Z', 30, 'off', '0123456789ABCDEF', 1, "
            "'success', 0, 'ttyUSB0', 'bench', 'boris', '[]')"),
        database));
    // Shows that the old tables behave as old ones did. Only the first schema takes the alarm for
    // the last operation, so only its row proves that the upgrade counts the luminaires again; the
    // other two must keep what they had.
    QCOMPARE(server.value(QStringLiteral("SELECT last_operation FROM luminaires"), database),
             version == 1 ? QStringLiteral("alarm") : QStringLiteral("off"));
    QVERIFY2(server.runScript(database, QStringLiteral("upgrade.sql")), qPrintable(server.error()));
    QCOMPARE(server.value(QStringLiteral("SELECT version FROM register_schema"), database),
             QString::number(RegisterServer::SchemaVersion));
    // Joined to a text, a boolean comes out as the whole word true. Both operations name the same
    // serial number, so there is one luminaire and the query needs no WHERE. No check was made,
    // hence no verdict.
    QCOMPARE(server.value(QStringLiteral("SELECT last_operation || ' ' || light_mode || ' ' || "
                                         "(last_verdict IS NULL) FROM luminaires"),
                          database),
             QStringLiteral("off 0 true"));
    QCOMPARE(server.value(QStringLiteral("SELECT data_type FROM information_schema.columns "
                                         "WHERE table_name = 'operations' AND "
                                         "column_name = 'started_at'"),
                          database),
             QStringLiteral("timestamp with time zone"));

    // The same tables, functions and rights as a register made new.
    const QString madeNew = QStringLiteral("made_new%1").arg(version);
    QVERIFY(server.createRegister(madeNew));
    const QString upgraded = server.schema(database);
    // Two schemas that could not be read might both come back empty and compare equal, so
    // emptiness is ruled out first.
    QVERIFY(!upgraded.isEmpty());
    QCOMPARE(upgraded, server.schema(madeNew));
    // Run again, it changes nothing.
    QVERIFY2(server.runScript(database, QStringLiteral("upgrade.sql")), qPrintable(server.error()));
    QCOMPARE(server.schema(database), upgraded);

    const QString path = dir.filePath(database + QStringLiteral(".sqlite"));
    QVERIFY(writeBacklog(path, 5, QStringLiteral("bench"), 2));
    QVERIFY(sendAll(path, server.setting(QStringLiteral("tech"), database)));
    // The two operations inserted by hand and the five sent now make 7. A check for every second
    // of the five, starting with the first, makes 3.
    QCOMPARE(server.value(QStringLiteral("SELECT count(*) FROM operations"), database),
             QStringLiteral("7"));
    QCOMPARE(server.value(QStringLiteral("SELECT count(*) FROM checks"), database),
             QStringLiteral("3"));
}

// Checks reach the server in any order, from any computer: the one that counts as later is the
// luminaire's last, and only a pass moves the due day, so a pass sent late neither hides a later
// «не годен» nor moves the day a later pass set. The team copy reads them so, steps and all.
void tst_TeamServer::lastCheckAndDueDay()
{
    const QString database = QStringLiteral("checks");
    QVERIFY(server.createRegister(database));
    const QString setting = server.setting(QStringLiteral("tech"), database);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Due 355 days from now. The earlier pass below, made 20 days ago for 30 days, is due in 10,
    // so if it won by arriving last, both the day and the interval would change.
    const OperationRecord passed = sampleCheck(1, true, now.addDays(-10), 365);
    const OperationRecord failed = sampleCheck(1, false, now.addDays(-5), 365);
    const OperationRecord passedEarlier =
        sampleCheck(1, true, now.addDays(-20), 30, QStringLiteral("offline"));
    const QString serialText = SerialNumber::stored(passed.serialNumber);
    // Written in SQL that PostgreSQL and SQLite both understand, because the same text is later
    // run on the team copy and must give the same string.
    const QString known = QStringLiteral("SELECT last_verdict || ' ' || next_due || ' ' || "
                                         "check_interval_days FROM luminaires "
                                         "WHERE serial_number = '%1'")
                              .arg(serialText);
    const QString expected = verdictName(Verdict::NotFit) + QLatin1Char(' ') +
                             TimeFormat::storedDate(*passed.check->nextDue()) +
                             QStringLiteral(" 365");

    const QString bench = dir.filePath(QStringLiteral("checks-bench.sqlite"));
    {
        LuminaireRegister local;
        QVERIFY(local.open(bench));
        QVERIFY(local.record(passed));
        QVERIFY(local.record(failed));
    }
    QVERIFY(sendAll(bench, setting));
    QCOMPARE(server.value(known, database), expected);
    const QString offline = dir.filePath(QStringLiteral("checks-offline.sqlite"));
    {
        LuminaireRegister local;
        QVERIFY(local.open(offline));
        QVERIFY(local.record(passedEarlier));
    }
    QVERIFY(sendAll(offline, setting));
    // The same string as before the late pass came in: it is stored, as the count of 3 shows, but
    // changes nothing about the luminaire.
    QCOMPARE(server.value(known, database), expected);
    QCOMPARE(server.value(QStringLiteral("SELECT count(*) FROM checks"), database),
             QStringLiteral("3"));

    // The copy opens as an ordinary register. Its path is empty when the update failed, and then
    // the problem says why.
    const TeamCopy::Result copied = TeamCopy::update(QStringLiteral("copy"), ServerSetting(setting),
                                                     TeamCopy::Scope::Everything);
    QVERIFY2(!copied.path.isEmpty(), qPrintable(copied.problem));
    LuminaireRegister copy;
    QVERIFY(copy.open(copied.path));
    QSqlQuery query(copy.database());
    QVERIFY(query.exec(known));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), expected);
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM checks")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 3);
    // Found by id, so that the older pass cannot be mistaken for it, and read with its step and
    // technician to show that the copy carries a check whole and not just its verdict.
    const std::optional<CheckRecord> last = copy.lastCheck(passed.serialNumber);
    QVERIFY(last);
    QCOMPARE(last->id, failed.id);
    QCOMPARE(last->verdict(), Verdict::NotFit);
    QCOMPARE(last->steps.size(), 1);
    QCOMPARE(last->steps.first().celsius, failed.check->steps.first().celsius);
    QCOMPARE(last->technician, failed.check->technician);
}

// A computer whose clock runs a year ahead wins nothing for a year: once the allowed drift after
// its records reached the server has passed, what others do later counts as later. Its records
// stay, with the times it gave and the time the server received them.
void tst_TeamServer::clockAYearAhead()
{
    const QString database = QStringLiteral("clock");
    QVERIFY(server.createRegister(database));
    // The drift allowed, a second here rather than minutes, so that the test need not wait.
    QVERIFY(server.admin(
        QStringLiteral("CREATE OR REPLACE FUNCTION counted_time(stamped timestamptz, received "
                       "timestamptz) RETURNS timestamptz LANGUAGE sql IMMUTABLE STRICT PARALLEL "
                       "SAFE AS $$SELECT LEAST(stamped, received + interval '1 second')$$"),
        database));
    // Nothing has been sent yet, so the shorter drift applies to each record from its arrival on.
    const QString setting = server.setting(QStringLiteral("tech"), database);
    const QByteArray serial = sampleOperation(1).serialNumber;
    const QString serialText = SerialNumber::stored(serial);

    const QString ahead = dir.filePath(QStringLiteral("ahead.sqlite"));
    {
        LuminaireRegister local;
        QVERIFY(local.open(ahead));
        // One time for the operation, the edit and the check, so that each kind of record is tried
        // with the same wrong clock.
        const QDateTime nextYear = QDateTime::currentDateTimeUtc().addYears(1);
        OperationRecord read = sampleOperation(1, QStringLiteral("ahead"));
        read.started = nextYear;
        QVERIFY(local.record(read));
        QVERIFY(writeEdit(local, serial, QStringLiteral("Из будущего"), nextYear,
                          QStringLiteral("ahead")));
        QVERIFY(local.record(sampleCheck(1, true, nextYear, 365, QStringLiteral("ahead"))));
    }
    QVERIFY(sendAll(ahead, setting));
    // Past the drift allowed after the server received them, by its own clock.
    QTRY_COMPARE_WITH_TIMEOUT(server.value(QStringLiteral("SELECT now() > max(received_at) + "
                                                          "interval '2 seconds' FROM edits"),
                                           database),
                              QStringLiteral("t"), 10000);

    // Taken at the server's T, the ahead records count as T + 1 s. The wait above ends after T + 2
    // s, so a check stamped 100 ms before now still counts as later, with most of a second to
    // spare.
    const QString onTime = dir.filePath(QStringLiteral("ontime.sqlite"));
    {
        LuminaireRegister local;
        QVERIFY(local.open(onTime));
        OperationRecord measured = sampleOperation(1, QStringLiteral("ontime"));
        measured.started = QDateTime::currentDateTimeUtc();
        measured.kind = OperationKind::Temperature;
        measured.temperature = 21.5;
        QVERIFY(local.record(measured));
        QVERIFY(local.setField(serial, LuminaireRegister::Field::Place, QStringLiteral("Этаж 3"),
                               QStringLiteral("ontime"), QStringLiteral("tech")));
        // Made just before the measurement, well after the drift allowed the ahead clock.
        QVERIFY(local.record(
            sampleCheck(1, false, measured.started.addMSecs(-100), 365, QStringLiteral("ontime"))));
    }
    QVERIFY(sendAll(onTime, setting));
    // The pass from the future lasts from the day the server received it, and the «не годен»
    // made since is the last check.
    QCOMPARE(server.value(QStringLiteral("SELECT l.last_verdict || '|' || (l.next_due = "
                                         "(c.received_at AT TIME ZONE 'UTC')::date + 365) || '|' "
                                         "|| (c.next_due = l.next_due) FROM luminaires AS l, "
                                         "checks AS c WHERE c.host = 'ahead' AND "
                                         "l.serial_number = '%1'")
                              .arg(serialText),
                          database),
             QStringLiteral("not-fit|true|true"));
    const TeamCopy::Result copied = TeamCopy::update(
        QStringLiteral("clockcopy"), ServerSetting(setting), TeamCopy::Scope::Everything);
    QVERIFY2(!copied.path.isEmpty(), qPrintable(copied.problem));
    LuminaireRegister copy;
    QVERIFY(copy.open(copied.path));
    const std::optional<CheckRecord> last = copy.lastCheck(serial);
    QVERIFY(last);
    // The copy must choose as the server does: by the stamped time alone the check from next year
    // would be the last one.
    QCOMPARE(last->host, QStringLiteral("ontime"));
    // Place, operation and temperature all come from the computer whose clock is right, though the
    // other one stamped its edit and its operation a year later.
    QCOMPARE(server.value(QStringLiteral("SELECT place || '|' || last_operation || '|' || "
                                         "temperature FROM luminaires WHERE serial_number = "
                                         "'%1'")
                              .arg(serialText),
                          database),
             QStringLiteral("Этаж 3|temperature|21.5"));
    // Both edits kept, the one from the future with the year its computer gave.
    QCOMPARE(server.value(QStringLiteral("SELECT string_agg(host || ':' || value || ':' || "
                                         "(changed_at > received_at + interval '300 days'), ',' "
                                         "ORDER BY received_at) FROM edits"),
                          database),
             QStringLiteral("ahead:Из будущего:true,ontime:Этаж 3:false"));
}

// Nothing here needs a window, so a core application is enough: it gives the event loop that the
// waits run on and needs no display.
QTEST_GUILESS_MAIN(tst_TeamServer)
#include "tst_teamserver.moc"
