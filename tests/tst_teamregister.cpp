/*
 * Runs local SQLite registers, a RegisterSender and the command-line tool against a PostgreSQL
 * server of the tests' own, then compares what the two sides hold. Most tests take the same path:
 * records are written to a local file, a sender started on that file carries them to the server,
 * waitForState polls the sender, and SQL counts on the server are checked against local ids or
 * known totals. The server, the temporary folder and a port that stays silent are shared by the
 * whole run, so tests keep apart by using their own database and file names. initTestCase has to
 * run first, because it makes the roles and the silent port that later settings refer to.
 */
#include "luminaireregister.h"
#include "operationrecorder.h"
#include "operatortexts.h"
#include "pgserver.h"
#include "programrun.h"
#include "registerbacklog.h"
#include "registersender.h"
#include "registerserver.h"
#include "serialnumber.h"
#include "serversetting.h"
#include "teamcopy.h"
#include "texts.h"
#include "timeformat.h"
#include "workplace.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Generous: the sender's pauses grow to 4 s over the outages these tests make.
constexpr int SendTimeoutMs = 30000;

// Waits, letting queued reports in, until the sender's state satisfies the condition.
template <typename Condition>
bool waitForState(RegisterSender &sender, Condition condition, int timeoutMs = SendTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock, so a state that already fits returns at once and a
    // late success still counts. A caller that expects a change must therefore name something the
    // old state did not have.
    while (!condition(sender.state())) {
        if (timer.hasExpired(timeoutMs))
            return false;
        // A plain sleep would not do here: qWait runs the event loop, and without it a report
        // queued for this thread would stay undelivered and the state would not move.
        QTest::qWait(20);
    }
    return true;
}

// Nothing waiting counts only together with a reached server, so a zero seen while the server is
// away does not pass for success.
bool allSent(const RegisterSender::State &state)
{
    return state.reached && state.waiting == 0;
}

// Reads the file through a register of its own, so it sees what is stored on disk and not what a
// test's open register might hold. A file that does not open gives an empty set, the same as an
// empty table, so callers compare the size with a known number first. The table name is pasted in
// because SQL cannot bind an identifier.
QSet<QString> localIds(const QString &path, const QString &table)
{
    QSet<QString> ids;
    LuminaireRegister reg;
    if (!reg.open(path))
        return ids;
    QSqlQuery query(reg.database());
    query.exec(QStringLiteral("SELECT uuid FROM %1").arg(table));
    while (query.next())
        ids.insert(query.value(0).toString());
    return ids;
}

} // namespace

// QtTest runs the private slots, calling init() before each data row as well as before each plain
// test. A slot ending in _data fills the table for the test of the same name, and runs after
// initTestCase, which is why a row can use the silent port.
class tst_TeamRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void settings_data();
    void settings();
    void sendsEachRecordOnceAcrossOutages_data();
    void sendsEachRecordOnceAcrossOutages();
    void senderKilledMidBatch();
    void refusedCheckSetAsideAfterUpgrade();
    void countedAgainstTheRegisterReachedLast();
    void connectionFailures_data();
    void connectionFailures();
    void certificateRefused();
    void hostNotFoundFromTheShell();
    void laterEditWins();
    void readsTheTeamRegister();
    void dueListedPlain();

private:
    QString setting(const QString &database, const QString &role = QStringLiteral("tech1"))
    {
        return server.setting(role, database);
    }
    // Makes the database and returns the setting for reaching it as tech1. An empty string means
    // the register was not made, and server.error() then has the reason, so callers check for it
    // before going on.
    QString newRegister(const QString &database)
    {
        if (!server.createRegister(database))
            return {};
        return setting(database);
    }
    // Gives -1 when the answer is not a number, so that a failed query cannot be taken for a count
    // of zero.
    qint64 serverCount(const QString &database, const QString &sql)
    {
        const QString value = server.value(sql, database);
        bool ok = false;
        const qint64 count = value.toLongLong(&ok);
        return ok ? count : -1;
    }

    PgServer server{true};
    // Registers stay in here until the run ends, so a test that reused another's file name would
    // find its records.
    QTemporaryDir dir;
    // A port that takes connections and never answers: a server hung, or a firewall that drops.
    int m_silentPort = 0;
    // Must stay open for the whole run: with the socket closed the port would refuse connections,
    // and the row that expects a timeout would see a refusal instead.
    int m_silentSocket = -1;
};

void tst_TeamRegister::initTestCase()
{
    // The port is left at 0, so the kernel picks a free one and getsockname reads back which.
    // There is a listen but no accept: the kernel completes the handshake by itself, the client
    // believes it is connected, and then it waits for an answer that does not come.
    m_silentSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    QVERIFY(::bind(m_silentSocket, reinterpret_cast<sockaddr *>(&address), size) == 0);
    QVERIFY(::listen(m_silentSocket, 8) == 0);
    QVERIFY(::getsockname(m_silentSocket, reinterpret_cast<sockaddr *>(&address), &size) == 0);
    m_silentPort = ntohs(address.sin_port);
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The script makes the tools' role, which the login roles join.
    QVERIFY2(server.createRegister(QStringLiteral("failures")), qPrintable(server.error()));
    QVERIFY2(server.createRole(QStringLiteral("tech1")), qPrintable(server.error()));
    QVERIFY(server.createRole(QStringLiteral("tech2")));
    // Can log in but has no rights on the register, which the "role without rights" row needs to
    // get past the login and be refused afterwards.
    QVERIFY(server.createRole(QStringLiteral("outsider"), false));
    // Exists and belongs to the tools' role, so that the password is what stops it in the "wrong
    // password" row.
    QVERIFY(server.admin(QStringLiteral("CREATE ROLE forgetful LOGIN PASSWORD 'other' "
                                        "IN ROLE talvera_recorder")));
}

