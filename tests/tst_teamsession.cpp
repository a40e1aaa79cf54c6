/*
 * Plays a team at work from outside: it starts talvera-cli as a process, clicks in real windows
 * against simulated devices, and looks at what reaches a live PostgreSQL server and what the user
 * is told. Bench keeps one command-line recorder going without blocking, so the test can click and
 * restart the server meanwhile. The tests share that server and mostly its «team» register, and
 * they build on each other: the first counts the operations of that register exactly, later ones
 * read or add to it, and the one that stops the server for good starts it again at its end.
 */
#include "clisession.h"
#include "luminaireregister.h"
#include "luminairetablemodel.h"
#include "operatortexts.h"
#include "pgserver.h"
#include "programrun.h"
#include "registerbacklog.h"
#include "registersender.h"
#include "registerwindow.h"
#include "serialnumber.h"
#include "serverdialog.h"
#include "texts.h"
#include "timeformat.h"
#include "windowharness.h"
#include "workplace.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// For each of the three recorders, so the server should end with 300. It has to be a multiple of
// CommandsPerRun: 100 / 5 gives 20 runs a bench, while a remainder would make the last run record
// too many.
constexpr int OperationsEach = 100;
// Each talvera-cli run of a bench reads the serial number this many times.
constexpr int CommandsPerRun = 5;

// A set, so that the registers of several computers can be joined and an id found in two of them
// shows as a smaller total. Empty also when the register does not open.
QSet<QString> localIds(const QString &path)
{
    QSet<QString> ids;
    LuminaireRegister reg;
    if (!reg.open(path))
        return ids;
    QSqlQuery query(reg.database());
    query.exec(QStringLiteral("SELECT uuid FROM operations"));
    while (query.next())
        ids.insert(query.value(0).toString());
    return ids;
}

// A test bench: talvera-cli run again and again on its own luminaire, with its own register.
struct Bench
{
    Bench(const QString &registerPath, const QString &server)
        : path(registerPath)
        , setting(server)
    {}

    QStringList arguments() const
    {
        // The option --register is given twice, once with the file and once with the server
        // setting; the commands follow the options. Each repeated command records an operation of
        // its own.
        QStringList list{QStringLiteral("--port"),     device.portName(),
                         QStringLiteral("--register"), path,
                         QStringLiteral("--register"), setting};
        for (int i = 0; i < CommandsPerRun; ++i)
            list.append(QStringLiteral("serial"));
        return list;
    }
    // Starts the next run when the last one has ended; false once every run has ended.
    bool step()
    {
        // Only asks for the state and does not wait, so two benches and a window can take turns.
        // The state changes while the event loop runs, so a caller has to let it run between
        // calls.
        if (run && run->process().state() != QProcess::NotRunning)
            return true;
        if (run) {
            run->process().waitForFinished(0);
            // Gathered over all the runs, since the message about waiting records comes from just
            // those that met a stopped server. A failed run therefore reports the output of the
            // earlier ones as well.
            errors += QString::fromUtf8(run->process().readAllStandardError());
            if (run->process().exitStatus() != QProcess::NormalExit ||
                run->process().exitCode() != 0)
                failures.append(errors);
            // Lets the ended process go before the next is made. The same call goes on to start
            // the next run, so there is no idle step between two runs.
            run.reset();
            ++runsEnded;
        }
        // Counts runs started, not ended: with 20 started this is reached only after the last of
        // them has ended, because a running one returns above.
        if (runsStarted * CommandsPerRun >= OperationsEach)
            return false;
        run = std::make_unique<ProgramRun>(QStringLiteral(TALVERA_CLI), arguments());
        ++runsStarted;
        return true;
    }

    // Declared before run and so destroyed after it: the device outlasts the process that talks to
    // its port.
    SimDevice device;
    const QString path;
    const QString setting;
    std::unique_ptr<ProgramRun> run;
    int runsStarted = 0;
    int runsEnded = 0;
    QString errors;
    QStringList failures;
};

} // namespace

