#include "loglines.h"
#include "luminaireregister.h"
#include "metatypes.h"
#include "operationrunner.h"
#include "programrun.h"
#include "qttranslation.h"
#include "serial.h"
#include "simdevice.h"
#include "termatrequest.h"
#include "windowharness.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

namespace {

const QString serialNumberHex = QStringLiteral("0123456789ABCDEF");
const QString notRecordingLabel = QStringLiteral("Реестр не ведётся");
const QString windowNotRecording = QStringLiteral("Записи в реестр не ведутся: ");
const QString cliNotRecording = QStringLiteral("talvera-cli: записи в реестр не ведутся: ");
const QString cliStopped = QStringLiteral("talvera-cli: остановлено сигналом SIGTERM");

const char *buttonFor(const QString &command)
{
    if (command == QLatin1String("alarm"))
        return Widget::alarm;
    if (command == QLatin1String("temperature"))
        return Widget::temperature;
    return nullptr;
}

Lines linesOf(const QList<OperationRecord::Entry> &entries)
{
    Lines lines;
    for (const OperationRecord::Entry &entry : entries)
        lines.append(line(Kind(int(entry.kind)), entry.text));
    return lines;
}

// The entries of talvera-cli's JSON object, by the kind names it promises.
Lines linesOf(const QJsonArray &entries)
{
    static const QHash<QString, Kind> kinds{{QStringLiteral("title"), Kind::Title},
                                            {QStringLiteral("info"), Kind::Info},
                                            {QStringLiteral("success"), Kind::Success},
                                            {QStringLiteral("warning"), Kind::Warning},
                                            {QStringLiteral("error"), Kind::Error}};
    Lines lines;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString kind = entry.value(QStringLiteral("kind")).toString();
        const QString text = entry.value(QStringLiteral("text")).toString();
        if (kinds.contains(kind))
            lines.append(line(kinds.value(kind), text));
        else
            lines.append(line(Kind::Title, QStringLiteral("<kind '%1'> %2").arg(kind, text)));
    }
    return lines;
}

// The requests as the luminaire received them, byte for byte.
QList<QByteArray> requestsTo(const SimDevice &device)
{
    QList<QByteArray> requests;
    for (const RequestFrame &frame : device.receivedFrames())
        requests.append(frame.raw);
    return requests;
}

QString registerStateText(const MainWindow &window)
{
    QString text;
    for (const QLabel *label : window.statusBar()->findChildren<QLabel *>()) {
        // The plan in use is named beside the register's state, and is not part of it.
        if (label->objectName() != QLatin1String("label_plan"))
            text += label->text();
    }
    return text;
}

// Every operation a register file holds, read as another program would.
QList<OperationRecord> recordsIn(const QString &path)
{
    if (!QFile::exists(path))
        return {};
    LuminaireRegister reader;
    if (!reader.open(path))
        return {};
    return reader.recentOperations(100);
}

// What the two callers must record alike: everything but the record's id, its times and the
// name of the port, which differs with the luminaire.
void compareRecords(const OperationRecord &window, const OperationRecord &cli)
{
    QCOMPARE(int(cli.kind), int(window.kind));
    QCOMPARE(cli.serialNumber, window.serialNumber);
    QCOMPARE(cli.answered, window.answered);
    QCOMPARE(int(cli.outcome()), int(window.outcome()));
    QCOMPARE(cli.previousMode, window.previousMode);
    QCOMPARE(cli.mode, window.mode);
    QCOMPARE(cli.temperature, window.temperature);
    QCOMPARE(cli.firmwareVersion, window.firmwareVersion);
    QCOMPARE(cli.host, window.host);
    QCOMPARE(cli.user, window.user);
    QCOMPARE(linesOf(cli.entries), linesOf(window.entries));
}

// Another program in the middle of writing to a register, for longer than the tool waits for it.
// The file opens as ever; only a record cannot be written.
class RegisterHolder
{
public:
    bool hold(const QString &path)
    {
        if (!m_register.open(path))
            return false;
        m_query = QSqlQuery(m_register.database());
        return m_query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    void release()
    {
        if (m_register.isOpen())
            m_query.exec(QStringLiteral("ROLLBACK"));
        m_query = QSqlQuery();
        m_register.close();
    }
    ~RegisterHolder() { release(); }

private:
    LuminaireRegister m_register;
    QSqlQuery m_query;
};

// talvera-cli's status when a luminaire may have been left at the work address.
constexpr int leftInDoubtStatus = 5;

QProcessEnvironment cliEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

} // namespace

