#include "checkactions.h"
#include "checkquestiondialog.h"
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

const QByteArray serialBytes = QByteArray::fromHex("0123456789ABCDEF");
// A pass some months ago, due some months from now.
const QDate seededDue = QDate::currentDate().addDays(100);

// The default plan's requests, as the luminaire receives them in a check that reads the serial
// number first: the read, the work address, the version, the measurement started.
constexpr int measurementRequest = 4;
// ... then read, the alarm, the standby.
constexpr int alarmRequest = 6;

// What the technician's register knew before: a pass, due on seededDue.
void seedRegister(const QString &path, const QByteArray &serialNumber = serialBytes)
{
    CheckStep step;
    step.kind = CheckStep::Kind::Mode;
    step.mode = 100;
    step.modeSet = true;
    step.result = CheckResult::Fit;
    OperationRecord r;
    r.id = QUuid::createUuid();
    r.started = QDateTime(seededDue.addDays(-365), QTime(12, 0));
    r.kind = OperationKind::Check;
    r.serialNumber = serialNumber;
    r.answered = true;
    CheckRecord check;
    check.id = r.id;
    check.serialNumber = serialNumber;
    check.checked = r.started;
    check.planName = QStringLiteral("План");
    check.intervalDays = 365;
    check.steps = {step};
    r.check = check;
    LuminaireRegister seeded;
    QVERIFY(seeded.open(path));
    QVERIFY(seeded.record(r));
}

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

QWidget *questionDialog()
{
    QWidget *dialog = QApplication::activeModalWidget();
    return dialog && dialog->objectName() == QLatin1String("checkQuestion") ? dialog : nullptr;
}

// Does `act` with each question dialog as it comes up, in order; the check runs inside the key
// press that starts it, so the dialogs are looked for while it waits.
void onQuestions(QList<std::function<void(QWidget *)>> acts)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto left = std::make_shared<QList<std::function<void(QWidget *)>>>(std::move(acts));
    auto last = std::make_shared<QPointer<QWidget>>();
    QObject::connect(timer, &QTimer::timeout, [timer, left, last] {
        QWidget *dialog = questionDialog();
        if (!dialog || dialog == *last)
            return;
        *last = dialog;
        left->takeFirst()(dialog);
        if (left->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void key(QWidget *dialog, Qt::Key pressed)
{
    QWidget *focus = dialog->focusWidget();
    QTest::keyClick(focus ? focus : dialog, pressed);
}

class ButtonLayoutStyle : public QProxyStyle
{
public:
    explicit ButtonLayoutStyle(int layout)
        : m_layout(layout)
    {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_DialogButtonLayout)
            return m_layout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    int m_layout;
};

enum class Caller { Cli, Window, WindowProcess };

} // namespace

Q_DECLARE_METATYPE(Caller)
Q_DECLARE_METATYPE(CheckEnding)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

// A check that did not run to its end judges nothing: however it ended, the luminaire is back at
// address 0 in the mode it was found in, its due date stays, and the record says why.
class tst_CheckEndings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endings_data();
    void endings();
    void enterIsYes_data();
    void enterIsYes();
    void luminaireOnTheLine_data();
    void luminaireOnTheLine();
    void firmware_data();
    void firmware();
    void unknownFoundMode_data();
    void unknownFoundMode();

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

void tst_CheckEndings::enterIsYes_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Answer>("answer");

    const struct
    {
        const char *name;
        QDialogButtonBox::ButtonLayout layout;
    } layouts[] = {{"Windows", QDialogButtonBox::WinLayout},
                   {"macOS", QDialogButtonBox::MacLayout},
                   {"KDE", QDialogButtonBox::KdeLayout},
                   {"GNOME", QDialogButtonBox::GnomeLayout}};
    for (const auto &l : layouts) {
        QTest::addRow("%s, Enter", l.name)
            << int(l.layout) << QString() << int(Qt::Key_Return) << Answer::Yes;
        // Focus moved onto «Нет» by Tab does not take Enter from «Да».
        QTest::addRow("%s, Enter on Нет", l.name)
            << int(l.layout) << "pushButton_no" << int(Qt::Key_Enter) << Answer::Yes;
        QTest::addRow("%s, Esc", l.name)
            << int(l.layout) << QString() << int(Qt::Key_Escape) << Answer::Unanswered;
    }
    QTest::newRow("Y") << int(QDialogButtonBox::GnomeLayout) << QString() << int(Qt::Key_Y)
                       << Answer::Yes;
    QTest::newRow("N") << int(QDialogButtonBox::GnomeLayout) << QString() << int(Qt::Key_N)
                       << Answer::No;
    QTest::newRow("S") << int(QDialogButtonBox::GnomeLayout) << QString() << int(Qt::Key_S)
                       << Answer::Skip;
}

void tst_CheckEndings::enterIsYes()
{
    QFETCH(int, layout);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Answer, answer);
    ButtonLayoutStyle style(layout);
    CheckQuestionDialog dialog(Expected::alarmQuestion);
    dialog.findChild<QDialogButtonBox *>()->setStyle(&style);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (!focus.isEmpty())
        dialog.findChild<QPushButton *>(focus)->setFocus();
    QTimer::singleShot(0, &dialog, [&dialog, key] { ::key(&dialog, Qt::Key(key)); });
    dialog.exec();
    QCOMPARE(dialog.answer().value_or(Answer::Unanswered), answer);
}

