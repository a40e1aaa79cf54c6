#include "environmentnumber.h"
#include "operatortexts.h"
#include "pgserver.h"
#include "programrun.h"
#include "registerwindow.h"
#include "serialnumber.h"
#include "texts.h"
#include "windowharness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A minute of a busy bench in the suite; SHARED_REGISTER_SECONDS sets a longer run by hand.
int activeSeconds()
{
    return int(environmentNumber("SHARED_REGISTER_SECONDS", 60));
}

constexpr int Benches = 4;
// The window's operations and its register window, closed and opened again, come this often.
constexpr int ClickEveryMs = 700;
constexpr int ReopenEveryMs = 5000;
const QString team = QStringLiteral("team");
// What the window and talvera-cli say when they set a register aside.
const QString setAsideSaid = QStringLiteral("повреждён");

QByteArray benchSerial(int bench)
{
    return QByteArray::fromHex(QByteArray("00C0FFEE0000000") + QByteArray::number(bench + 1));
}

const QByteArray windowSerial = QByteArray::fromHex("00C0FFEE000000AA");

QString hex(const QByteArray &serial)
{
    return QString::fromLatin1(serial.toHex().toUpper());
}

// The register file read with SQLite alone, in a connection of the test's own.
class RegisterFileQuery
{
public:
    explicit RegisterFileQuery(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~RegisterFileQuery()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QStringList column(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        QStringList values;
        if (!query.exec(sql))
            values.append(query.lastError().text());
        while (query.next())
            values.append(query.value(0).toString());
        return values;
    }

private:
    const QString m_name = QStringLiteral("shared-register-check");
};

// A test bench: talvera-cli run again and again on its own luminaire, on the register the window
// and the other benches record to.
struct Bench
{
    enum Job { Check, Export, Backup, Due };
    // Checks are most of a bench's day; the rest come between them.
    static constexpr Job Round[] = {Check, Export, Check, Backup, Check, Due};

    Bench(int benchNumber, const QString &registerPath, const QString &server, const QString &out)
        : number(benchNumber)
        , serial(benchSerial(benchNumber))
        , path(registerPath)
        , setting(server)
        , outDir(out)
    {
        device.modifyLuminaire([this](Luminaire &l) { l.setSerialNumber(serial); });
    }

    QStringList arguments(Job given) const
    {
        const QString name = QStringLiteral("%1/bench%2-%3").arg(outDir).arg(number).arg(started);
        switch (given) {
        case Check:
            return {QStringLiteral("--port"),     device.portName(),
                    QStringLiteral("--serial"),   hex(serial),
                    QStringLiteral("--register"), path,
                    QStringLiteral("--register"), setting,
                    QStringLiteral("--confirm"),  QStringLiteral("yes"),
                    QStringLiteral("--json"),     QStringLiteral("check")};
        case Export:
            return {QStringLiteral("--register"), path, QStringLiteral("--export-register"),
                    name + QStringLiteral(".csv")};
        case Backup:
            return {QStringLiteral("--register"), path, QStringLiteral("--backup-register"),
                    name + QStringLiteral(".sqlite")};
        case Due:
            return {QStringLiteral("--register"), path,
                    QStringLiteral("--register"), setting,
                    QStringLiteral("--due"),      QStringLiteral("30"),
                    QStringLiteral("--json")};
        }
        return {};
    }

    // Takes in the run that ended and, while `going`, starts the next; false once none runs.
    bool step(bool going)
    {
        if (run && run->process().state() != QProcess::NotRunning)
            return true;
        if (run)
            ended();
        if (!going)
            return false;
        job = Round[started % std::size(Round)];
        run = std::make_unique<ProgramRun>(QStringLiteral(TALVERA_CLI), arguments(job));
        ++started;
        return true;
    }

    void ended()
    {
        QProcess &process = run->process();
        process.waitForFinished(0);
        const QString output = run->output();
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (errors.contains(setAsideSaid))
            setAsideNotices.append(errors);
        bool done = code == 0;
        if (job == Check) {
            // Reported done by its check's object, whatever the verdict.
            for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
                if (object.value(QLatin1String("command")).toString() == QLatin1String("check") &&
                    object.contains(QLatin1String("verdict")))
                    ++checks;
            }
        } else if (job == Due) {
            // The server away, this computer's register is listed instead.
            done = done || code == 7;
        }
        if (done)
            ++doneOf[job];
        else
            failures.append(QStringLiteral("bench %1, %2 exited %3: %4")
                                .arg(number)
                                .arg(process.arguments().join(QLatin1Char(' ')))
                                .arg(code)
                                .arg(errors));
        run.reset();
    }