// One operation ending each way it can, done once from the window and once by talvera-cli: both
// run it through the same runner, so the technician reads the same lines and the register keeps
// the same record, whoever started it.
class tst_Runner : public QObject
{
    Q_OBJECT

private slots:
    // The window here speaks as the real one does: Qt's own words in Russian, as the shell tool's.
    void initTestCase() { QtTranslation::install(); }
    void sameEndingFromBothCallers_data();
    void sameEndingFromBothCallers();
};

void tst_Runner::sameEndingFromBothCallers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<Fault>>("faults");
    // The window's runner is asked to stop when it logs this line; talvera-cli gets SIGTERM when
    // the luminaire receives this request of the operation's, the one that line follows.
    QTest::addColumn<QString>("stopAtLine");
    QTest::addColumn<int>("stopAtRequest");
    QTest::addColumn<bool>("registerHeld");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<quint8>("address");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("cliErrors");

    const Fault ok;
    const Fault lost = Fault::dropReply();
    const Fault silent = Fault::silence();
    const QList<Fault> none;
    const quint8 atZero = Serial::DefaultAddress;
    const quint8 atWork = Serial::WorkAddress;
    const LogLine interrupted = line(Kind::Error, Expected::interrupted);
    const QString noLine;
    const int noStop = 0;
    const int failed = 1;
    const int leftInDoubt = leftInDoubtStatus;
    const int stopped = 130;

    // The luminaire took the work address though its replies were lost: it is put back.
    QTest::newRow("work address not answered")
        << QStringLiteral("alarm") << QList<Fault>{lost, lost, lost} << noLine << noStop << false
        << Lines{alarmTitle, line(Kind::Error, Expected::noContact + Expected::noAnswer), reset}
        << false << atZero << failed << QStringList{};
    QTest::newRow("step fails") << QStringLiteral("alarm") << QList<Fault>{ok, Fault::status(6)}
                                << noLine << noStop << false
                                << Lines{alarmTitle, contact,
                                         line(Kind::Error, Expected::modeNotSet +
                                                               Expected::deviceError +
                                                               Expected::statusText(6)),
                                         reset}
                                << true << atZero << failed << QStringList{};
    // The luminaire stays at the work address and the warning says so; both callers then say
    // where it may be, and talvera-cli ends with the status a script cannot take for success.
    QTest::newRow("reset not confirmed")
        << QStringLiteral("alarm") << QList<Fault>{ok, ok, silent, silent, silent} << noLine
        << noStop << false
        << Lines{alarmTitle, contact, alarmSet,
                 line(Kind::Warning, Expected::resetFailed + Expected::noAnswer)}
        << true << atWork << leftInDoubt << QStringList{};
    QTest::newRow("adapter unplugged during the measurement")
        << QStringLiteral("temperature") << QList<Fault>{ok, Fault::hangUp(400, 64)} << noLine
        << noStop << false
        << Lines{temperatureTitle, contact, measuring,
                 line(Kind::Error, Expected::temperatureNotRead + Expected::writeFailed),
                 line(Kind::Warning, Expected::resetFailed + Expected::writeFailed)}
        << true << atWork << leftInDoubt << QStringList{};
    // The operation runs and logs as ever; only its record is lost, and each caller says why.
    QTest::newRow("register held by another program")
        << QStringLiteral("alarm") << none << noLine << noStop << true
        << Lines{alarmTitle, contact, alarmSet, reset} << true << atZero << 0 << QStringList{};
    QTest::newRow("stopped at contact") << QStringLiteral("alarm") << none << Expected::contact << 1
                                        << false << Lines{alarmTitle, contact, interrupted, reset}
                                        << true << atZero << stopped << QStringList{cliStopped};
    QTest::newRow("stopped during the measurement")
        << QStringLiteral("temperature") << none << Expected::measuring << 2 << false
        << Lines{temperatureTitle, contact, measuring, interrupted, reset} << true << atZero
        << stopped << QStringList{cliStopped};
}

