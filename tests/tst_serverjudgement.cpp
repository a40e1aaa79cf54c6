/*
 * Sends SQL to a PostgreSQL server started for the test and compares what the checks and
 * luminaires tables hold afterwards. The server is started once and shared: the data-driven cases
 * insert into one database, kept apart by a serial number and a fresh uuid each, while the upgrade
 * test makes a second database at version 3. That older database takes rows the current one
 * refuses, so they are in place before the upgrade script runs. Due days are compared as a
 * distance from today in UTC, which keeps the expected values constant.
 */
#include "pgserver.h"

#include <QtTest>
#include <QUuid>

// The team server judges every check the tools' role sends it, whoever wrote the statement, and
// an upgrade judges the checks it already holds.
class tst_ServerJudgement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checksJudged_data();
    void checksJudged();
    void checksJudgedOnUpgrade();

private:
    PgServer server;
};

void tst_ServerJudgement::initTestCase()
{
    // When a check fails here, Qt Test runs none of the test functions, so they can rely on the
    // database and the role.
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createRegister(QStringLiteral("judged")), qPrintable(server.error()));
    QVERIFY(server.createRole(QStringLiteral("tech")));
}

void tst_ServerJudgement::checksJudged_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("interval");
    // Spliced into the statement as SQL text, not as a value: hence NULL, a date with its own
    // quotes, or an expression.
    QTest::addColumn<QString>("due");
    // Empty: refused.
    QTest::addColumn<QString>("keptDue");

    const QString refused;
    QTest::newRow("a verdict of its own") << "A000000000000001"
                                          << "banana" << 365 << "NULL" << refused;
    QTest::newRow("«не годен» due in 2099") << "A000000000000002"
                                            << "not-fit" << 365 << "'2099-01-01'" << refused;
    QTest::newRow("«не проверен» with a due day")
        << "A000000000000003"
        << "not-checked" << 365 << "current_date + 365" << refused;
    QTest::newRow("interval of -5 days") << "A000000000000004"
                                         << "fit" << -5 << "NULL" << refused;
    QTest::newRow("interval of no days") << "A000000000000005"
                                         << "fit" << 0 << "NULL" << refused;
    QTest::newRow("serial in lower case") << "a00000000000000a"
                                          << "fit" << 365 << "NULL" << refused;
    QTest::newRow("serial of 15 digits") << "A00000000000000"
                                         << "fit" << 365 << "NULL" << refused;
    // The sixteen digits before the break are well formed, so the break alone is the reason for
    // refusal.
    QTest::newRow("serial with a line break after it") << "A000000000000006\n"
                                                       << "fit" << 365 << "NULL" << refused;
    // A pass is kept, with the day the server gives it.
    QTest::newRow("a pass naming 2099") << "A000000000000007"
                                        << "fit" << 365 << "'2099-01-01'"
                                        << "365";
    // An interval other than 365 shows that the due day is worked out from the check's own
    // interval.
    QTest::newRow("a pass naming no day") << "A000000000000008"
                                          << "fit-with-remarks" << 30 << "NULL"
                                          << "30";
}

// What the tools' role sends is judged by the server, whoever wrote it: nonsense is refused and
// leaves no trace on the luminaire; a pass gets the server's own due day.
void tst_ServerJudgement::checksJudged()
{
    QFETCH(QString, serial);
    QFETCH(QString, verdict);
    QFETCH(int, interval);
    QFETCH(QString, due);
    QFETCH(QString, keptDue);
    const QString database = QStringLiteral("judged");
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // SET ROLE lasts only for its session, so it must travel in the same call as the INSERT. The
    // five-argument arg() fills all the places in one pass, so a percent sign inside a value would
    // not be replaced again.
    const bool taken = server.admin(
        QStringLiteral("SET ROLE tech; INSERT INTO checks (uuid, serial_number, checked_at, "
                       "plan_name, plan_version, plan_hash, interval_days, steps, technician, "
                       "place, note, host, user_name, verdict, next_due) VALUES ('%1', E'%2', "
                       "now(), 'План', '1', '', %3, '[]', 'Иванов', '', '', 'bench', 'tech', '%4', "
                       "%5)")
            .arg(uuid, serial, QString::number(interval), verdict, due),
        database);
    QCOMPARE(taken, !keptDue.isEmpty());
    // Three parts: checks kept under this uuid, days from today to the due day, and luminaires
    // with this serial number. A pass of 30 days gives 1|30|1. The aggregates return a row even
    // when nothing matches, and coalesce keeps a NULL day from turning the whole string into NULL,
    // so a refusal gives 0|-|0.
    const QString kept = server.value(
        QStringLiteral("SELECT count(*) || '|' || coalesce(max(c.next_due - "
                       "(now() AT TIME ZONE 'UTC')::date)::text, '-') || '|' || "
                       "(SELECT count(*) FROM luminaires WHERE serial_number = E'%2') FROM checks "
                       "AS c WHERE uuid = '%1'")
            .arg(uuid, serial),
        database);
    if (keptDue.isEmpty()) {
        // The text tells a judged refusal from a mere SQL or permission error. It belongs to the
        // INSERT, so this relies on the successful value() call in between leaving the error in
        // place.
        QVERIFY2(server.error().contains(QLatin1String("check refused")),
                 qPrintable(server.error()));
        QCOMPARE(kept, QStringLiteral("0|-|0"));
    } else {
        QCOMPARE(kept, QStringLiteral("1|%1|1").arg(keptDue));
    }
}