// A test that failed with the server stopped leaves it so; the next one starts it again.
void tst_TeamRegister::init()
{
    // Runs before every row, mostly with the server already up, so start() has to succeed on a
    // running server too.
    QVERIFY2(server.start(), qPrintable(server.error()));
}

void tst_TeamRegister::settings_data()
{
    // When namesServer is false the remaining columns are not looked at. An empty problem means
    // the setting must be accepted; otherwise problem is a fragment of the refusal, and options
    // and shown stay empty. The options column is only the beginning of connectOptions(), matched
    // with a space after it so that the last value has to end there.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("namesServer");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("problem");

    // Each part of the address becomes a quoted keyword, and the query parameters follow. The
    // shown form keeps host, port and database but leaves out the user and the parameters.
    QTest::newRow("uri") << "postgresql://tech@db.example:5433/talvera?sslmode=require" << true
                         << "user='tech' host='db.example' port='5433' dbname='talvera' "
                            "sslmode='require'"
                         << "db.example:5433/talvera"
                         << "";
    // The encoded slash is what lets a folder stand where the host belongs: %2Fvar decodes to
    // /var, and libpq takes a host that begins with a slash as a socket folder. The other escapes
    // are UTF-8 bytes and must come out as Cyrillic letters.
    QTest::newRow("short scheme, socket folder, encoded")
        << "postgres://%D1%82%D0%B5%D1%85@%2Fvar%2Frun%2Fpostgresql/"
           "%D1%80%D0%B5%D0%B5%D1%81%D1%82%D1%80"
        << true << "user='тех' host='/var/run/postgresql' dbname='реестр'"
        << "/var/run/postgresql/реестр"
        << "";
    // The brackets only mark off the IPv6 address and are dropped. The port list keeps an empty
    // place for db2, '5432,', because libpq pairs ports with hosts by position.
    QTest::newRow("two hosts, ipv6")
        << "postgresql://[::1]:5432,db2/t" << true << "host='::1,db2' port='5432,' dbname='t'"
        << "::1,db2/t"
        << "";
    // With a service the host is not known here, so the shown form names the service instead.
    QTest::newRow("service") << "service=talvera" << true << "service='talvera'"
                             << "служба talvera"
                             << "";
    // Spaces around the equals sign are allowed, and a bare value comes out quoted. The escaped
    // quotes stay escaped in the options, where libpq reads them, and are plain in the form shown
    // to people.
    QTest::newRow("keywords, quoted")
        << "host=db dbname='my \\'db\\'' sslmode = verify-full" << true
        << "host='db' dbname='my \\'db\\'' sslmode='verify-full'"
        << "db/my 'db'"
        << "";
    // Such a text still names a server. It is refused later, as a setting, so that it is not
    // mistaken for a file name.
    QTest::newRow("password in uri") << "postgresql://tech:Hush-42@db/t" << true << ""
                                     << ""
                                     << "пароль";
    QTest::newRow("password keyword") << "host=db password=Hush-42" << true << ""
                                      << ""
                                      << "пароль";
    // Every secret libpq knows of, however it is given.
    QTest::newRow("key passphrase") << "host=db sslpassword=Hush-42" << true << ""
                                    << ""
                                    << "«sslpassword»";
    QTest::newRow("key passphrase in uri")
        << "postgresql://tech@db/t?sslmode=require&sslpassword=Hush-42" << true << ""
        << ""
        << "~/.pg_service.conf";
    QTest::newRow("client secret") << "host=db oauth_client_secret=Hush-42" << true << ""
                                   << ""
                                   << "«oauth_client_secret»";
    // The text cannot be read to its end, yet the secret has to be noticed and be the reason
    // given, ahead of the missing quote.
    QTest::newRow("secret before a broken quote") << "sslpassword=Hush-42 dbname='abc" << true << ""
                                                  << ""
                                                  << "«sslpassword»";
    // Qt takes connect options as a list separated by semicolons, so a value holding one would not
    // arrive whole.
    QTest::newRow("semicolon") << "host=db dbname=a;b" << true << ""
                               << ""
                               << "«;»";
    // Keywords are matched by exact case: host is accepted, and Host in the same text is not a
    // parameter.
    QTest::newRow("odd keyword") << "host=db Host=x" << true << ""
                                 << ""
                                 << "не параметр";
    QTest::newRow("unclosed quote") << "dbname='abc" << true << ""
                                    << ""
                                    << "кавычка";
    // Neither this path nor the bare file name below has a scheme or a keyword with an equals
    // sign, so both are taken for local registers.
    QTest::newRow("a file") << "/home/tech/register.sqlite" << false << ""
                            << ""
                            << "";
    QTest::newRow("a relative file") << "register.sqlite" << false << ""
                                     << ""
                                     << "";
}