// The check is of the luminaire on the line, whatever the field still says; an operation nobody
// answered is no luminaire's last result.
void tst_CheckEndings::luminaireOnTheLine_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("the previous luminaire's number") << QStringLiteral("FEDC BA98 7654 3210");
    QTest::newRow("the same luminaire's") << QStringLiteral("0123 4567 89AB CDEF");
    QTest::newRow("nothing yet") << QString();
    QTest::newRow("a typo") << QStringLiteral("0123 45");
}

void tst_CheckEndings::luminaireOnTheLine()
{
    QFETCH(QString, field);
    const QString registerPath = m_dir.filePath(QStringLiteral("line%1.sqlite").arg(++m_run));
    const QByteArray previous = QByteArray::fromHex("FEDCBA9876543210");
    seedRegister(registerPath, previous);
    if (QTest::currentTestFailed())
        return;
    WindowHarness h;
    h.window.useRegister(registerPath);
    h.setField(field);
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    onQuestions({[](QWidget *d) { key(d, Qt::Key_Y); }, [](QWidget *d) { key(d, Qt::Key_Y); }});
    QTest::keyClick(&h.window, Qt::Key_F9);
    const QList<LogLine> lines = h.newLines();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().text.startsWith(Expected::verdictFit), qPrintable(lines.last().text));
    QCOMPARE(h.field(), QStringLiteral("0123 4567 89AB CDEF"));
    int told = 0;
    for (const LogLine &line : lines)
        told += line.text.startsWith(Expected::otherLuminaire);
    QCOMPARE(told, field == QLatin1String("FEDC BA98 7654 3210") ? 1 : 0);

    // The previous luminaire, gone from the line, asked for by the shell tool all the same.
    LuminaireRegister kept;
    QVERIFY(kept.open(registerPath));
    QVERIFY(kept.lastCheck(serialBytes));
    const auto before = kept.luminaire(previous);
    QVERIFY(before && before->lastOutcome);
    kept.close();
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {QStringLiteral("--port"), h.device.portName(), QStringLiteral("--serial"),
                    QStringLiteral("FEDCBA9876543210"), QStringLiteral("--register"), registerPath,
                    QStringLiteral("--confirm"), QStringLiteral("yes"),
                    QStringLiteral("--keep-going"), QStringLiteral("check"),
                    QStringLiteral("alarm")});
    QVERIFY(cli.process().waitForFinished(60000));
    QVERIFY(cli.process().exitCode() != 0);
    QVERIFY(kept.open(registerPath));
    // Kept as attempts; the luminaire's own last result, verdict and due date are untouched.
    const QList<OperationRecord> history = kept.history(previous);
    QCOMPARE(history.size(), 3);
    QVERIFY(!history.at(0).answered && !history.at(1).answered);
    const auto after = kept.luminaire(previous);
    QCOMPARE(after->lastOutcome, before->lastOutcome);
    QCOMPARE(after->lastOperation, before->lastOperation);
    QCOMPARE(after->lastVerdict, before->lastVerdict);
    QCOMPARE(after->nextDue, seededDue);
    QCOMPARE(kept.luminaire(serialBytes)->lastVerdict, std::optional<Verdict>(Verdict::Fit));
}

void tst_CheckEndings::firmware_data()
{
    QTest::addColumn<QByteArray>("rule");
    // The bytes the luminaire answers with; none: early firmware, without the command.
    QTest::addColumn<std::optional<QByteArray>>("version");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("unreadable");

    const QByteArray any = R"("any")";
    const QByteArray strict = R"({"any": true, "unreadable": "not-fit", "early": "remark"})";
    const QByteArray minimum = R"({"minimum": "1.0"})";
    const QString fit = QStringLiteral("fit");
    const QString remark = QStringLiteral("marginal");
    const QString notFit = QStringLiteral("not-fit");
    const struct
    {
        const char *name;
        std::optional<QByteArray> bytes;
        bool readable;
    } versions[] = {
        {"1.04", QByteArray("1.04"), true},
        {"numbers", QByteArray("\x02\x00\x05", 3), true},
        {"zero bytes", QByteArray(4, '\0'), false},
        {"spaces", QByteArray("    "), false},
        {"cut short", QByteArray("1."), false},
        {"early firmware", std::nullopt, true},
    };
    for (const auto &v : versions) {
        const bool early = !v.bytes;
        QTest::addRow("any, %s", v.name)
            << any << v.bytes << (v.readable ? fit : remark) << !v.readable;
        QTest::addRow("strict, %s", v.name) << strict << v.bytes
                                            << (early        ? remark
                                                : v.readable ? fit
                                                             : notFit)
                                            << !v.readable;
        QTest::addRow("minimum, %s", v.name)
            << minimum << v.bytes << (v.readable && !early ? fit : notFit) << !v.readable;
    }
}