    SimDevice device;
    const int number;
    const QByteArray serial;
    const QString path;
    const QString setting;
    const QString outDir;
    std::unique_ptr<ProgramRun> run;
    Job job = Check;
    int started = 0;
    int checks = 0;
    int doneOf[4] = {};
    QStringList failures;
    QStringList setAsideNotices;
};

QSet<QString> lines(const QString &text)
{
    const QStringList list = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return {list.cbegin(), list.cend()};
}

QSet<QString> listed(const QStringList &list)
{
    return {list.cbegin(), list.cend()};
}

} // namespace

// A busy bench on one register: the window with its register window open and its sender
// running, four talvera-cli processes checking, exporting, backing up and listing what is due,
// and the team's server stopped and started under them. The register must come through whole.
class tst_SharedRegister : public QObject
{
    Q_OBJECT

public:
    tst_SharedRegister();

private slots:
    void busyBench();
};

tst_SharedRegister::tst_SharedRegister()
{
    // A run longer by hand still has Qt Test's watchdog, well past its end.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT",
                QByteArray::number(qMax(300, 3 * activeSeconds()) * 1000));
}

void tst_SharedRegister::busyBench()
{
    PgServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createRegister(team), qPrintable(server.error()));
    QVERIFY(server.createRole(QStringLiteral("bench")));
    QVERIFY(server.createRole(QStringLiteral("technician")));

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("register"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(out));
    const QString path = folder + QStringLiteral("/register.sqlite");

    auto h = std::make_unique<WindowHarness>();
    h->device.modifyLuminaire([](Luminaire &l) { l.setSerialNumber(windowSerial); });
    h->window.useRegister(path);
    h->window.useServer(server.setting(QStringLiteral("technician"), team));
    QStringList windowSetAside;
    connect(h->window.statusBar(), &QStatusBar::messageChanged, this, [&](const QString &message) {
        if (message.contains(setAsideSaid))
            windowSetAside.append(message);
    });
    const auto openRegisterWindow = [&h]() -> RegisterWindow * {
        h->window.activateWindow();
        if (!QTest::qWaitForWindowActive(&h->window))
            return nullptr;
        QTest::keyClick(&h->window, Qt::Key_R, Qt::ControlModifier);
        auto *shown = h->window.findChild<RegisterWindow *>();
        return shown && shown->isVisible() ? shown : nullptr;
    };
    QPointer<RegisterWindow> registerWindow = openRegisterWindow();
    QVERIFY(registerWindow);

    std::vector<std::unique_ptr<Bench>> benches;
    for (int i = 0; i < Benches; ++i)
        benches.push_back(
            std::make_unique<Bench>(i, path, server.setting(QStringLiteral("bench"), team), out));

    const char *const operations[] = {Widget::request, Widget::alarm, Widget::standby,
                                      Widget::version, Widget::off};
    int clicks = 0;
    int reopened = 0;
    const qint64 activeMs = qint64(activeSeconds()) * 1000;
    // Stopped cleanly, started, then stopped as a crash would, and started again.
    struct ServerTurn
    {
        qint64 atMs;
        bool start;
        bool fast;
    };
    const ServerTurn turns[] = {{activeMs * 20 / 100, false, true},
                                {activeMs * 35 / 100, true, true},
                                {activeMs * 55 / 100, false, false},
                                {activeMs * 70 / 100, true, true}};
    size_t turn = 0;
    qint64 nextClick = 0;
    qint64 nextReopen = ReopenEveryMs;
    QElapsedTimer clock;
    clock.start();
    bool running = true;
    while (running) {
        const bool going = !clock.hasExpired(activeMs);
        running = false;
        for (const auto &bench : benches)
            running = bench->step(going) || running;
        if (!going) {
            // A run takes seconds; one still going long after is held up in the tool.
            QVERIFY2(!running || !clock.hasExpired(activeMs + 60000), "a run never ended");
            QTest::qWait(20);
            continue;
        }
        if (turn < std::size(turns) && clock.elapsed() >= turns[turn].atMs) {
            if (turns[turn].start)
                QVERIFY2(server.start(), qPrintable(server.error()));
            else
                QVERIFY2(server.stop(turns[turn].fast), qPrintable(server.error()));
            ++turn;
        }
        if (clock.elapsed() >= nextClick) {
            h->click(operations[clicks % std::size(operations)]);
            ++clicks;
            nextClick = clock.elapsed() + ClickEveryMs;
        }
        if (clock.elapsed() >= nextReopen) {
            // Esc with nothing searched closes it, as the technician does.
            if (registerWindow)
                QTest::keyClick(registerWindow, Qt::Key_Escape);
            QTRY_VERIFY(!registerWindow);
            registerWindow = openRegisterWindow();
            QVERIFY(registerWindow);
            ++reopened;
            nextReopen = clock.elapsed() + ReopenEveryMs;
        }
        running = true;
        QTest::qWait(20);
    }
    QCOMPARE(turn, std::size(turns));

    // Every record reaches the server once the senders have caught up.
    RegisterFileQuery local(path);
    const auto localIds = [&local](const char *table) {
        return listed(
            local.column(QStringLiteral("SELECT uuid FROM %1").arg(QLatin1String(table))));
    };
    const auto serverIds = [&server](const char *table) {
        return lines(
            server.value(QStringLiteral("SELECT uuid FROM %1").arg(QLatin1String(table)), team));
    };
    auto *sending = h->window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QElapsedTimer caughtUp;
    caughtUp.start();
    const auto setAside = [&folder] {
        return QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files, QDir::Name);
    };
    // A register set aside holds records the server has and the new one lacks: no use waiting.
    while (setAside().isEmpty() &&
           !(sending->text() == Texts::Window::allSent() &&
             serverIds("operations") == localIds("operations") &&
             serverIds("checks") == localIds("checks")) &&
           !caughtUp.hasExpired(120000))
        QTest::qWait(500);
    const qint64 catchUpMs = caughtUp.elapsed();
    h.reset();

    const QStringList damaged = setAside();
    // Each register set aside is one file, with its journal beside it when it had one.
    const qsizetype registersSetAside =
        std::count_if(damaged.cbegin(), damaged.cend(),
                      [](const QString &name) { return !name.endsWith(QLatin1String("-wal")); });
    const auto countOf = [&local](const char *table, const QByteArray &serial) {
        return local
            .column(QStringLiteral("SELECT count(*) FROM %1 WHERE serial_number = '%2'")
                        .arg(QLatin1String(table), QString::fromLatin1(serial.toHex().toUpper())))
            .value(0)
            .toInt();
    };
    QStringList summary{QStringLiteral("%1 s, window: %2 operations, register window opened %3 "
                                       "times; caught up in %4 ms; registers set aside: %5")
                            .arg(activeSeconds())
                            .arg(clicks)
                            .arg(reopened + 1)
                            .arg(catchUpMs)
                            .arg(registersSetAside)};
    summary.append(
        QStringLiteral("window: %1 operations recorded").arg(countOf("operations", windowSerial)));
    QStringList failures;
    QStringList setAsideNotices = windowSetAside;
    for (const auto &bench : benches) {
        summary.append(
            QStringLiteral("bench %1: %2 runs, %3 checks reported, %4 exports, %5 backups, %6 due "
                           "lists, %7 failed; recorded %8 operations, %9 checks")
                .arg(bench->number)
                .arg(bench->started)
                .arg(bench->checks)
                .arg(bench->doneOf[Bench::Export])
                .arg(bench->doneOf[Bench::Backup])
                .arg(bench->doneOf[Bench::Due])
                .arg(bench->failures.size())
                .arg(countOf("operations", bench->serial))
                .arg(countOf("checks", bench->serial)));
        failures += bench->failures;
        setAsideNotices += bench->setAsideNotices;
    }
    qInfo("%s", qPrintable((summary + failures).join(QLatin1Char('\n'))));

    QVERIFY2(damaged.isEmpty() && setAsideNotices.isEmpty(),
             qPrintable(damaged.join(QLatin1Char(' ')) + QLatin1Char('\n') +
                        setAsideNotices.join(QLatin1Char('\n'))));
    QCOMPARE(local.column(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(countOf("operations", windowSerial), clicks);
    for (const auto &bench : benches) {
        QVERIFY(bench->checks > 0);
        QCOMPARE(countOf("operations", bench->serial), bench->checks);
        QCOMPARE(countOf("checks", bench->serial), bench->checks);
    }
    // Each uuid is unique on the server, so equal sets say every record is there exactly once.
    QCOMPARE(serverIds("operations"), localIds("operations"));
    QCOMPARE(serverIds("checks"), localIds("checks"));
    QCOMPARE(server.value(QStringLiteral("SELECT count(*) FROM operations"), team),
             QString::number(localIds("operations").size()));
}

QTEST_MAIN(tst_SharedRegister)
#include "tst_sharedregister.moc"
