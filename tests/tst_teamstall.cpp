#include "clisession.h"
#include "luminaireregister.h"
#include "operatortexts.h"
#include "pgserver.h"
#include "programrun.h"
#include "registerbacklog.h"
#include "registerwindow.h"
#include "sendwait.h"
#include "serversetting.h"
#include "windowharness.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString lockedTables = QStringLiteral("luminaires, operations, edits");

// A host that takes connections and never says a word: the kernel completes each handshake into
// the backlog, and nobody reads.
class SilentServer
{
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
            ::listen(m_fd, 64) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_fd); }
    QString setting() const
    {
        return QStringLiteral("postgresql://tech@127.0.0.1:%1/team").arg(m_port);
    }
    bool isListening() const { return m_port != 0; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// How long the window's event loop went without running, measured by a timer that ticks every
// few milliseconds while the loop runs.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Far above a loop that runs (a few ms), far below a server call waited for on its thread
// (seconds).
constexpr qint64 ResponsiveMs = 250;

} // namespace

// A team server that stalls, behind a lock held on its tables (a long migration, a stuck
// transaction) or as a host that takes connections and never answers: nobody waits on it longer
// than its limits, and the window never waits at all.
class tst_TeamStall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void exportEndsWithinItsLimit_data();
    void exportEndsWithinItsLimit();
    void waitingCountedAtExit();
    void registerWindowBehindALock();
    void windowWithASilentServer();

private:
    PgServer server;
    QTemporaryDir dir;
    SilentServer silent;
};

void tst_TeamStall::initTestCase()
{
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createRegister(QStringLiteral("team")), qPrintable(server.error()));
    QVERIFY(server.createRole(QStringLiteral("tech")));
    QVERIFY(silent.isListening());
}

void tst_TeamStall::init()
{
    QVERIFY(server.releaseLocks());
}

void tst_TeamStall::exportEndsWithinItsLimit_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("due");
    QTest::newRow("tables locked") << true << false;
    QTest::newRow("a host that never answers") << false << false;
    QTest::newRow("what is due, tables locked") << true << true;
}

// The export, and the list of what is due, fall back to this computer's register within their
// limit, say so, and tell a script by the exit status.
void tst_TeamStall::exportEndsWithinItsLimit()
{
    QFETCH(bool, locked);
    QFETCH(bool, due);
    const QString path = dir.filePath(QStringLiteral("export.sqlite"));
    {
        // Luminaires as recording leaves them, for the export to list.
        LuminaireRegister local;
        QVERIFY(local.open(path));
        for (int i = 0; i < 3; ++i)
            QVERIFY(local.record(sampleOperation(i, QStringLiteral("стенд"))));
        // And one check the first of them failed, which makes it due.
        QVERIFY(local.record(sampleCheck(0, false, QDateTime::currentDateTimeUtc())));
    }
    const QString setting =
        locked ? server.setting(QStringLiteral("tech"), QStringLiteral("team")) : silent.setting();
    if (locked)
        QVERIFY2(server.holdLock(QStringLiteral("team"), lockedTables), qPrintable(server.error()));
    const QString csv = dir.filePath(QStringLiteral("export.csv"));
    QElapsedTimer timer;
    timer.start();
    QStringList arguments{QStringLiteral("--register"), path, QStringLiteral("--register"),
                          setting};
    arguments += due ? QStringList{QStringLiteral("--due"), QStringLiteral("30")}
                     : QStringList{QStringLiteral("--export-register"), csv};
    ProgramRun cli(QStringLiteral(TALVERA_CLI), arguments);
    QVERIFY(cli.process().waitForFinished(CliSession::ExportReadMs + 10000));
    const qint64 elapsed = timer.elapsed();
    const QString errors = QString::fromUtf8(cli.process().readAllStandardError());
    QCOMPARE(cli.process().exitCode(), int(CliSession::TeamNotRead));
    QVERIFY2(elapsed < CliSession::ExportReadMs + 2000, qPrintable(QString::number(elapsed)));
    if (due) {
        QVERIFY2(errors.contains(QStringLiteral("сроки проверки по: локальный реестр")),
                 qPrintable(errors));
        QCOMPARE(cli.process().readAllStandardOutput().count("0123"), 1);
        return;
    }
    QVERIFY2(errors.contains(QStringLiteral("выгружен локальный реестр")), qPrintable(errors));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("0123"));
}