// Checks kept before the server judged them: nonsense counts for nothing, a «не годен» moves no
// due day, and a pass from a clock a year ahead lasts from the day the server received it.
void tst_ServerJudgement::checksJudgedOnUpgrade()
{
    const QString database = QStringLiteral("judged_upgrade");
    QVERIFY2(server.createRegisterOfVersion(database, 3), qPrintable(server.error()));
    // Inserted without SET ROLE. Luminaire A gets two passes, one from ten days ago and one dated
    // a year ahead; B gets only the nonsense verdict; C a failed check that names a due day.
    QVERIFY(server.admin(
        QStringLiteral(
            "INSERT INTO checks (uuid, serial_number, checked_at, plan_name, plan_version, "
            "plan_hash, interval_days, steps, technician, place, note, host, user_name, verdict, "
            "next_due) VALUES "
            "(gen_random_uuid(), 'AAAAAAAAAAAAAAAA', now() - interval '10 days', 'План', '1', '', "
            "365, '[]', 'Иванов', '', '', 'bench', 'tech', 'fit', current_date - 10 + 365), "
            "(gen_random_uuid(), 'AAAAAAAAAAAAAAAA', now() + interval '1 year', 'План', '1', '', "
            "365, '[]', 'Иванов', '', '', 'ahead', 'tech', 'fit', "
            "(now() + interval '1 year')::date + 365), "
            "(gen_random_uuid(), 'BBBBBBBBBBBBBBBB', now(), 'План', '1', '', 365, '[]', 'Иванов', "
            "'', '', 'bench', 'tech', 'banana', NULL), "
            "(gen_random_uuid(), 'CCCCCCCCCCCCCCCC', now() - interval '1 day', 'План', '1', '', "
            "365, '[]', 'Иванов', '', '', 'bench', 'tech', 'not-fit', '2099-01-01')"),
        database));
    QVERIFY2(server.runScript(database, QStringLiteral("upgrade.sql")), qPrintable(server.error()));
    const QString today = QStringLiteral("(now() AT TIME ZONE 'UTC')::date");
    // For A the pass dated ahead counts from today, giving 365 rather than about 730; the older
    // pass alone would give 355. B has neither verdict nor day, and coalesce keeps it in the list,
    // since string_agg skips NULLs.
    QCOMPARE(server.value(QStringLiteral("SELECT string_agg(serial_number || ':' || "
                                         "coalesce(last_verdict, '-') || ':' || "
                                         "coalesce((next_due - %1)::text, '-'), ',' "
                                         "ORDER BY serial_number) FROM luminaires")
                              .arg(today),
                          database),
             QStringLiteral("AAAAAAAAAAAAAAAA:fit:365,BBBBBBBBBBBBBBBB:-:-,"
                            "CCCCCCCCCCCCCCCC:not-fit:-"));
    // The checks themselves say so too; the nonsense stays as it was sent.
    QCOMPARE(server.value(QStringLiteral("SELECT string_agg(verdict || ':' || "
                                         "coalesce((next_due - %1)::text, '-'), ',' "
                                         "ORDER BY checked_at) FROM checks")
                              .arg(today),
                          database),
             QStringLiteral("fit:355,not-fit:-,banana:-,fit:365"));
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ServerJudgement)
#include "tst_serverjudgement.moc"