void tst_TeamRegister::settings()
{
    QFETCH(QString, text);
    QFETCH(bool, namesServer);
    QFETCH(QString, options);
    QFETCH(QString, shown);
    QFETCH(QString, problem);

    QCOMPARE(ServerSetting::namesServer(text), namesServer);
    // A file name is not made into a ServerSetting, so there is nothing more to check for it.
    if (!namesServer)
        return;
    const ServerSetting setting(text);
    if (!problem.isEmpty()) {
        QVERIFY(!setting.isValid());
        // The fragment is enough, since the full wording may change. holdsSecret() is then
        // compared with the row's own text, which separates a refusal over a secret from one over
        // bad syntax.
        QVERIFY2(setting.problem().contains(problem), qPrintable(setting.problem()));
        // A secret is never repeated, not even in the reason it is refused.
        QCOMPARE(setting.holdsSecret(), text.contains(QLatin1String("Hush-42")));
        QVERIFY(!setting.problem().contains(QLatin1String("Hush-42")));
        return;
    }
    QVERIFY2(setting.isValid(), qPrintable(setting.problem()));
    // The tool's own defaults follow what was given, and never replace it.
    QVERIFY2(setting.connectOptions().startsWith(options + QLatin1Char(' ')),
             qPrintable(setting.connectOptions()));
    QVERIFY(setting.connectOptions().contains(QLatin1String("connect_timeout=")));
    // Every statement and every wait for a lock has its limit on the server.
    QVERIFY(setting.connectOptions().contains(
        QStringLiteral("options='-c statement_timeout=%1 -c lock_timeout=%2")
            .arg(ServerSetting::StatementTimeoutMs)
            .arg(ServerSetting::LockTimeoutMs)));
    QCOMPARE(setting.shown(), shown);
}

void tst_TeamRegister::sendsEachRecordOnceAcrossOutages_data()
{
    QTest::addColumn<bool>("crash");
    QTest::newRow("server stopped and started") << false;
    QTest::newRow("server killed mid-batch") << true;
}

// Records keep being written while the server goes away and comes back: afterwards the server
// holds every one of them exactly once, and nothing is left waiting.
void tst_TeamRegister::sendsEachRecordOnceAcrossOutages()
{
    QFETCH(bool, crash);
    // Each row has its own database and file, so the second does not start from the records of the
    // first.
    const QString database = crash ? QStringLiteral("outage_crash") : QStringLiteral("outage");
    const QString target = newRegister(database);
    QVERIFY2(!target.isEmpty(), qPrintable(server.error()));
    const QString path = dir.filePath(database + QStringLiteral(".sqlite"));
    // A backlog large enough that the outage falls while batches are being sent, a check in
    // every seven records.
    QVERIFY(writeBacklog(path, 3 * RegisterSender::BatchSize, QStringLiteral("bench"), 7));

    // This register stays open while the sender works on the same file by its path, so both use
    // the file at once, as when someone records during sending.
    LuminaireRegister local;
    QVERIFY(local.open(path));
    RegisterSender sender;
    sender.start(path, ServerSetting(target));
    // The outage has to break a connection that worked, so the server is not stopped until the
    // sender has reached it once.
    QVERIFY(waitForState(sender, [](const RegisterSender::State &s) { return s.reached; }));

    // True asks for an orderly stop, false for the killed server of the crash row.
    QVERIFY(server.stop(!crash));
    // Recording touches only the local file and so must succeed with the server down. recorded()
    // tells the sender that there is more to send.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(local.record(sampleOperation(i, QStringLiteral("laptop"))));
        sender.recorded();
    }
    QVERIFY(local.setField(sampleOperation(0).serialNumber, LuminaireRegister::Field::Place,
                           QStringLiteral("Корпус 2"), QStringLiteral("laptop"),
                           QStringLiteral("tech")));
    // A check is stored with an operation of its own, which is why it adds one to both totals
    // below.
    QVERIFY(local.record(sampleCheck(3, true, QDateTime::currentDateTimeUtc())));
    sender.recorded();
    // Until the sender notices the outage its state still says reached, so all three signs are
    // awaited together.
    QVERIFY(waitForState(sender, [](const RegisterSender::State &s) {
        return !s.reached && s.waiting > 0 && !s.problem.isEmpty();
    }));
    // Both wordings are right, depending on whether the sender met the outage while connecting or
    // in the middle of an exchange.
    QVERIFY2(sender.state().problem.contains(QStringLiteral("недоступен")) ||
                 sender.state().problem.contains(QStringLiteral("прервана")),
             qPrintable(sender.state().problem));

    QVERIFY2(server.start(), qPrintable(server.error()));
    // Nothing here tells the sender that the server is back: it has to find out by its own
    // retries, whose pauses the long timeout allows for.
    QVERIFY(waitForState(sender, allSent));
    // With a batch of 100, for example, the backlog is 300 operations, and the 20 and the check's
    // own make 321. Checks fall on 0, 7, up to 294, which is 299 / 7 + 1 = 43, and the one during
    // the outage makes 44.
    QCOMPARE(localIds(path, QStringLiteral("operations")).size(),
             3 * RegisterSender::BatchSize + 20 + 1);
    // One in seven of the backlog, the first among them, and the one during the outage.
    QCOMPARE(localIds(path, QStringLiteral("checks")).size(),
             (3 * RegisterSender::BatchSize - 1) / 7 + 1 + 1);
    for (const QString &table : {QStringLiteral("operations"), QStringLiteral("checks")}) {
        const QSet<QString> ids = localIds(path, table);
        // The total shows that the server has no rows beyond the local ones; the count limited to
        // local ids shows that its rows are those and not others in the same number.
        QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM %1").arg(table)),
                 qint64(ids.size()));
        // PostgreSQL writes a uuid as text in lower case with hyphens and without braces, so local
        // ids must be stored in that form to match.
        QCOMPARE(serverCount(
                     database,
                     QStringLiteral("SELECT count(*) FROM %1 WHERE uuid::text "
                                    "= ANY(string_to_array('%2', ','))")
                         .arg(table, QStringList(ids.begin(), ids.end()).join(QLatin1Char(',')))),
                 qint64(ids.size()));
    }
    // The edit made during the outage is in neither of the counted tables, so its arrival is
    // checked by its effect on the luminaire.
    QCOMPARE(server.value(QStringLiteral("SELECT place FROM luminaires WHERE serial_number = '%1'")
                              .arg(SerialNumber::stored(sampleOperation(0).serialNumber)),
                          database),
             QStringLiteral("Корпус 2"));
}