// Records made while the server is held up are all counted when talvera-cli leaves, though the
// sender was waiting on the server when they were written.
void tst_TeamStall::waitingCountedAtExit()
{
    const QString path = dir.filePath(QStringLiteral("exit.sqlite"));
    QVERIFY2(server.holdLock(QStringLiteral("team"), lockedTables), qPrintable(server.error()));
    SimDevice device;
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {QStringLiteral("--port"), device.portName(), QStringLiteral("--register"), path,
                    QStringLiteral("--register"),
                    server.setting(QStringLiteral("tech"), QStringLiteral("team")),
                    QStringLiteral("serial"), QStringLiteral("serial"), QStringLiteral("serial")});
    QVERIFY(cli.process().waitForFinished(30000));
    const QString errors = QString::fromUtf8(cli.process().readAllStandardError());
    LuminaireRegister local;
    QVERIFY(local.open(path));
    QSqlQuery query(local.database());
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM operations")) && query.next());
    const qint64 recorded = query.value(0).toLongLong();
    QCOMPARE(recorded, 3);
    QVERIFY2(errors.contains(QStringLiteral("%1 зап. ждут").arg(recorded)), qPrintable(errors));
}

// Behind a lock the register window shows this computer's register at once and says why, its
// loop never waits, and it shows the team's once the server answers again.
void tst_TeamStall::registerWindowBehindALock()
{
    WindowHarness h;
    h.window.useRegister(dir.filePath(QStringLiteral("window.sqlite")));
    h.window.useServer(server.setting(QStringLiteral("tech"), QStringLiteral("team")));
    h.click(Widget::request);
    auto *sending = h.window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QTRY_COMPARE_WITH_TIMEOUT(sending->text(), QStringLiteral("Реестр команды: всё отправлено"),
                              30000);
    QVERIFY2(server.holdLock(QStringLiteral("team"), lockedTables), qPrintable(server.error()));

    const LoopWatch watch;
    RegisterWindow *registerWindow = h.window.showRegisterWindow();
    auto *source = registerWindow->findChild<QLabel *>(QStringLiteral("label_file"));
    auto *status = registerWindow->findChild<QLabel *>(QStringLiteral("label_status"));
    QVERIFY(!registerWindow->readingRegister()->isServer());
    QVERIFY2(source->text().contains(QStringLiteral("локальный реестр")),
             qPrintable(source->text()));
    QVERIFY2(status->text().contains(QStringLiteral("читается")), qPrintable(status->text()));
    // The server gives up on the lock within its limit; the window says why it shows its own.
    QTRY_VERIFY2_WITH_TIMEOUT(status->text().contains(QStringLiteral("lock")),
                              qPrintable(status->text()), ServerSetting::LockTimeoutMs + 10000);
    QVERIFY2(status->text().contains(QStringLiteral("показан локальный реестр")),
             qPrintable(status->text()));
    QVERIFY(!registerWindow->readingRegister()->isServer());
    QVERIFY2(watch.longestMs() < ResponsiveMs, qPrintable(QString::number(watch.longestMs())));

    QVERIFY(server.releaseLocks());
    QTRY_VERIFY_WITH_TIMEOUT(registerWindow->readingRegister()->isServer(), 30000);
    QVERIFY2(source->text().contains(QStringLiteral("реестр команды")), qPrintable(source->text()));
    QCOMPARE(registerWindow->findChild<QTableView *>()->model()->rowCount(), 1);
}

// A host that never answers: the window records, shows its register and keeps its loop running
// while the sender waits out its connection timeout in the background.
void tst_TeamStall::windowWithASilentServer()
{
    WindowHarness h;
    h.window.useRegister(dir.filePath(QStringLiteral("silent.sqlite")));
    const LoopWatch watch;
    h.window.useServer(silent.setting());
    RegisterWindow *registerWindow = h.window.showRegisterWindow();
    auto *sending = h.window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QTRY_VERIFY2_WITH_TIMEOUT(sending->toolTip().contains(QStringLiteral("нет ответа")),
                              qPrintable(sending->toolTip()),
                              ServerSetting::ConnectTimeoutS * 1000 + 10000);
    QVERIFY2(watch.longestMs() < ResponsiveMs, qPrintable(QString::number(watch.longestMs())));
    QVERIFY(!registerWindow->readingRegister()->isServer());
    QVERIFY(registerWindow->readingRegister()->isOpen());
}

QTEST_MAIN(tst_TeamStall)
#include "tst_teamstall.moc"