// The team at work: two benches running talvera-cli and a technician at the window, all on one
// server that is restarted twice while they record.
class tst_TeamSession : public QObject
{
    Q_OBJECT

private slots:
    // QtTest keeps this order, and it matters. The first test expects exactly its own 300
    // operations on the server, so nothing may record to «team» before it; windowKeepsItsServer
    // then needs the luminaires it left there.
    void initTestCase();
    void threeRecordersTwoRestarts();
    void windowKeepsItsServer();
    void registerWindowReadsTheTeam();
    void secretsNeverKept();
    void setAsideSaid();

private:
    PgServer server;
    QTemporaryDir dir;
};

void tst_TeamSession::initTestCase()
{
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createRegister(QStringLiteral("team")), qPrintable(server.error()));
    // Benches and technician sign in under different roles, so recording to one register is tried
    // with both.
    QVERIFY(server.createRole(QStringLiteral("bench")));
    QVERIFY(server.createRole(QStringLiteral("technician")));
}

void tst_TeamSession::threeRecordersTwoRestarts()
{
    const QString team = QStringLiteral("team");
    Bench first(dir.filePath(QStringLiteral("bench1.sqlite")),
                server.setting(QStringLiteral("bench"), team));
    Bench second(dir.filePath(QStringLiteral("bench2.sqlite")),
                 server.setting(QStringLiteral("bench"), team));
    WindowHarness h;
    const QString windowPath = dir.filePath(QStringLiteral("window.sqlite"));
    h.window.useRegister(windowPath);
    h.window.useServer(server.setting(QStringLiteral("technician"), team));
    // Found by object name, as are the other widgets in these tests; renaming one in the window
    // breaks the search, not the build.
    auto *sending = h.window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QVERIFY(sending);
    // The status bar shows one message at a time, so each is collected as it comes and searched at
    // the end.
    QStringList statusMessages;
    connect(h.window.statusBar(), &QStatusBar::messageChanged, this,
            [&](const QString &message) { statusMessages.append(message); });

    int clicks = 0;
    bool waitingShown = false;
    // Works until the window has made clicksWanted clicks, a running total and not a number to
    // add, and the benches have kept pace. For 33 clicks that is 2 * 33 / 5 = 13 runs, or 65
    // operations against the window's 33 for each bench. It also ends when the benches have no
    // runs left.
    const auto work = [&](int clicksWanted) {
        bool benchesRunning = true;
        while (benchesRunning || clicks < clicksWanted) {
            // A single bar on purpose: with two, the second bench would not be stepped while the
            // first is running.
            benchesRunning = first.step() | second.step();
            if (clicks < clicksWanted) {
                h.click(Widget::request);
                ++clicks;
            } else {
                QTest::qWait(10);
            }
            // Remembered once seen, since the label changes back as soon as the records have gone.
            waitingShown = waitingShown || sending->text().contains(QStringLiteral("Ждут"));
            if (clicks >= clicksWanted && (first.runsEnded + second.runsEnded) >= 2 * clicks / 5)
                return;
        }
    };
    for (int restart = 0; restart < 2; ++restart) {
        // Stops at 33 clicks and then at 66, so each outage falls in the middle of the work. With
        // the five clicks made while the server is down the totals become 38 and 71, which leaves
        // 29 for the end.
        work((restart + 1) * OperationsEach / 3);
        QVERIFY(server.stop());
        // Down long enough for a run of each bench to start and end without it.
        const int firstEnded = first.runsEnded + 1;
        // Each bench is followed until two more runs have ended. With 6 ended at the stop, the
        // seventh may have begun while the server still answered, but the eighth surely began
        // without it.
        const int secondEnded = second.runsEnded + 1;
        while ((first.runsEnded <= firstEnded && first.step()) ||
               (second.runsEnded <= secondEnded && second.step()))
            QTest::qWait(10);
        // The window too must record with no server to send to; these clicks count towards its
        // hundred.
        for (int i = 0; i < 5; ++i, ++clicks)
            h.click(Widget::request);
        QVERIFY2(server.start(), qPrintable(server.error()));
    }
    // All three terms are evaluated each time round, so both benches move on while the window
    // still has clicks to make, and the loop ends only when none has work left.
    while (first.step() | second.step() | (clicks < OperationsEach)) {
        if (clicks < OperationsEach) {
            h.click(Widget::request);
            ++clicks;
        } else {
            QTest::qWait(10);
        }
    }
    QCOMPARE(clicks, OperationsEach);
    // A run that found the server away must still exit with 0: the operation is kept locally, and
    // that alone is no failure.
    QVERIFY2(first.failures.isEmpty(), qPrintable(first.failures.join(QLatin1Char('\n'))));
    QVERIFY2(second.failures.isEmpty(), qPrintable(second.failures.join(QLatin1Char('\n'))));
    // A run that ended with the server away said how many records wait.
    QVERIFY2(first.errors.contains(QStringLiteral("ждут отправки")), qPrintable(first.errors));
    QVERIFY(waitingShown);
    QVERIFY(std::any_of(statusMessages.cbegin(), statusMessages.cend(), [](const QString &m) {
        return m.startsWith(QStringLiteral("Сервер реестра"));
    }));

    // What the benches left waiting goes with their next run, or on demand.
    for (Bench *bench : {&first, &second}) {
        ProgramRun send(QStringLiteral(TALVERA_CLI),
                        {QStringLiteral("--register"), bench->path, QStringLiteral("--register"),
                         bench->setting, QStringLiteral("--send-register")});
        // Unlike the bench runs, this one records nothing and only sends, so the local files keep
        // 100 operations each.
        QVERIFY(send.process().waitForFinished(30000));
        QCOMPARE(send.process().exitCode(), 0);
    }
    QElapsedTimer timer;
    timer.start();
    while (sending->text() != QStringLiteral("Реестр команды: всё отправлено") &&
           !timer.hasExpired(60000))
        QTest::qWait(20);
    QCOMPARE(sending->text(), QStringLiteral("Реестр команды: всё отправлено"));

    const QSet<QString> recorded =
        localIds(first.path) + localIds(second.path) + localIds(windowPath);
    // The full 300 shows that no id is shared between the three registers and that none lost a
    // record in the outages.
    QCOMPARE(recorded.size(), 3 * OperationsEach);
    QCOMPARE(server.value(QStringLiteral("SELECT count(*) FROM operations"), team),
             QString::number(3 * OperationsEach));
    QStringList ids(recorded.begin(), recorded.end());
    // Together with the total above this settles it: 300 rows, and the 300 local ids all among
    // them, leave no room for a loss or a double.
    QCOMPARE(server.value(QStringLiteral("SELECT count(DISTINCT uuid) FROM operations WHERE "
                                         "uuid::text = ANY(string_to_array('%1', ','))")
                              .arg(ids.join(QLatin1Char(','))),
                          team),
             QString::number(3 * OperationsEach));
}