// A register an earlier version brought to 3 sets aside a check the server refuses, as a new one
// does, and what was recorded after it still reaches the server.
void tst_TeamRegister::refusedCheckSetAsideAfterUpgrade()
{
    const QString database = QStringLiteral("upgraded");
    const QString target = newRegister(database);
    QVERIFY2(!target.isEmpty(), qPrintable(server.error()));
    const QString path = dir.filePath(QStringLiteral("upgraded.sqlite"));
    QVERIFY(writeOlderRegister(path, 3));

    LuminaireRegister local;
    // Opened here, and so upgraded, before the sender starts on the same path.
    QVERIFY2(local.open(path), qPrintable(local.problem()));
    OperationRecord refused = sampleCheck(1, true, QDateTime::currentDateTimeUtc());
    // A NUL the server's text cannot hold.
    refused.check->technician = QStringLiteral("Иванов") + QChar(0);
    const OperationRecord after = sampleCheck(3, true, QDateTime::currentDateTimeUtc());
    // The refused check stands between good records on purpose: a sender that stopped at it would
    // leave the later check and operation unsent.
    QVERIFY(local.record(sampleOperation(2)));
    QVERIFY(local.record(refused));
    QVERIFY(local.record(after));
    QVERIFY(local.record(sampleOperation(4)));

    RegisterSender sender;
    sender.start(path, ServerSetting(target));
    // Holds although the server refused a record, so one set aside must no longer count as
    // waiting.
    QVERIFY2(waitForState(sender, allSent), qPrintable(sender.state().problem));
    QSqlQuery query(local.database());
    QVERIFY(query.exec(QStringLiteral("SELECT kind, reason FROM set_aside")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("check"));
    QVERIFY(!query.value(1).toString().isEmpty());
    // A second row would mean that a good record had been set aside too.
    QVERIFY(!query.next());
    // Every operation, the refused check's too; of the checks, the one after it.
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM operations")), qint64(4));
    // Over a single row string_agg gives the bare id. A second check would add a comma and another
    // id, and the comparison would fail.
    QCOMPARE(
        server.value(QStringLiteral("SELECT string_agg(uuid::text, ',') FROM checks"), database),
        after.id.toString(QUuid::WithoutBraces));
}

// Killed mid-batch, the sender leaves the local register saying no more than the server holds;
// the next one sends the rest, and the server holds every record once.
void tst_TeamRegister::senderKilledMidBatch()
{
    const QString database = QStringLiteral("killed");
    const QString target = newRegister(database);
    QVERIFY(!target.isEmpty());
    const QString path = dir.filePath(QStringLiteral("killed.sqlite"));
    // Ten batches leave time to kill the sender between the arrival of the first and the last. One
    // check in ten operations divides evenly, so with a batch of 100 there are 1000 operations and
    // 100 checks.
    constexpr int Records = 10 * RegisterSender::BatchSize;
    constexpr int Checks = Records / 10;
    QVERIFY(writeBacklog(path, Records, QStringLiteral("bench"), 10));

    {
        // The first --register is the local file and the second the server to send to.
        ProgramRun cli(QStringLiteral(TALVERA_CLI),
                       {QStringLiteral("--register"), path, QStringLiteral("--register"), target,
                        QStringLiteral("--send-register")});
        QElapsedTimer timer;
        timer.start();
        qint64 onServer = 0;
        // Other connections see a batch once it is committed, so a count above zero means that at
        // least one went through whole. A failed query gives -1, which also ends the loop and is
        // caught by the range check below.
        while (onServer == 0 && !timer.hasExpired(SendTimeoutMs)) {
            onServer = serverCount(database, QStringLiteral("SELECT count(*) FROM operations"));
            QTest::qWait(5);
        }
        // The id is 0 once the process has ended, so this also shows that the sender was still
        // running. The check must come before the kill, because kill with 0 would signal the
        // test's whole process group.
        const qint64 pid = cli.process().processId();
        QVERIFY2(pid > 0, qPrintable(cli.process().readAllStandardError()));
        ::kill(pid_t(pid), SIGKILL);
        // Waits until the process is gone, so that the local file is read after its last write.
        QVERIFY(cli.process().waitForFinished(5000));
        QVERIFY2(onServer > 0 && onServer < Records, qPrintable(QString::number(onServer)));
    }
    // Operations and checks are added together because the local waiting count covers both.
    const qint64 held =
        serverCount(database, QStringLiteral("SELECT (SELECT count(*) FROM operations) + "
                                             "(SELECT count(*) FROM checks)"));
    LuminaireRegister local;
    QVERIFY(local.open(path));
    // The local register keeps its marks by the server register's own id, so that id has to be
    // asked of the server.
    const QString registerId =
        server.value(QStringLiteral("SELECT register_id FROM register_schema"), database);
    const std::optional<qint64> waiting = local.waitingCount(registerId, target);
    QVERIFY(waiting);
    // If 1100 records are local and 900 wait, 200 are marked sent, and the server must hold at
    // least 200. It may hold more: a batch can be committed there before the local mark is
    // written. A mark ahead of the server would mean records that are not sent again.
    const qint64 marked = Records + Checks - *waiting;
    QVERIFY2(marked <= held,
             qPrintable(QStringLiteral("%1 marked sent, %2 held").arg(marked).arg(held)));

    // May send again what the server already took without a mark, so the counts that follow also
    // show that a repeated record is not stored twice.
    RegisterSender sender;
    sender.start(path, ServerSetting(target));
    QVERIFY(waitForState(sender, allSent));
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM operations")),
             qint64(Records));
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(DISTINCT uuid) FROM checks")),
             qint64(Checks));
    // Equal to the distinct count above, so no check is there twice.
    QCOMPARE(serverCount(database, QStringLiteral("SELECT count(*) FROM checks")), qint64(Checks));
}

