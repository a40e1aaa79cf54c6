#include "checkactions.h"
#include "checkquestiondialog.h"
#include "checkrun.h"
#include "checktexts.h"
#include "luminaireregister.h"
#include "metatypes.h"
#include "operatortexts.h"
#include "programrun.h"
#include "serialnumber.h"
#include "simdevice.h"
#include "windowharness.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProxyStyle>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace CheckRun;

// The default plan's requests, as the luminaire receives them in a check that reads the serial
// number first: the read, the work address, the version, the measurement started.
constexpr int measurementRequest = 4;
// ... then read, the alarm, the standby.
constexpr int alarmRequest = 6;

QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Sends a signal to a program once the luminaire has received its request number `request`.
class SignalAtRequest
{
public:
    SignalAtRequest(SimDevice &device, int request, int signal)
        : m_device(device)
    {
        device.setTrafficCallback([this, request, signal](SimDevice::Direction direction,
                                                          const QByteArray &, const QString &) {
            if (direction == SimDevice::Direction::Received && ++m_received == request && m_pid > 0)
                ::kill(pid_t(m_pid.load()), signal);
        });
    }
    ~SignalAtRequest() { m_device.setTrafficCallback({}); }
    void started(qint64 pid) { m_pid = pid; }

private:
    SimDevice &m_device;
    std::atomic<qint64> m_pid{0};
    std::atomic<int> m_received{0};
};

// A terminal for talvera-cli's questions: the test types on its far end, or hangs it up.
class Terminal
{
public:
    Terminal()
    {
        // Not inherited: a program holding the far end itself would never see it hang up.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~Terminal() { hangUp(); }
    QString path() const { return m_slave; }
    void type(const QByteArray &bytes)
    {
        (void)!::write(m_master, bytes.constData(), bytes.size());
    }
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slave;
};

} // namespace

Q_DECLARE_METATYPE(CheckEnding)

// A check that did not run to its end judges nothing: however it ended, the luminaire is back at
// address 0 in the mode it was found in, its due date stays, and the record says why.
class tst_CheckEndings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endings_data();
    void endings();

private:
    QTemporaryDir m_dir;
    int m_run = 0;
};