// The setting outlives the window, never holds a password, and the window reads the team's
// register while the server answers.
void tst_TeamSession::windowKeepsItsServer()
{
    const QString setting = server.setting(QStringLiteral("technician"), QStringLiteral("team"));
    {
        MainWindow window;
        window.useRegister(dir.filePath(QStringLiteral("second-window.sqlite")));
        window.useServer(setting);
    }
    // Read through a QSettings of its own after the first window is gone, so the value comes from
    // what was kept. The second window is never told of a server and must find it there.
    QCOMPARE(QSettings().value(QStringLiteral("register/server")).toString(), setting);
    MainWindow window;
    window.useRegister(dir.filePath(QStringLiteral("second-window.sqlite")));
    auto *sending = window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QTRY_COMPARE_WITH_TIMEOUT(sending->text(), QStringLiteral("Реестр команды: всё отправлено"),
                              30000);
    // The register window has the team's register read in the background, then shows it.
    RegisterWindow *registerWindow = window.showRegisterWindow();
    QTRY_VERIFY_WITH_TIMEOUT(registerWindow->readingRegister()->isServer(), 30000);
    // Opened for the caller, who owns it, apart from the one the register window reads in the
    // background.
    const std::unique_ptr<LuminaireRegister> reading = window.openReadingRegister();
    QVERIFY(reading->isServer());
    QVERIFY(!reading->luminaires().isEmpty());

    // An empty setting means no server: the label about sending goes blank and reading turns back
    // to the local file at once, with no wait.
    window.useServer(QString());
    QVERIFY(sending->text().isEmpty());
    QVERIFY(!window.openReadingRegister()->isServer());
}