// Until the server has said which register it is, what waits is counted against the register its
// setting reached last, though that one was reached before another; a mark never moves back.
void tst_TeamRegister::countedAgainstTheRegisterReachedLast()
{
    // No server takes part: the marks are set directly, as a sender would set them after a batch.
    const QString path = dir.filePath(QStringLiteral("reached.sqlite"));
    QVERIFY(writeBacklog(path, 10));
    LuminaireRegister local;
    QVERIFY(local.open(path));
    const QString setting = QStringLiteral("service=talvera");
    // An empty id stands for a server that has not yet said which register it is. A count that
    // cannot be had becomes -1, which matches none of the expected numbers.
    const auto waiting = [&](const QString &registerId) {
        return local.waitingCount(registerId, setting).value_or(-1);
    };

    // Of 10 records 6 are marked, which leaves 4. The same setting then leads to another register
    // with 1 marked, which leaves 9.
    QVERIFY(local.markSent(QStringLiteral("first"), setting, {6, 0}));
    QCOMPARE(waiting({}), 4);
    QVERIFY(local.markSent(QStringLiteral("second"), setting, {1, 0}));
    QCOMPARE(waiting({}), 9);
    // The mark of 3 is behind the 6 already held, so 6 stays and 4 wait, not 7. The call still
    // makes this register the one reached last, which is why the empty id now gives its count
    // again.
    QVERIFY(local.markSent(QStringLiteral("first"), setting, {3, 0}));
    QCOMPARE(waiting({}), 4);
    QCOMPARE(waiting(QStringLiteral("second")), 9);
}

void tst_TeamRegister::connectionFailures_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("sentence");
    // The server's or libpq's own words, on the line after the sentence; empty where the tool
    // found the fault itself.
    QTest::addColumn<QString>("said");

    const QString db = QStringLiteral("failures");
    QTest::newRow("wrong password") << server.setting(QStringLiteral("forgetful"), db)
                                    << Expected::wrongPassword << "password authentication failed";
    QTest::newRow("role without rights") << server.setting(QStringLiteral("outsider"), db)
                                         << Expected::noRights << "permission denied";
    // Asked for a password first, a server does not say whether the role exists.
    QTest::newRow("unknown role, password asked")
        << server.setting(QStringLiteral("nobody_here"), db) << Expected::wrongPassword
        << "password authentication failed";
    // This role is let in without a password, so the server gets as far as looking it up and can
    // say that it does not exist.
    QTest::newRow("unknown role") << server.setting(QString::fromLatin1(PgServer::TrustedStranger),
                                                    db)
                                  << Expected::noSuchRole << "does not exist";
    QTest::newRow("unknown database") << server.setting(QStringLiteral("tech1"), "nosuch")
                                      << Expected::noSuchDatabase << "does not exist";
    // The postgres database exists on an ordinary server but has no register, so the server
    // complains of the missing register_schema table.
    QTest::newRow("no register there") << server.setting(QStringLiteral("tech1"), "postgres")
                                       << Expected::noRegister << "register_schema";
    QTest::newRow("wrong schema version")
        << server.setting(QStringLiteral("tech1"), "oldschema") << Expected::otherSchema << "";
    // The host is the tests' own folder, where no server has put a socket.
    QTest::newRow("no server on the socket")
        << QStringLiteral("host='%1' dbname=%2 user=tech1").arg(dir.path(), db)
        << Expected::unreachable << "No such file or directory";
    QTest::newRow("refused") << QStringLiteral("postgresql://tech1@127.0.0.1:1/failures")
                             << Expected::unreachable << "Connection refused";
    // The short timeout given here has to win over the tool's default, and keeps the row from
    // taking long.
    QTest::newRow("timed out") << QStringLiteral(
                                      "postgresql://tech1@127.0.0.1:%1/failures?connect_timeout=2")
                                      .arg(m_silentPort)
                               << Expected::noAnswerFromServer << "timeout expired";
    // Goes over loopback TCP, because libpq ignores sslmode on a Unix socket and the row would
    // then connect.
    QTest::newRow("TLS required, not offered")
        << server.loopbackSetting(QStringLiteral("tech1"), db) + QStringLiteral("?sslmode=require")
        << Expected::tlsNotOffered << "server does not support SSL";
}