void tst_CheckEndings::initTestCase()
{
    useTestSettings();
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    // Closing the window in the test is not the end of the test program.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_CheckEndings::endings_data()
{
    QTest::addColumn<Caller>("caller");
    // How it ends: a signal's number, or 0 with `how` saying what the technician does.
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("how");
    // The request the ending comes at (a signal, the window closed); or the question (1, 2).
    QTest::addColumn<int>("at");
    QTest::addColumn<CheckEnding>("ending");
    // The questions answered before it ended.
    QTest::addColumn<int>("answered");

    const struct
    {
        const char *name;
        int signal;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto &s : signals_) {
        // The window reads the serial number once more: "Запрос" comes before F9.
        QTest::addRow("talvera-cli, %s while measuring", s.name)
            << Caller::Cli << s.signal << QString() << measurementRequest << CheckEnding::Signal
            << 0;
        QTest::addRow("window, %s while measuring", s.name)
            << Caller::WindowProcess << s.signal << QString() << measurementRequest + 1
            << CheckEnding::Signal << 0;
    }
    QTest::newRow("talvera-cli, SIGTERM at the alarm")
        << Caller::Cli << SIGTERM << QString() << alarmRequest << CheckEnding::Signal << 0;
    QTest::newRow("window, SIGTERM at the alarm") << Caller::WindowProcess << SIGTERM << QString()
                                                  << alarmRequest + 1 << CheckEnding::Signal << 0;
    QTest::newRow("window closed while measuring")
        << Caller::Window << 0 << "close" << measurementRequest << CheckEnding::WindowClosed << 0;
    QTest::newRow("window, Esc at the first question")
        << Caller::Window << 0 << "escape" << 1 << CheckEnding::QuestionClosed << 0;
    QTest::newRow("window, question closed at the second")
        << Caller::Window << 0 << "close" << 2 << CheckEnding::QuestionClosed << 1;
    QTest::newRow("talvera-cli, terminal hung up at the first question")
        << Caller::Cli << 0 << "hang-up" << 1 << CheckEnding::HangUp << 0;
    QTest::newRow("talvera-cli, end of input at the second question")
        << Caller::Cli << 0 << "eof" << 2 << CheckEnding::EndOfInput << 1;
}

void tst_CheckEndings::endings()
{
    QFETCH(Caller, caller);
    QFETCH(int, signal);
    QFETCH(QString, how);
    QFETCH(int, at);
    QFETCH(CheckEnding, ending);
    QFETCH(int, answered);

    const QString home = m_dir.filePath(QStringLiteral("run%1").arg(++m_run));
    const QString registerPath = caller == Caller::Cli
                                     ? home + QStringLiteral("/register.sqlite")
                                     : home + QStringLiteral("/data/talvera/register.sqlite");
    QVERIFY(QDir().mkpath(QFileInfo(registerPath).absolutePath()));
    seedRegister(registerPath);
    if (QTest::currentTestFailed())
        return;

    std::unique_ptr<WindowHarness> harness;
    std::unique_ptr<SimDevice> own;
    if (caller == Caller::Window) {
        harness = std::make_unique<WindowHarness>();
        harness->window.useRegister(registerPath);
    } else {
        own = std::make_unique<SimDevice>();
    }
    SimDevice &device = harness ? harness->device : *own;
    // Found switched off: the check's last mode (standby) is not where it belongs.
    device.modifyLuminaire([](Luminaire &l) { l.setLightMode(0); });

    if (caller == Caller::Window) {
        WindowHarness &h = *harness;
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        if (how == QLatin1String("close") && answered == 0) {
            std::atomic<int> received{0};
            device.setTrafficCallback(
                [&](SimDevice::Direction direction, const QByteArray &, const QString &) {
                    if (direction == SimDevice::Direction::Received && ++received == at)
                        QMetaObject::invokeMethod(&h.window, "close", Qt::QueuedConnection);
                });
            QTest::keyClick(&h.window, Qt::Key_F9);
            device.setTrafficCallback({});
        } else {
            QList<std::function<void(QWidget *)>> acts;
            for (int i = 1; i < at; ++i)
                acts.append([](QWidget *dialog) { key(dialog, Qt::Key_Y); });
            acts.append([how](QWidget *dialog) {
                if (how == QLatin1String("escape"))
                    key(dialog, Qt::Key_Escape);
                else
                    dialog->close();
            });
            onQuestions(acts);
            QTest::keyClick(&h.window, Qt::Key_F9);
        }
        QVERIFY(h.controlsEnabled());
    } else if (caller == Caller::WindowProcess) {
        SignalAtRequest stop(device, at, signal);
        ProgramRun window(QStringLiteral(WINDOW_PROCESS),
                          {device.portName(), QStringLiteral("action_check")},
                          programEnvironment(home));
        QVERIFY(window.process().waitForStarted(10000));
        stop.started(window.process().processId());
        QVERIFY(window.process().waitForFinished(60000));
        QCOMPARE(window.process().exitStatus(), QProcess::NormalExit);
    } else {
        Terminal terminal;
        QVERIFY(!terminal.path().isEmpty());
        SignalAtRequest stop(device, signal ? at : 0, signal);
        QProcess cli;
        cli.setProcessEnvironment(programEnvironment(home));
        cli.setStandardInputFile(terminal.path());
        cli.start(QStringLiteral(TALVERA_CLI),
                  {QStringLiteral("--port"), device.portName(), QStringLiteral("--register"),
                   registerPath, QStringLiteral("check")});
        QVERIFY(cli.waitForStarted(10000));
        stop.started(cli.processId());
        if (!signal) {
            QByteArray errors;
            for (int question = 1; question <= at; ++question) {
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        cli.waitForReadyRead(50);
                        errors += cli.readAllStandardError();
                        return errors.count("? ") >= question;
                    },
                    30000));
                if (question < at)
                    terminal.type("y\n");
            }
            if (how == QLatin1String("hang-up"))
                terminal.hangUp();
            else
                terminal.type("\x04");
        }
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), signal ? 130 : 1);
    }

    // The simulator knows where the luminaire is.
    const Luminaire luminaire = device.luminaire();
    QCOMPARE(int(luminaire.address()), 0);
    QCOMPARE(int(luminaire.lightMode()), 0);

    LuminaireRegister kept;
    QVERIFY(kept.open(registerPath));
    const auto check = kept.lastCheck(serialBytes);
    QVERIFY(check);
    QCOMPARE(check->verdict(), Verdict::NotChecked);
    QCOMPARE(check->ending(), std::optional<CheckEnding>(ending));
    QCOMPARE(kept.luminaire(serialBytes)->nextDue, seededDue);
    QCOMPARE(kept.luminaire(serialBytes)->lastVerdict, std::optional<Verdict>(Verdict::NotChecked));
    // The mode recorded is the one the luminaire is in: put back, or never switched.
    const CheckStep &final = check->steps.last();
    QCOMPARE(final.kind, CheckStep::Kind::FinalMode);
    if (!final.untouched)
        QCOMPARE(final.leftMode, std::optional<int>(luminaire.lightMode()));
    // Only the questions answered count as answers; none after the ending is a skip.
    int yes = 0;
    for (const CheckStep &step : check->steps) {
        if (step.kind != CheckStep::Kind::Mode)
            continue;
        QVERIFY(step.answer != Answer::Skip && step.answer != Answer::No);
        yes += step.answer == Answer::Yes;
    }
    QCOMPARE(yes, answered);
    // The log in the register says why it ended, ahead of the verdict.
    const QList<OperationRecord> history = kept.history(serialBytes);
    QVERIFY(!history.isEmpty());
    const QStringList lines = [&] {
        QStringList texts;
        for (const OperationRecord::Entry &entry : history.first().entries)
            texts.append(entry.text);
        return texts;
    }();
    QVERIFY2(lines.filter(Expected::checkEnded).size() == 1, qPrintable(lines.join('\n')));
    QVERIFY(lines.last().startsWith(Expected::verdictNotChecked));
    QCOMPARE(lines.filter(Expected::questionSkipped).size(), 0);
}

QTEST_MAIN(tst_CheckEndings)
#include "tst_checkendings.moc"