// A secret in a setting is refused by the dialog and by talvera-cli, one kept by an earlier
// version is taken out of the settings, and none is found on disk afterwards.
void tst_TeamSession::secretsNeverKept()
{
    const QByteArray secret = "Hush-42";
    const QString setting = server.setting(QStringLiteral("technician"), QStringLiteral("team")) +
                            QStringLiteral(" sslpassword=") + QString::fromLatin1(secret);
    // Put there directly, past the checks of the window and the dialog, to stand for a setting
    // kept earlier; sync writes it out before the window looks.
    QSettings().setValue(QStringLiteral("register/server"), setting);
    QSettings().sync();
    {
        WindowHarness h;
        h.window.useRegister(dir.filePath(QStringLiteral("secrets.sqlite")));
        // Using a register is enough to have the kept setting removed. The message names the
        // parameter, so the user learns what was wrong with it.
        QVERIFY(QSettings().value(QStringLiteral("register/server")).toString().isEmpty());
        QVERIFY2(h.window.statusBar()->currentMessage().contains(QStringLiteral("sslpassword")),
                 qPrintable(h.window.statusBar()->currentMessage()));
        h.window.useServer(setting);
        QVERIFY(QSettings().value(QStringLiteral("register/server")).toString().isEmpty());

        ServerDialog dialog(QString(), &h.window);
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_server"))->setText(setting);
        dialog.accept();
        // A refused dialog does not take the accepted result although accept was called, and its
        // label points to the file where PostgreSQL's own client looks for connection settings.
        QVERIFY(dialog.result() != QDialog::Accepted);
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("label_server_problem"))
                    ->text()
                    .contains(QStringLiteral("~/.pg_service.conf")));
    }
    // Brings the settings file up to date with the removal, as the search below reads files and
    // not settings in memory.
    QSettings().sync();

    const QString csv = dir.filePath(QStringLiteral("secrets.csv"));
    // Both ways of writing a PostgreSQL connection are tried, key=value pairs and a URI, since the
    // secret has to be recognised in each.
    for (const QString &given :
         {setting, QStringLiteral("postgresql://tech@db/team?sslpassword=") + secret}) {
        ProgramRun cli(QStringLiteral(TALVERA_CLI),
                       {QStringLiteral("--register"), dir.filePath(QStringLiteral("cli.sqlite")),
                        QStringLiteral("--register"), given, QStringLiteral("--export-register"),
                        csv});
        QVERIFY(cli.process().waitForFinished(10000));
        QCOMPARE(cli.process().exitCode(), int(CliSession::UsageError));
        const QByteArray errors = cli.process().readAllStandardError();
        // The complaint must name the parameter but not repeat its value, because stderr often
        // ends up in a log.
        QVERIFY2(errors.contains("sslpassword") && !errors.contains(secret), errors.constData());
    }

    // Wherever the programs keep anything: their settings, data, copies and this test's files.
    const QStringList places{QFileInfo(QSettings().fileName()).absolutePath(),
                             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                             QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                             withTestDataHome(QProcessEnvironment::systemEnvironment())
                                 .value(QStringLiteral("XDG_DATA_HOME")),
                             dir.path()};
    for (const QString &place : places) {
        // Hidden files and subdirectories are included, or settings and data kept under dotted
        // names would be passed over. A place that does not exist simply gives no files.
        QDirIterator files(place, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
        }
    }
}