// Each failure is one sentence saying what to do, with the server's own words after it; the
// operations go on, and the local register keeps every record for later.
void tst_TeamRegister::connectionFailures()
{
    QFETCH(QString, setting);
    QFETCH(QString, sentence);
    QFETCH(QString, said);
    // Static because the function runs once for each row, while the database with the wrong
    // version is to be made once.
    static bool prepared = false;
    if (!prepared) {
        QVERIFY(server.createRegister(QStringLiteral("oldschema")));
        QVERIFY(server.admin(QStringLiteral("UPDATE register_schema SET version = 99"),
                             QStringLiteral("oldschema")));
        prepared = true;
    }

    QString problem;
    // An empty result means that no connection was opened, and problem then holds the sentence
    // and, where there are any, the server's words on a second line.
    QVERIFY(RegisterServer::open(QStringLiteral("failing"), ServerSetting(setting),
                                 RegisterServer::Adding, problem)
                .isEmpty());
    const QStringList lines = problem.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), Expected::serverSentence(ServerSetting(setting).shown(), sentence));
    if (said.isEmpty())
        QVERIFY2(lines.size() == 1, qPrintable(problem));
    else
        QVERIFY2(lines.size() == 2 && lines.last().contains(said), qPrintable(problem));
    // The same name is used again for the next row, so a failed open must not leave its connection
    // registered.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("failing")));

    // The row's tag in the name gives each row an empty register, which the count of one waiting
    // record relies on.
    const QString path =
        dir.filePath(QStringLiteral("failing-%1.sqlite").arg(QTest::currentDataTag()));
    LuminaireRegister local;
    QVERIFY(local.open(path));
    QVERIFY(local.record(sampleOperation(1)));
    RegisterSender sender;
    sender.start(path, ServerSetting(setting));
    // The count can be negative while it is not yet known, so it is awaited along with the problem
    // before either is compared.
    QVERIFY(waitForState(sender, [](const RegisterSender::State &s) {
        return !s.problem.isEmpty() && s.waiting >= 0;
    }));
    // The sender must report exactly what a direct open reports, second line included.
    QCOMPARE(sender.state().problem, problem);
    QCOMPARE(sender.state().waiting, 1);
    QVERIFY(local.record(sampleOperation(2)));
    QCOMPARE(local.history(sampleOperation(2).serialNumber).size(), 1);
}

// A server whose certificate the computer does not trust: said so, and what to do.
void tst_TeamRegister::certificateRefused()
{
    // A second server, since the shared one offers no TLS, as the last row of the connection
    // failures shows.
    PgServer tls(true, true);
    QVERIFY2(tls.start(), qPrintable(tls.error()));
    QVERIFY2(tls.createRegister(QStringLiteral("secure")), qPrintable(tls.error()));
    QVERIFY(tls.createRole(QStringLiteral("tech1")));
    // No file of that name is made, and verify-full cannot do without a root certificate, so the
    // connection fails before any record is sent.
    const QString setting = tls.loopbackSetting(QStringLiteral("tech1"), QStringLiteral("secure")) +
                            QStringLiteral("?sslmode=verify-full&sslrootcert=") +
                            dir.filePath(QStringLiteral("none.crt"));
    QString problem;
    QVERIFY(RegisterServer::open(QStringLiteral("tls"), ServerSetting(setting),
                                 RegisterServer::Reading, problem)
                .isEmpty());
    const QStringList lines = problem.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), Expected::serverSentence(ServerSetting(setting).shown(),
                                                     Expected::certificateRefused));
    // value(1) gives an empty string when there is no second line, so the check fails with a
    // message and not with an assertion.
    QVERIFY2(lines.value(1).contains(QStringLiteral("certificate")), qPrintable(problem));
    // Over TLS with nothing asked of the certificate, the same server takes the records.
    QVERIFY(!RegisterServer::open(QStringLiteral("tls"),
                                  ServerSetting(tls.loopbackSetting(QStringLiteral("tech1"),
                                                                    QStringLiteral("secure")) +
                                                QStringLiteral("?sslmode=require")),
                                  RegisterServer::Adding, problem)
                 .isEmpty());
    // The second open succeeded and left a connection to this server, which has to be closed
    // before the server goes away at the end of the test.
    RegisterServer::close(QStringLiteral("tls"));
}