void tst_Runner::sameEndingFromBothCallers()
{
    QFETCH(QString, command);
    QFETCH(QList<Fault>, faults);
    QFETCH(QString, stopAtLine);
    QFETCH(int, stopAtRequest);
    QFETCH(bool, registerHeld);
    QFETCH(Lines, lines);
    QFETCH(bool, answered);
    QFETCH(quint8, address);
    QFETCH(int, exitCode);
    QFETCH(QStringList, cliErrors);

    QTemporaryDir dir;
    const QString windowRegister = dir.filePath(QStringLiteral("window.sqlite"));
    const QString cliRegister = dir.filePath(QStringLiteral("cli.sqlite"));
    RegisterHolder windowHolder;
    RegisterHolder cliHolder;
    if (registerHeld) {
        QVERIFY(windowHolder.hold(windowRegister));
        QVERIFY(cliHolder.hold(cliRegister));
    }

    // The window, with the serial number typed in.
    WindowHarness h;
    h.window.useRegister(windowRegister);
    QCOMPARE(registerStateText(h.window), QString());
    h.setField(shownSerial);
    h.device.enqueue(faults);
    auto *runner = h.window.findChild<OperationRunner *>();
    QVERIFY(runner);
    const QMetaObject::Connection stopping =
        QObject::connect(runner, &OperationRunner::logged, runner,
                         [runner, stopAtLine](LogKind, const QString &text) {
                             if (!stopAtLine.isEmpty() && text == stopAtLine)
                                 runner->requestStop();
                         });
    h.click(buttonFor(command));
    QObject::disconnect(stopping);
    Lines windowLines = h.newLines();
    // The register's trouble follows the operation's own lines in the window, where talvera-cli
    // says it on its error stream.
    if (registerHeld) {
        QVERIFY(!windowLines.isEmpty());
        QCOMPARE(windowLines.takeLast().kind, Kind::Warning);
    }
    QVERIFY(h.controlsEnabled());
    const QString windowSaidLast = h.window.statusBar()->currentMessage();

    // talvera-cli, given the serial number.
    SimDevice device;
    device.enqueue(faults);
    TermAtRequest term(device, stopAtRequest);
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {"--port", device.portName(), "--serial", serialNumberHex, "--register",
                    cliRegister, "--json", command},
                   cliEnvironment());
    QVERIFY(cli.process().waitForStarted(10000));
    term.started(cli.process().processId());
    QVERIFY(cli.process().waitForFinished(30000));
    QCOMPARE(cli.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.process().exitCode(), exitCode);
    QCOMPARE(term.sent(), stopAtRequest > 0);
    const QJsonDocument json = QJsonDocument::fromJson(cli.output().toUtf8());
    QVERIFY2(json.isObject(), qPrintable(cli.output()));
    const Lines cliLines = linesOf(json.object().value(QStringLiteral("entries")).toArray());
    QStringList errors = QString::fromUtf8(cli.process().readAllStandardError())
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QCOMPARE(windowLines, lines);
    QCOMPARE(cliLines, lines);
    QCOMPARE(requestsTo(device), requestsTo(h.device));
    QCOMPARE(h.device.luminaire().address(), address);
    QCOMPARE(device.luminaire().address(), address);
    // A luminaire not heard taking address 0 again: each caller says where it may be.
    if (exitCode == leftInDoubtStatus) {
        QCOMPARE(windowSaidLast, Expected::mayBeAtWorkAddress);
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.takeLast(), Expected::mayBeAtWorkAddressCli(device.portName()));
    }

    windowHolder.release();
    cliHolder.release();
    const QList<OperationRecord> windowRecords = recordsIn(windowRegister);
    const QList<OperationRecord> cliRecords = recordsIn(cliRegister);
    if (registerHeld) {
        QVERIFY(windowRecords.isEmpty());
        QVERIFY(cliRecords.isEmpty());
        // Both say why, beside what they show of the operation, in the same words.
        QCOMPARE(registerStateText(h.window), notRecordingLabel);
        const QString windowSaid = h.window.statusBar()->currentMessage();
        QVERIFY2(windowSaid.startsWith(windowNotRecording), qPrintable(windowSaid));
        QVERIFY(!errors.isEmpty());
        const QString cliSaid = errors.takeFirst();
        QVERIFY2(cliSaid.startsWith(cliNotRecording), qPrintable(cliSaid));
        const QString windowWhy =
            windowSaid.mid(windowNotRecording.size()).replace(windowRegister, "REGISTER");
        const QString cliWhy = cliSaid.mid(cliNotRecording.size()).replace(cliRegister, "REGISTER");
        QVERIFY2(windowWhy.contains(QLatin1String("REGISTER")), qPrintable(windowWhy));
        QCOMPARE(cliWhy, windowWhy);
    } else {
        QCOMPARE(registerStateText(h.window), QString());
        QCOMPARE(windowRecords.size(), 1);
        QCOMPARE(cliRecords.size(), 1);
        const OperationRecord &fromWindow = windowRecords.first();
        const OperationRecord &fromCli = cliRecords.first();
        QCOMPARE(linesOf(fromWindow.entries), lines);
        QCOMPARE(fromWindow.serialNumber, QByteArray::fromHex(serialNumberHex.toLatin1()));
        QCOMPARE(fromWindow.answered, answered);
        QCOMPARE(fromWindow.port, h.device.portName());
        QCOMPARE(fromCli.port, device.portName());
        compareRecords(fromWindow, fromCli);
    }
    QCOMPARE(errors, cliErrors);
}

QTEST_MAIN(tst_Runner)
#include "tst_runner.moc"