// Another computer's luminaire is in the register window while the server answers, and the
// window says whose register it shows; with the server gone it shows this computer's and says so.
void tst_TeamSession::registerWindowReadsTheTeam()
{
    const QString team = QStringLiteral("team");
    const QString setting = server.setting(QStringLiteral("technician"), team);
    const QByteArray theirs = QByteArray::fromHex("A1B2C3D4E5F60718");
    {
        const QString otherPath = dir.filePath(QStringLiteral("other-computer.sqlite"));
        LuminaireRegister other;
        QVERIFY(other.open(otherPath));
        OperationRecord r;
        r.id = QUuid::createUuid();
        r.started = QDateTime::currentDateTimeUtc().addDays(-1);
        r.durationMs = 250;
        r.kind = OperationKind::SerialNumber;
        r.serialNumber = theirs;
        r.answered = true;
        r.port = QStringLiteral("/dev/ttyUSB1");
        r.host = QStringLiteral("стенд-2");
        r.user = QStringLiteral("petrov");
        r.entries = {{LogKind::Title, Texts::Operation::title(r.kind)},
                     {LogKind::Success, Expected::serialShown + SerialNumber::shown(theirs)}};
        QVERIFY(other.record(r));
        QVERIFY(other.setField(theirs, LuminaireRegister::Field::Place,
                               QStringLiteral("Третий этаж, щит 2"), r.host, r.user));
        RegisterSender sending;
        sending.start(otherPath, ServerSetting(setting));
        // Stopping with a time limit stands in for waiting here: the zero below shows that what
        // waited was sent before the sender ended.
        QVERIFY(sending.stop(30000));
        QCOMPARE(sending.state().waiting, 0);
    }
    const QString theirsShown = SerialNumber::shown(theirs);

    WindowHarness h;
    h.window.useRegister(dir.filePath(QStringLiteral("window-reads.sqlite")));
    h.window.useServer(setting);
    auto *sending = h.window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QTRY_COMPARE_WITH_TIMEOUT(sending->text(), QStringLiteral("Реестр команды: всё отправлено"),
                              30000);
    h.click(Widget::request);
    QVERIFY(!h.field().isEmpty());
    RegisterWindow *registerWindow = h.window.showRegisterWindow();
    auto *source = registerWindow->findChild<QLabel *>(QStringLiteral("label_file"));
    auto *status = registerWindow->findChild<QLabel *>(QStringLiteral("label_status"));
    auto *view = registerWindow->findChild<QTableView *>(QStringLiteral("tableView_luminaires"));
    // Read from the model at each call, since its rows change when the team's register arrives,
    // when a search is typed and when the server goes.
    const auto shownSerialNumbers = [view] {
        QStringList shown;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            shown.append(
                view->model()->index(row, LuminaireTableModel::SerialNumber).data().toString());
        return shown;
    };
    // What this window just read reaches the server and shows beside the other computer's.
    QTRY_VERIFY_WITH_TIMEOUT(registerWindow->readingRegister()->isServer() &&
                                 shownSerialNumbers().contains(h.field()),
                             30000);
    QVERIFY2(source->text().contains(QStringLiteral("реестр команды")), qPrintable(source->text()));
    QVERIFY(registerWindow->readingRegister()->isServer());
    const int row = shownSerialNumbers().indexOf(theirsShown);
    QVERIFY2(row >= 0, qPrintable(shownSerialNumbers().join(QLatin1Char(','))));
    QCOMPARE(view->model()->index(row, LuminaireTableModel::Place).data().toString(),
             QStringLiteral("Третий этаж, щит 2"));
    // Searched and its history read on the server.
    typeText(registerWindow->findChild<QLineEdit *>(QStringLiteral("lineEdit_search")),
             QStringLiteral("ЩИТ 2"));
    // The place was written «щит 2» and is searched for in capitals, so the server must ignore
    // case in Cyrillic too. This computer's own luminaire drops out of the list.
    QCOMPARE(shownSerialNumbers(), QStringList{theirsShown});
    view->selectRow(0);
    QVERIFY(registerWindow->findChild<QTextBrowser *>(QStringLiteral("textBrowser_history"))
                ->toPlainText()
                .contains(theirsShown));
    const QString teamCsv = dir.filePath(QStringLiteral("team.csv"));
    QVERIFY(registerWindow->exportLuminaires(teamCsv));
    // The status text names the source after an export, so a file made from the team's register is
    // not taken for one of this computer's.
    QVERIFY2(status->text().contains(QStringLiteral("реестр команды")), qPrintable(status->text()));
    QFile csv(teamCsv);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(csv.readAll()).contains(theirsShown));
    // Who recorded what, from the server.
    const QString historyCsv = dir.filePath(QStringLiteral("team-history.csv"));
    // Limited to what the search left. Host and user stand side by side in the line, which shows
    // that the history names the other computer and its user.
    QVERIFY(registerWindow->exportHistory(historyCsv, RegisterWindow::Scope::Shown));
    QFile history(historyCsv);
    QVERIFY(history.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(history.readAll()).contains(QStringLiteral("стенд-2;petrov")));
    // Set up before the report is asked for, since a signal sent earlier would be missed. Its
    // first argument tells whether the report was written.
    QSignalSpy reported(registerWindow, &RegisterWindow::reportFinished);
    QVERIFY(registerWindow->saveReport(dir.filePath(QStringLiteral("team.pdf")),
                                       RegisterWindow::Scope::Shown));
    QVERIFY(reported.wait(30000));
    QCOMPARE(reported.first().first(), QVariant(true));
    QVERIFY2(status->text().contains(QStringLiteral("реестр команды")), qPrintable(status->text()));

    // The next operation finds the server gone: the window falls back to this computer's.
    QVERIFY(server.stop());
    h.click(Widget::request);
    QTRY_VERIFY_WITH_TIMEOUT(source->text().contains(QStringLiteral("локальный реестр")), 30000);
    QVERIFY(!registerWindow->readingRegister()->isServer());
    // The search for the other computer's place is still in force and would hide the one luminaire
    // this computer has read.
    registerWindow->findChild<QLineEdit *>(QStringLiteral("lineEdit_search"))->clear();
    QCOMPARE(shownSerialNumbers(), QStringList{h.field()});
    QVERIFY(registerWindow->exportLuminaires(dir.filePath(QStringLiteral("local.csv"))));
    QVERIFY2(status->text().contains(QStringLiteral("локальный реестр")),
             qPrintable(status->text()));
    // Started again for the tests that follow, which use the same server.
    QVERIFY2(server.start(), qPrintable(server.error()));
}