void tst_CheckEndings::firmware()
{
    QFETCH(QByteArray, rule);
    QFETCH(std::optional<QByteArray>, version);
    QFETCH(QString, result);
    QFETCH(bool, unreadable);
    const QString planPath = m_dir.filePath(QStringLiteral("firmware.json"));
    QFile file(planPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"format": 1, "name": "План", "version": "1.0", "intervalDays": 365, )"
               R"("firmware": )" +
               rule + "}");
    file.close();
    SimDevice device;
    device.modifyLuminaire([&version](Luminaire &l) { l.setFirmwareVersion(version); });
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {QStringLiteral("--port"), device.portName(), QStringLiteral("--plan"), planPath,
                    QStringLiteral("--no-register"), QStringLiteral("--json"),
                    QStringLiteral("check")});
    QVERIFY(cli.process().waitForFinished(30000));
    const QStringList objects = cli.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!objects.isEmpty());
    const QJsonObject check = QJsonDocument::fromJson(objects.last().toUtf8()).object();
    const QJsonObject step = check.value(QLatin1String("steps")).toArray().first().toObject();
    QCOMPARE(step.value(QLatin1String("result")).toString(), result);
    QCOMPARE(step.value(QLatin1String("unreadable")).toBool(), unreadable && version.has_value());
    QCOMPARE(cli.process().exitCode(), result == QLatin1String("not-fit") ? 6 : 0);
}

// The first switch's answer lost: the mode it was found in cannot be known. The window asks, the
// shell tool takes --final-mode; without a choice the luminaire stays where it is, unchecked, and
// the record says where that is.
void tst_CheckEndings::unknownFoundMode_data()
{
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("endMode");
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("talvera-cli, --final-mode off") << Caller::Cli << "off" << 0 << Verdict::Fit;
    QTest::newRow("talvera-cli, no choice")
        << Caller::Cli << QString() << 30 << Verdict::NotChecked;
    QTest::newRow("window, off chosen")
        << Caller::Window << "pushButton_mode0" << 0 << Verdict::Fit;
    QTest::newRow("window, left as is")
        << Caller::Window << "pushButton_leave" << 30 << Verdict::NotChecked;
}

void tst_CheckEndings::unknownFoundMode()
{
    QFETCH(Caller, caller);
    QFETCH(QString, choice);
    QFETCH(int, endMode);
    QFETCH(Verdict, verdict);
    const QString planPath = m_dir.filePath(QStringLiteral("modes.json"));
    QFile file(planPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"format": 1, "name": "План", "version": "1.0", "intervalDays": 365, )"
               R"("modes": [{"mode": "alarm"}, {"mode": "standby"}], "final": "as-found"})");
    file.close();
    const QString registerPath = m_dir.filePath(QStringLiteral("found%1.sqlite").arg(++m_run));
    std::unique_ptr<WindowHarness> harness;
    std::unique_ptr<SimDevice> own;
    if (caller == Caller::Window)
        harness = std::make_unique<WindowHarness>();
    else
        own = std::make_unique<SimDevice>();
    SimDevice &device = harness ? harness->device : *own;
    // The read, the work address, then the alarm's answer lost.
    device.enqueue(QList<Fault>{Fault(), Fault(), Fault::dropReply()});
    if (caller == Caller::Cli) {
        QStringList arguments{
            QStringLiteral("--port"),     device.portName(), QStringLiteral("--plan"), planPath,
            QStringLiteral("--register"), registerPath,      QStringLiteral("check")};
        if (!choice.isEmpty())
            arguments.prepend(QStringLiteral("--final-mode=") + choice);
        ProgramRun cli(QStringLiteral(TALVERA_CLI), arguments);
        QVERIFY(cli.process().waitForFinished(30000));
        QCOMPARE(cli.process().exitCode(), verdict == Verdict::Fit ? 0 : 1);
    } else {
        WindowHarness &h = *harness;
        h.window.useRegister(registerPath);
        h.window.checkActions()->usePlan(planPath);
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        auto *timer = new QTimer(&h.window);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, [timer, choice] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || box->objectName() != QLatin1String("finalMode"))
                return;
            timer->stop();
            box->findChild<QPushButton *>(choice)->click();
        });
        timer->start();
        QTest::keyClick(&h.window, Qt::Key_F9);
        h.window.checkActions()->usePlan(QString());
    }
    QCOMPARE(int(device.luminaire().lightMode()), endMode);
    QCOMPARE(int(device.luminaire().address()), 0);
    LuminaireRegister kept;
    QVERIFY(kept.open(registerPath));
    const auto check = kept.lastCheck(serialBytes);
    QVERIFY(check);
    QCOMPARE(check->verdict(), verdict);
    QCOMPARE(check->steps.last().leftMode, std::optional<int>(endMode));
    QCOMPARE(check->steps.last().modeSet, verdict == Verdict::Fit);
}

QTEST_MAIN(tst_CheckEndings)
#include "tst_checkendings.moc"