// A server name that cannot be found, from the shell tool: the sentence on stderr, libpq's words
// after it. In a network of its own, so that no name is looked up outside this machine.
void tst_TeamRegister::hostNotFoundFromTheShell()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty() || ::geteuid() != 0)
        QSKIP("needs unshare, as root, for a network of the test's own");
    const QString path = dir.filePath(QStringLiteral("host-not-found.sqlite"));
    {
        // In a block of its own, so the register is closed before the tool opens the same file.
        LuminaireRegister local;
        QVERIFY(local.open(path));
        QVERIFY(local.record(sampleOperation(1)));
    }
    // The .invalid domain is reserved and does not resolve.
    const QString setting = QStringLiteral("postgresql://tech1@nohost.invalid/failures");
    ProgramRun cli(QStringLiteral("unshare"),
                   {QStringLiteral("-n"), QStringLiteral(TALVERA_CLI), QStringLiteral("--register"),
                    path, QStringLiteral("--register"), setting,
                    QStringLiteral("--send-register")});
    QVERIFY(cli.process().waitForFinished(30000));
    QCOMPARE(cli.process().exitCode(), 1);
    const QString errors = QString::fromUtf8(cli.process().readAllStandardError());
    const QString sentence =
        Expected::serverSentence(ServerSetting(setting).shown(), Expected::hostNotFound);
    const qsizetype at = errors.indexOf(sentence);
    QVERIFY2(at >= 0, qPrintable(errors));
    // Searching from the sentence onwards and asking for a later position checks the order too; a
    // missing text gives -1 and fails.
    QVERIFY2(errors.indexOf(QStringLiteral("could not translate host name"), at) > at,
             qPrintable(errors));
}

// Two technicians give one luminaire a place: the later edit wins on the server whichever
// arrives last, and both stay in the history with who made them.
void tst_TeamRegister::laterEditWins()
{
    const QString database = QStringLiteral("edits");
    QVERIFY(!newRegister(database).isEmpty());
    const QByteArray serial = QByteArray::fromHex("0123456789ABCDEF");
    const QString first = dir.filePath(QStringLiteral("first.sqlite"));
    const QString second = dir.filePath(QStringLiteral("second.sqlite"));
    LuminaireRegister a;
    LuminaireRegister b;
    QVERIFY(a.open(first));
    QVERIFY(b.open(second));

    // Spins until the clock shows another millisecond, the finest step QDateTime holds. Two edits
    // with the same time would have no later one, and the ordering by changed_at below would be
    // left to chance.
    const auto nextMillisecond = [] {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        while (QDateTime::currentDateTimeUtc() == now) {
        }
    };
    QVERIFY(a.setField(serial, LuminaireRegister::Field::Place, QStringLiteral("Этаж 2"),
                       QStringLiteral("laptop-a"), QStringLiteral("anna")));
    nextMillisecond();
    QVERIFY(b.setField(serial, LuminaireRegister::Field::Place, QStringLiteral("Этаж 3"),
                       QStringLiteral("laptop-b"), QStringLiteral("boris")));
    nextMillisecond();
    QVERIFY(a.setField(serial, LuminaireRegister::Field::Note, QStringLiteral("над дверью"),
                       QStringLiteral("laptop-a"), QStringLiteral("anna")));

    // The second file goes first, so the older place arrives last. A server that simply kept the
    // last arrival would end with "Этаж 2".
    for (const QString &path : {second, first}) {
        RegisterSender sender;
        // Both files are sent under tech2, so the names expected in the history can only come from
        // the edits themselves and not from the login.
        sender.start(path, ServerSetting(setting(database, QStringLiteral("tech2"))));
        QVERIFY(waitForState(sender, allSent));
    }
    const QString serialText = SerialNumber::stored(serial);
    // Each field is settled by itself: anna's note is the newest edit of all, yet it must not
    // bring her older place back with it.
    QCOMPARE(server.value(QStringLiteral("SELECT place || '|' || note FROM luminaires WHERE "
                                         "serial_number = '%1'")
                              .arg(serialText),
                          database),
             QStringLiteral("Этаж 3|над дверью"));
    QCOMPARE(server.value(QStringLiteral("SELECT string_agg(user_name || ':' || value, ',' ORDER "
                                         "BY changed_at) FROM edits"),
                          database),
             QStringLiteral("anna:Этаж 2,boris:Этаж 3,anna:над дверью"));
}