// A record the server refuses for good is said where the technician and the bench look: in the
// window's status bar, and kept in the tooltip of the count beside it; on talvera-cli's stderr.
void tst_TeamSession::setAsideSaid()
{
    // A register of its own, so that the final count has only the two computers below in it.
    QVERIFY2(server.createRegister(QStringLiteral("refusing")), qPrintable(server.error()));
    const QString setting =
        server.setting(QStringLiteral("technician"), QStringLiteral("refusing"));
    const QString said = QStringLiteral("не принял записей: 1, они отложены на этом компьютере");
    // Three operations, the middle one with a check whose technician holds U+0000, which
    // PostgreSQL does not take. The check alone is refused; its operation and the two around it
    // go.
    const auto writeRefused = [](const QString &path) {
        LuminaireRegister local;
        if (!local.open(path))
            return false;
        OperationRecord checked = sampleCheck(1, true, QDateTime::currentDateTimeUtc());
        checked.check->technician = QStringLiteral("Иванов") + QChar(0);
        return local.record(sampleOperation(2)) && local.record(checked) &&
               local.record(sampleOperation(3));
    };

    const QString windowPath = dir.filePath(QStringLiteral("refused-window.sqlite"));
    QVERIFY(writeRefused(windowPath));
    {
        MainWindow window;
        window.useRegister(windowPath);
        window.useServer(setting);
        auto *sending = window.findChild<QLabel *>(QStringLiteral("label_sending"));
        QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->currentMessage().contains(said), 30000);
        QVERIFY2(sending->toolTip().contains(said), qPrintable(sending->toolTip()));
        // The count beside the message still says that everything is sent: a record set aside does
        // not wait, so it must not keep the label from settling.
        QCOMPARE(sending->text(), QStringLiteral("Реестр команды: всё отправлено"));
        window.useServer(QString());
    }

    const QString cliPath = dir.filePath(QStringLiteral("refused-cli.sqlite"));
    QVERIFY(writeRefused(cliPath));
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {QStringLiteral("--register"), cliPath, QStringLiteral("--register"), setting,
                    QStringLiteral("--send-register")});
    QVERIFY(cli.process().waitForFinished(30000));
    const QString errors = QString::fromUtf8(cli.process().readAllStandardError());
    QVERIFY2(errors.contains(said), qPrintable(errors));
    // A record set aside does not make the run fail; a script that looks at the exit code alone
    // learns of it only from stderr.
    QCOMPARE(cli.process().exitCode(), 0);
    // Both computers' other records arrived: six operations, no check.
    QCOMPARE(server.value(QStringLiteral("SELECT count(*) || ' ' || (SELECT count(*) FROM checks) "
                                         "FROM operations"),
                          QStringLiteral("refusing")),
             QStringLiteral("6 0"));
}

// Windows and dialogs are created here, so the tests need a full QApplication.
QTEST_MAIN(tst_TeamSession)
#include "tst_teamsession.moc"
