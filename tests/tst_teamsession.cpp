#include "luminaireregister.h"
#include "luminairetablemodel.h"
#include "operatortexts.h"
#include "pgserver.h"
#include "programrun.h"
#include "registersender.h"
#include "registerwindow.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"
#include "windowharness.h"
#include "workplace.h"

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

constexpr int OperationsEach = 100;
// Each talvera-cli run of a bench reads the serial number this many times.
constexpr int CommandsPerRun = 5;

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
        if (run && run->process().state() != QProcess::NotRunning)
            return true;
        if (run) {
            run->process().waitForFinished(0);
            errors += QString::fromUtf8(run->process().readAllStandardError());
            if (run->process().exitStatus() != QProcess::NormalExit ||
                run->process().exitCode() != 0)
                failures.append(errors);
            run.reset();
            ++runsEnded;
        }
        if (runsStarted * CommandsPerRun >= OperationsEach)
            return false;
        run = std::make_unique<ProgramRun>(QStringLiteral(TALVERA_CLI), arguments());
        ++runsStarted;
        return true;
    }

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
    void initTestCase();
    void threeRecordersTwoRestarts();
    void windowKeepsItsServer();
    void registerWindowReadsTheTeam();

private:
    PgServer server;
    QTemporaryDir dir;
};

void tst_TeamSession::initTestCase()
{
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createRegister(QStringLiteral("team")), qPrintable(server.error()));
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
    auto *sending = h.window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QVERIFY(sending);
    QStringList statusMessages;
    connect(h.window.statusBar(), &QStatusBar::messageChanged, this,
            [&](const QString &message) { statusMessages.append(message); });

    int clicks = 0;
    bool waitingShown = false;
    const auto work = [&](int clicksWanted) {
        bool benchesRunning = true;
        while (benchesRunning || clicks < clicksWanted) {
            benchesRunning = first.step() | second.step();
            if (clicks < clicksWanted) {
                h.click(Widget::request);
                ++clicks;
            } else {
                QTest::qWait(10);
            }
            waitingShown = waitingShown || sending->text().contains(QStringLiteral("Ждут"));
            if (clicks >= clicksWanted && (first.runsEnded + second.runsEnded) >= 2 * clicks / 5)
                return;
        }
    };
    for (int restart = 0; restart < 2; ++restart) {
        work((restart + 1) * OperationsEach / 3);
        QVERIFY(server.stop());
        // Down long enough for a run of each bench to start and end without it.
        const int firstEnded = first.runsEnded + 1;
        const int secondEnded = second.runsEnded + 1;
        while ((first.runsEnded <= firstEnded && first.step()) ||
               (second.runsEnded <= secondEnded && second.step()))
            QTest::qWait(10);
        for (int i = 0; i < 5; ++i, ++clicks)
            h.click(Widget::request);
        QVERIFY2(server.start(), qPrintable(server.error()));
    }
    while (first.step() | second.step() | (clicks < OperationsEach)) {
        if (clicks < OperationsEach) {
            h.click(Widget::request);
            ++clicks;
        } else {
            QTest::qWait(10);
        }
    }
    QCOMPARE(clicks, OperationsEach);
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
    QCOMPARE(recorded.size(), 3 * OperationsEach);
    QCOMPARE(server.value(QStringLiteral("SELECT count(*) FROM operations"), team),
             QString::number(3 * OperationsEach));
    QStringList ids(recorded.begin(), recorded.end());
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
    QCOMPARE(QSettings().value(QStringLiteral("register/server")).toString(), setting);
    MainWindow window;
    window.useRegister(dir.filePath(QStringLiteral("second-window.sqlite")));
    auto *sending = window.findChild<QLabel *>(QStringLiteral("label_sending"));
    QTRY_COMPARE_WITH_TIMEOUT(sending->text(), QStringLiteral("Реестр команды: всё отправлено"),
                              30000);
    const std::unique_ptr<LuminaireRegister> reading = window.openReadingRegister();
    QVERIFY(reading->isServer());
    QVERIFY(!reading->luminaires().isEmpty());

    window.useServer(QString());
    QVERIFY(sending->text().isEmpty());
    QVERIFY(!window.openReadingRegister()->isServer());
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
    const auto shownSerialNumbers = [view] {
        QStringList shown;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            shown.append(
                view->model()->index(row, LuminaireTableModel::SerialNumber).data().toString());
        return shown;
    };
    // What this window just read reaches the server and shows beside the other computer's.
    QTRY_VERIFY_WITH_TIMEOUT(shownSerialNumbers().contains(h.field()), 30000);
    QVERIFY2(source->text().contains(QStringLiteral("реестр команды")), qPrintable(source->text()));
    QVERIFY(registerWindow->readingRegister()->isServer());
    const int row = shownSerialNumbers().indexOf(theirsShown);
    QVERIFY2(row >= 0, qPrintable(shownSerialNumbers().join(QLatin1Char(','))));
    QCOMPARE(view->model()->index(row, LuminaireTableModel::Place).data().toString(),
             QStringLiteral("Третий этаж, щит 2"));
    // Searched and its history read on the server.
    typeText(registerWindow->findChild<QLineEdit *>(QStringLiteral("lineEdit_search")),
             QStringLiteral("ЩИТ 2"));
    QCOMPARE(shownSerialNumbers(), QStringList{theirsShown});
    view->selectRow(0);
    QVERIFY(registerWindow->findChild<QTextBrowser *>(QStringLiteral("textBrowser_history"))
                ->toPlainText()
                .contains(theirsShown));
    const QString teamCsv = dir.filePath(QStringLiteral("team.csv"));
    QVERIFY(registerWindow->exportLuminaires(teamCsv));
    QVERIFY2(status->text().contains(QStringLiteral("реестр команды")), qPrintable(status->text()));
    QFile csv(teamCsv);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(csv.readAll()).contains(theirsShown));
    // Who recorded what, from the server.
    const QString historyCsv = dir.filePath(QStringLiteral("team-history.csv"));
    QVERIFY(registerWindow->exportHistory(historyCsv, RegisterWindow::Scope::Shown));
    QFile history(historyCsv);
    QVERIFY(history.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(history.readAll()).contains(QStringLiteral("стенд-2;petrov")));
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
    registerWindow->findChild<QLineEdit *>(QStringLiteral("lineEdit_search"))->clear();
    QCOMPARE(shownSerialNumbers(), QStringList{h.field()});
    QVERIFY(registerWindow->exportLuminaires(dir.filePath(QStringLiteral("local.csv"))));
    QVERIFY2(status->text().contains(QStringLiteral("локальный реестр")),
             qPrintable(status->text()));
    QVERIFY2(server.start(), qPrintable(server.error()));
}

QTEST_MAIN(tst_TeamSession)
#include "tst_teamsession.moc"