// With the server reachable the same queries read the team's register: luminaires met by anyone,
// searched, with their history and who recorded it.
void tst_TeamRegister::readsTheTeamRegister()
{
    const QString database = QStringLiteral("reading");
    const QString target = newRegister(database);
    QVERIFY(!target.isEmpty());
    const QString bench = dir.filePath(QStringLiteral("bench.sqlite"));
    const QString laptop = dir.filePath(QStringLiteral("laptop.sqlite"));
    // The two backlogs overlap: 3 and 2 operations give 3 different luminaires, and luminaire 1
    // has been met by both computers.
    QVERIFY(writeBacklog(bench, 3, QStringLiteral("bench-1")));
    QVERIFY(writeBacklog(laptop, 2, QStringLiteral("laptop-7")));
    {
        LuminaireRegister local;
        QVERIFY(local.open(laptop));
        QVERIFY(local.setField(sampleOperation(1).serialNumber, LuminaireRegister::Field::Place,
                               QStringLiteral("КОРПУС 2, этаж 3"), QStringLiteral("laptop-7"),
                               QStringLiteral("tech")));
    }
    for (const QString &path : {bench, laptop}) {
        RegisterSender sender;
        sender.start(path, ServerSetting(target));
        QVERIFY(waitForState(sender, allSent));
    }

    // Read into this computer's copy, which is read as a register.
    const TeamCopy::Result copied = TeamCopy::update(
        QStringLiteral("copying"), ServerSetting(target), TeamCopy::Scope::Everything);
    QVERIFY2(!copied.path.isEmpty(), qPrintable(copied.problem));
    // The copy is complete in its file, and the connection used to fetch it must not outlive the
    // call.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("copying")));
    LuminaireRegister team;
    QVERIFY2(team.openTeamCopy(copied.path, QStringLiteral("реестр команды")),
             qPrintable(team.problem()));
    // True although the data is read from a file on this computer: a team copy counts as the
    // server's register.
    QVERIFY(team.isServer());
    QCOMPARE(team.luminaires().size(), 3);
    // Searched in lower case for a place stored in capitals. SQLite by itself folds only ASCII
    // letters, so this shows that Cyrillic is matched without regard to case as well.
    const QList<LuminaireRegister::Luminaire> found = team.luminaires(QStringLiteral("корпус 2"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().serialNumber, sampleOperation(1).serialNumber);
    QCOMPARE(found.first().place, QStringLiteral("КОРПУС 2, этаж 3"));
    const QList<OperationRecord> history = team.history(sampleOperation(1).serialNumber);
    QCOMPARE(history.size(), 2);
    QSet<QString> hosts;
    for (const OperationRecord &r : history)
        hosts.insert(r.host);
    QCOMPARE(hosts, (QSet<QString>{QStringLiteral("bench-1"), QStringLiteral("laptop-7")}));
    QCOMPARE(history.first().entries, sampleOperation(1).entries);
    // A reader never writes: the records reach the server through the sender alone.
    QVERIFY(!team.record(sampleOperation(9)));
}

// What anyone stored on the server reaches the terminal without the sequences a terminal would
// obey: no cursor moved, no window retitled, no text turned around.
void tst_TeamRegister::dueListedPlain()
{
    const QString database = QStringLiteral("hostile_due");
    const QString target = newRegister(database);
    QVERIFY(!target.isEmpty());
    // Inserted under tech1, with the rights an ordinary user of the tools has. The literals are
    // raw, so the backslash sequences reach PostgreSQL as written and its E'' string turns them
    // into control characters. The check is not-fit with no next date, and the listing has to
    // include it.
    QVERIFY2(
        server.admin(
            QStringLiteral(
                R"(SET ROLE tech1; INSERT INTO edits (uuid, serial_number, field, value, )"
                R"(changed_at, host, user_name) VALUES (gen_random_uuid(), )"
                R"('DDDDDDDDDDDDDDDD', 'place', E'\x1b]0;owned\x07\x1b[2J\u202eЩит 4\u009b31m', )"
                R"(now(), 'x', 'y'); INSERT INTO checks (uuid, serial_number, checked_at, )"
                R"(plan_name, plan_version, plan_hash, interval_days, steps, technician, )"
                R"(place, note, host, user_name, verdict, next_due) VALUES )"
                R"((gen_random_uuid(), 'DDDDDDDDDDDDDDDD', now(), 'План', '1', '', 365, )"
                R"('[]', 'Иванов', '', '', 'x', 'y', 'not-fit', NULL))"),
            database),
        qPrintable(server.error()));
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {QStringLiteral("--register"), dir.filePath(QStringLiteral("due.sqlite")),
                    QStringLiteral("--register"), target, QStringLiteral("--due")});
    QVERIFY(cli.process().waitForFinished(30000));
    const QString errors = QString::fromUtf8(cli.process().readAllStandardError());
    QCOMPARE(cli.process().exitCode(), 0);
    const QString output = cli.output();
    // Only the control characters go and the printable rest stays: after the escape and bell are
    // dropped, "]0;owned" and "[2J" remain as harmless text, and "4" is followed directly by
    // "31m". The tabs are the listing's own separators, and the serial number is shown in groups
    // of four.
    QVERIFY2(output.contains(QStringLiteral("]0;owned[2JЩит 431m\tDDDD DDDD DDDD DDDD\t")),
             qPrintable(output));
    // Both streams are checked, because a message on stderr ends up on the same terminal.
    for (const QChar refused : {QChar(0x1b), QChar(0x07), QChar(0x202e), QChar(0x9b)}) {
        QVERIFY2(!output.contains(refused), qPrintable(output));
        QVERIFY2(!errors.contains(refused), qPrintable(errors));
    }
}

// Needs no display, but still provides the application object and event loop that qWait and the
// senders depend on.
QTEST_GUILESS_MAIN(tst_TeamRegister)
#include "tst_teamregister.moc"
