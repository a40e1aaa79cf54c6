/*
 * Tests the check from end to end: a plan is written to a temporary file and run against a
 * simulated luminaire, through talvera-cli or the main window, and the outcome is compared where
 * it lands, such as the JSON output, the log, the register, the PDF and the CSV. Data-driven tests
 * take their rows from a _data() slot; runCli() drives the command line, while answerWith() and
 * answerTechnician() must be set up before the key press that brings up the dialogs they answer.
 * The tests share one temporary folder, so their file names are kept apart.
 */
#include "certificatesaver.h"
#include "checkactions.h"
#include "checkplan.h"
#include "checkrun.h"
#include "checktexts.h"
#include "handoverreport.h"
#include "loglines.h"
#include "luminaireregister.h"
#include "luminairetablemodel.h"
#include "metatypes.h"
#include "operationrunner.h"
#include "operatortexts.h"
#include "pdftext.h"
#include "programrun.h"
#include "serial.h"
#include "serialnumber.h"
#include "simdevice.h"
#include "termatrequest.h"
#include "windowharness.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace {

const QString serialHex = QStringLiteral("0123456789ABCDEF");
// Built from serialHex and so kept below it: the globals of one source file are initialised in the
// order they are written. The plans further down depend on plan() alone.
const QByteArray serialBytes = QByteArray::fromHex(serialHex.toLatin1());

// Wraps plan members in the header these tests share. The steps are raw JSON text without outer
// braces, placed after the interval, so a wrong key or type reaches the parser exactly as the row
// wrote it.
QByteArray plan(const QByteArray &steps, int interval = 365)
{
    return R"({"format": 1, "name": "План", "version": "1.0", "intervalDays": )" +
           QByteArray::number(interval) + ", " + steps + "}";
}

// From -15 to 65 the reading is further from both limits than the band and counts as fit; nearer
// to -20 or 70 it is marginal, and beyond them not fit.
const QByteArray temperaturePlan = plan(R"("temperature": {"min": -20, "max": 70, "band": 5})");
const QByteArray alarmQuestionPlan = plan(
    R"("modes": [{"mode": "alarm", "question": "Светильник горит в режиме «Тревога (100%)»?"}])");

// How many times the luminaire was given the work address, and address 0 again.
std::pair<int, int> assignments(const SimDevice &device)
{
    int work = 0;
    int zero = 0;
    for (const RequestFrame &frame : device.receivedFrames()) {
        // A full assignment carries nine bytes, the last being the address. Value 1 goes to the
        // work count and other values to the zero count, so a check that gave the address once and
        // took it back once yields {1, 1}.
        if (frame.command != Luminaire::SetAddress || frame.data.size() != 9)
            continue;
        (frame.data.at(8) == 1 ? work : zero)++;
    }
    return {work, zero};
}

QProcessEnvironment cliEnvironment()
{
    // The window tests may need a display or a platform plugin named in the environment; the
    // command-line tool is run without either, as on a bare console.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

// talvera-cli run to its end against the luminaire, with its JSON objects read back.
struct CliResult
{
    // Stays -1 when the program did not start, ran past its 30 seconds or crashed, so a comparison
    // with an expected exit code fails in those cases too.
    int exitCode = -1;
    QList<QJsonObject> objects;
    QString errors;
    QString output;
};

CliResult runCli(SimDevice &device, const QStringList &arguments, int termAtRequest = 0)
{
    // Set up before the program starts, so that its callback counts from request 1, and declared
    // before it, so that the callback is taken off after the program has gone. With termAtRequest
    // 0 no signal is sent.
    TermAtRequest term(device, termAtRequest);
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   QStringList{QStringLiteral("--port"), device.portName()} + arguments,
                   cliEnvironment());
    CliResult result;
    if (!cli.process().waitForStarted(10000))
        return result;
    // The callback may already be holding back the luminaire's answer until it learns the process
    // id; handing it over here lets the signal go out.
    term.started(cli.process().processId());
    if (!cli.process().waitForFinished(30000) || cli.process().exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = cli.process().exitCode();
    result.output = cli.output();
    result.errors = QString::fromUtf8(cli.process().readAllStandardError());
    // A line that is not JSON gives an empty object, so a run without --json still fills the list,
    // with nothing in its objects.
    for (const QString &line : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        result.objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return result;
}

QStringList stepResults(const QJsonObject &check)
{
    QStringList results;
    for (const QJsonValue &step : check.value(QLatin1String("steps")).toArray())
        results.append(step[QLatin1String("result")].toString());
    return results;
}

// Answers the check's next question with a key once its dialog is up: the check runs inside the
// key press that starts it, so the answer is looked for while it waits.
void answerWith(Qt::Key key)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, key] {
        QWidget *dialog = QApplication::activeModalWidget();
        // Keys reach the dialog once it is the active window.
        if (!dialog || dialog->objectName() != QLatin1String("checkQuestion") ||
            !dialog->isActiveWindow())
            return;
        // Stopped before the key goes out: the key press can lead into an event loop of its own,
        // where a further tick would press the key a second time.
        timer->stop();
        timer->deleteLater();
        QTest::keyClick(dialog, key);
    });
    timer->start();
}

// Types the names into the technician's dialog, one each time it comes up, and turns it away once
// they are used; every label it came up with is kept, in order.
std::shared_ptr<QStringList> answerTechnician(QObject *owner, const QStringList &names)
{
    // Shared with the timer's lambda, which goes on running after this function returns. The
    // caller reads the same list later to see how many times the dialog came up and with what
    // label.
    auto labels = std::make_shared<QStringList>();
    auto remaining = std::make_shared<QStringList>(names);
    auto *timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [labels, remaining] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("technicianName"))
            return;
        labels->append(dialog->labelText());
        // A dialog that comes up once too often would block the test in its own event loop, so it
        // is rejected; its label was added above, and the size of the list gives it away.
        if (remaining->isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(remaining->takeFirst());
        dialog->accept();
    });
    timer->start();
    return labels;
}

using CheckRun::checkOn;

} // namespace

// The check: a plan run on one luminaire under one assignment, judged, recorded and certified.
class tst_Check : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() first and the other slots in the order declared here. A slot
    // ending in _data is not a test of its own: it fills the rows for the slot of the same name
    // without the ending.
    void initTestCase();
    void shippedPlans();
    void invalidPlanSendsNothing_data();
    void invalidPlanSendsNothing();
    void verdicts_data();
    void verdicts();
    void asFoundRestoresTheMode_data();
    void asFoundRestoresTheMode();
    void certificates();
    void throughTheWindow();
    void longPlanNameKeepsTheStatusReadable_data();
    void longPlanNameKeepsTheStatusReadable();
    void dueAndOverdue();
    void olderRegisterUpgraded();

private:
    QTemporaryDir m_dir;
};

void tst_Check::initTestCase()
{
    useTestSettings();
    // Serves the code that runs inside this process, such as the window. A program started through
    // ProgramRun inherits the value, but since it equals the test's own it is replaced there with
    // ProgramRun's folder.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
}

void tst_Check::shippedPlans()
{
    const CheckPlan builtIn = CheckPlan::builtIn();
    QCOMPARE(builtIn.intervalDays, 365);
    QCOMPARE(builtIn.modes.size(), 2);
    QVERIFY(builtIn.asksQuestions());
    QVERIFY(!builtIn.finalMode);
    QCOMPARE(builtIn.firmware, CheckPlan::Firmware::Any);
    QCOMPARE(builtIn.minimum, -20.0);
    QCOMPARE(builtIn.maximum, 70.0);
    QCOMPARE(builtIn.band, 5.0);
    QString problem;
    const auto installed =
        CheckPlan::load(QStringLiteral(SOURCE_DIR "/plans/default.json"), problem);
    QVERIFY2(installed, qPrintable(problem));
    // Ties the plan file to the one built into the program: an edit that changes the hash of one
    // has to be made in the other as well.
    QCOMPARE(installed->hash, builtIn.hash);
    const auto monthly = CheckPlan::load(QStringLiteral(SOURCE_DIR "/plans/monthly.json"), problem);
    QVERIFY2(monthly, qPrintable(problem));
    QCOMPARE(monthly->intervalDays, 30);
}

void tst_Check::invalidPlanSendsNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("said");

    // The plan's path is known in the test body and not here, so the expected text is filled with
    // "%1" in its place, and said.arg(path) puts the real path there. The arg() with several
    // arguments replaces them in one pass, so this "%1" is not taken for a marker on the way.
    const QString file = QStringLiteral("%1");
    // The colon after the name is missing on the third line, so the message has to point into the
    // file and not merely say that the JSON is bad.
    QTest::newRow("bad JSON") << QByteArray("{\n  \"format\": 1,\n  \"name\" \"x\"\n}")
                              << Expected::jsonRefused.arg(file, QStringLiteral("3"),
                                                           QStringLiteral("11"));
    QTest::newRow("unknown key") << plan(R"("colour": "red")")
                                 << Expected::planRefused.arg(file, QStringLiteral("colour"));
    QTest::newRow("wrong type") << plan(R"("temperature": {"min": "cold", "max": 70})")
                                << Expected::planRefused.arg(file,
                                                             QStringLiteral("temperature.min"));
    QTest::newRow("min above max")
        << plan(R"("temperature": {"min": 80, "max": 70})")
        << Expected::planRefused.arg(file, QStringLiteral("temperature.min"));
    // A band of 6 at both ends of a window 10 wide leaves no value that could be fit: even the
    // middle, 5, is only 5 away from both limits.
    QTest::newRow("band wider than the window")
        << plan(R"("temperature": {"min": 0, "max": 10, "band": 6})")
        << Expected::planRefused.arg(file, QStringLiteral("temperature.band"));
    QTest::newRow("unknown mode") << plan(R"("modes": [{"mode": "disco"}])")
                                  << Expected::planRefused.arg(file,
                                                               QStringLiteral("modes[0].mode"));
    QTest::newRow("version not parsed")
        << plan(R"("firmware": {"minimum": "1.0b"})")
        << Expected::planRefused.arg(file, QStringLiteral("firmware.minimum"));
    // plan() takes whole numbers, so the fraction is put in afterwards. An interval of 0 is passed
    // to make the text to be replaced easy to find.
    QTest::newRow("interval not whole days")
        << plan(R"("modes": [{"mode": "off"}])", 0)
               .replace("\"intervalDays\": 0", "\"intervalDays\": 1.5")
        << Expected::planRefused.arg(file, QStringLiteral("intervalDays"));
    // A closing mode sets the luminaire but checks nothing by itself. There is no single field to
    // blame, so the plan as a whole is named, as "/".
    QTest::newRow("nothing checked")
        << plan(R"("final": "off")") << Expected::planRefused.arg(file, QStringLiteral("/"));
    // No JSON: a FIFO in its place, which no one writes to. Refused at once, never waited on.
    QTest::newRow("a FIFO") << QByteArray() << Expected::planNotRead.arg(file);
}

// Refused naming the file, the field and the problem, before the port is even opened.
void tst_Check::invalidPlanSendsNothing()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, said);
    QString path = m_dir.filePath(QStringLiteral("plan.json"));
    // A null array, unlike an empty one, marks the FIFO row. Opening a FIFO for reading normally
    // blocks until a writer comes; a tool that waited so would run into the 30 seconds of runCli()
    // and come back with exit code -1 instead of 2.
    if (json.isNull()) {
        path = m_dir.filePath(QStringLiteral("fifo.json"));
        QVERIFY(QFile::exists(path) || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    SimDevice device;
    const CliResult result = runCli(device, {"--serial", serialHex, "--plan", path, "--confirm",
                                             "yes", "--no-register", "check"});
    QCOMPARE(result.exitCode, 2);
    const QString expected = QStringLiteral("talvera-cli: ") + said.arg(path);
    // The beginning is compared, up to the file and the field; what the tool says of the problem
    // after that is left free.
    QVERIFY2(result.errors.startsWith(expected), qPrintable(result.errors));
    QCOMPARE(result.output, QString());
    // Raw bytes and not frames are looked at, so that even a piece of a request sent to the
    // luminaire would be noticed.
    QVERIFY(device.receivedBytes().isEmpty());
}

void tst_Check::verdicts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("sixteenths");
    QTest::addColumn<bool>("versionReadable");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("termAtRequest");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QStringList>("results");
    // How many times the luminaire is to be put back to address 0: once when the tool could still
    // reach it, and 0 when the port was lost on the way.
    QTest::addColumn<int>("resets");

    // The faults of a row meet the requests in their order, and a default Fault lets one be
    // answered normally. {ok, silent, silent, silent} thus answers the first request, the address
    // assignment, and leaves the next one without an answer three times running.
    const Fault ok;
    const Fault silent = Fault::silence();
    const QList<Fault> none;
    const QString fit = QStringLiteral("fit");
    const QString marginal = QStringLiteral("marginal");
    const QString notFit = QStringLiteral("not-fit");
    const QString notRun = QStringLiteral("not-run");
    const QString yes = QStringLiteral("yes");
    // The window's limits are in it; a value closer to one than the band is marginal.
    const struct
    {
        const char *name;
        // Sixteenths of a degree Celsius: 400 is 25, 1080 is 67.5 and so within 5 of the limit,
        // 1120 is exactly 70, 1121 is 70.0625 and already outside, and -320 is exactly -20.
        int sixteenths;
        QString result;
    } temperatures[] = {
        {"temperature inside", 400, fit},
        {"temperature in the band", 1080, marginal},
        {"temperature on the upper limit", 1120, marginal},
        {"temperature on the lower limit", -320, marginal},
        {"temperature just above", 1121, notFit},
        {"temperature below", -400, notFit},
    };
    for (const auto &t : temperatures) {
        // A marginal reading does not fail the check: it ends as fit with remarks and exits with
        // 0, as a plain fit does. A broken limit gives 6.
        const int exit = t.result == notFit ? 6 : 0;
        const QString verdict = t.result == fit      ? fit
                                : t.result == notFit ? notFit
                                                     : QStringLiteral("fit-with-remarks");
        QTest::newRow(t.name) << temperaturePlan << t.sixteenths << true << yes << none << 0 << exit
                              << verdict << QStringList{t.result} << 1;
    }
    // 25 degrees are 400 sixteenths, so 401 is 25.0625 and must fail. A comparison made in whole
    // degrees would let it pass.
    QTest::newRow("a window of one value, a sixteenth above it")
        << plan(R"("temperature": {"min": 25, "max": 25})") << 401 << true << yes << none << 0 << 6
        << notFit << QStringList{notFit} << 1;
    // The same reading on a limit is marginal in the table above and fit here, because without a
    // band there is no marginal zone next to the limits.
    QTest::newRow("on the limit, no band")
        << plan(R"("temperature": {"min": -20, "max": 25})") << 400 << true << yes << none << 0 << 0
        << fit << QStringList{fit} << 1;
    QTest::newRow("firmware at the minimum")
        << plan(R"("firmware": {"minimum": "1.4"})") << 400 << true << yes << none << 0 << 0 << fit
        << QStringList{fit} << 1;
    QTest::newRow("firmware not allowed")
        << plan(R"("firmware": {"allowed": ["1.05", "2.0"]})") << 400 << true << yes << none << 0
        << 6 << notFit << QStringList{notFit} << 1;
    // Early firmware is nothing to fix under "any", as the troubleshooting table says.
    QTest::newRow("firmware that cannot say") << plan(R"("firmware": "any")") << 400 << false << yes
                                              << none << 0 << 0 << fit << QStringList{fit} << 1;
    // The counterpart of the row above: once the plan names a version, a luminaire that cannot
    // give its own does not meet it and is not fit.
    QTest::newRow("firmware that cannot say, versions named")
        << plan(R"("firmware": {"minimum": "1.0"})") << 400 << false << yes << none << 0 << 6
        << notFit << QStringList{notFit} << 1;
    QTest::newRow("question answered yes") << alarmQuestionPlan << 400 << true << yes << none << 0
                                           << 0 << fit << QStringList{fit, fit} << 1;
    // The plan's one mode gives two results. The operator's answer decides the first and leaves
    // the second fit, yet the one bad step is enough to make the whole check not fit.
    QTest::newRow("question answered no") << alarmQuestionPlan << 400 << true << "no" << none << 0
                                          << 6 << notFit << QStringList{notFit, fit} << 1;
    QTest::newRow("question skipped")
        << alarmQuestionPlan << 400 << true << "skip" << none << 0 << 0
        << QStringLiteral("fit-with-remarks") << QStringList{"not-confirmed", fit} << 1;
    // Never judged: the remaining steps wait for no dead line, and the mode is put back.
    QTest::newRow("a step with no answer")
        << plan(R"("firmware": "any", "modes": [{"mode": "alarm"}])") << 400 << true << yes
        << QList<Fault>{ok, silent, silent, silent} << 0 << 1 << QStringLiteral("not-checked")
        << QStringList{notRun, notRun, notRun} << 1;
    QTest::newRow("a limit broken outranks a step not run")
        << plan(R"("firmware": {"minimum": "2.0"}, "modes": [{"mode": "alarm"}])") << 400 << true
        << yes << QList<Fault>{ok, ok, silent, silent, silent} << 0 << 6 << notFit
        << QStringList{notFit, notRun, notRun} << 1;
    // The switch may or may not have been carried out: where it is cannot be said.
    // The adapter gone while the mode switches: the reset cannot get through either, and that
    // status comes first.
    QTest::newRow("the port lost mid-check")
        << alarmQuestionPlan << 400 << true << yes << QList<Fault>{ok, Fault::hangUp(0, 0)} << 0
        << 5 << QStringLiteral("not-checked") << QStringList{notRun, notRun} << 0;
    // The signal goes out as request 2 arrives, right after the address assignment, so the
    // luminaire already holds the work address. The one reset expected shows that the tool still
    // takes the address back before it leaves with 130.
    QTest::newRow("a signal mid-check")
        << temperaturePlan << 400 << true << yes << none << 2 << 130
        << QStringLiteral("not-checked") << QStringList{notRun} << 1;
}

void tst_Check::verdicts()
{
    QFETCH(QByteArray, json);
    QFETCH(int, sixteenths);
    QFETCH(bool, versionReadable);
    QFETCH(QString, confirm);
    QFETCH(QList<Fault>, faults);
    QFETCH(int, termAtRequest);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    QFETCH(QStringList, results);
    QFETCH(int, resets);

    const QString planPath = m_dir.filePath(QStringLiteral("verdict.json"));
    QFile file(planPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    // QFile buffers what is written, and the object lives on to the end of the test; closing it
    // here puts the whole plan on disk before the tool reads it.
    file.close();
    // A register for each row, named after it, as in verdict-question-skipped.sqlite, so that the
    // last check read back below is the one this row made.
    const QString registerPath = m_dir.filePath(QStringLiteral("verdict-%1.sqlite")
                                                    .arg(QTest::currentDataTag())
                                                    .replace(QLatin1Char(' '), QLatin1Char('-')));

    SimDevice device;
    device.modifyLuminaire([&](Luminaire &l) {
        l.setTemperature(qint16(sixteenths));
        if (!versionReadable)
            l.setFirmwareVersion(std::nullopt);
    });
    device.enqueue(faults);
    const CliResult result = runCli(device,
                                    {"--serial", serialHex, "--plan", planPath, "--confirm",
                                     confirm, "--register", registerPath, "--json", "check"},
                                    termAtRequest);
    QCOMPARE(result.exitCode, exitCode);
    // Tested before last(), which must not be called on an empty list; the tool's error output
    // then tells why nothing was printed.
    QVERIFY2(!result.objects.isEmpty(), qPrintable(result.errors));
    const QJsonObject check = result.objects.last();
    QCOMPARE(check.value(QLatin1String("command")).toString(), QStringLiteral("check"));
    QCOMPARE(check.value(QLatin1String("verdict")).toString(), verdict);
    QCOMPARE(stepResults(check), results);
    // The verdict is the log's last line, with the next due date only for a pass.
    const QJsonArray entries = check.value(QLatin1String("entries")).toArray();
    const QString last = entries.last()[QLatin1String("text")].toString();
    const QString verdictLine = verdict == QLatin1String("fit")       ? Expected::verdictFit
                                : verdict == QLatin1String("not-fit") ? Expected::verdictNotFit
                                : verdict == QLatin1String("not-checked")
                                    ? Expected::verdictNotChecked
                                    : Expected::verdictRemarks;
    // The beginning is compared, because on a pass the line goes on with the next due date.
    QVERIFY2(last.startsWith(verdictLine), qPrintable(last));
    // Exit code 0 covers both fit and fit with remarks, and both set a next due date. Not fit, not
    // checked, a lost port and a signal do not.
    const bool passed = exitCode == 0;
    QCOMPARE(last.contains(Expected::nextDue), passed);
    QCOMPARE(check.value(QLatin1String("nextDue")).isString(), passed);
    // Every step object came before the check's, each as it was judged.
    QCOMPARE(result.objects.size() - 1, stepResults(check).count(QLatin1String("not-run")) == 0
                                            ? results.size()
                                            : result.objects.size() - 1);
    // The work address is given once for the whole plan, however many steps it has.
    QCOMPARE(assignments(device), std::make_pair(1, resets));

    // The register is opened after the tool has ended. The check stored in full and the summary
    // kept with the luminaire must both agree with the verdict the tool printed.
    LuminaireRegister kept;
    QVERIFY(kept.open(registerPath));
    const auto recorded = kept.lastCheck(serialBytes);
    QVERIFY(recorded);
    QCOMPARE(verdictName(recorded->verdict()), verdict);
    QCOMPARE(recorded->steps.size(), results.size());
    const auto luminaire = kept.luminaire(serialBytes);
    QVERIFY(luminaire && luminaire->lastVerdict);
    QCOMPARE(verdictName(*luminaire->lastVerdict), verdict);
    QCOMPARE(luminaire->nextDue.isValid(), passed);
}

void tst_Check::asFoundRestoresTheMode_data()
{
    QTest::addColumn<int>("startMode");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("endMode");
    QTest::addColumn<QString>("finalResult");

    const Fault ok;
    // The plan ends its steps in standby, 30. A start at 30 would therefore end there even if
    // nothing were put back; it is the starts at 0 and 100 that show the restoring.
    QTest::newRow("off") << 0 << QList<Fault>{} << 0 << QStringLiteral("fit");
    QTest::newRow("standby") << 30 << QList<Fault>{} << 30 << QStringLiteral("fit");
    QTest::newRow("alarm") << 100 << QList<Fault>{} << 100 << QStringLiteral("fit");
    // The first switch's answer lost: its repeat cannot tell the mode before, and with no mode
    // chosen the luminaire stays where the check left it, unchecked.
    QTest::newRow("unknown") << 0 << QList<Fault>{ok, Fault::dropReply()} << 30
                             << QStringLiteral("not-run");
}

void tst_Check::asFoundRestoresTheMode()
{
    QFETCH(int, startMode);
    QFETCH(QList<Fault>, faults);
    QFETCH(int, endMode);
    QFETCH(QString, finalResult);
    const QString planPath = m_dir.filePath(QStringLiteral("modes.json"));
    QFile file(planPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(plan(R"("modes": [{"mode": "alarm"}, {"mode": "standby"}], "final": "as-found")"));
    file.close();
    SimDevice device;
    device.modifyLuminaire([startMode](Luminaire &l) { l.setLightMode(quint8(startMode)); });
    device.enqueue(faults);
    const CliResult result = runCli(
        device, {"--serial", serialHex, "--plan", planPath, "--no-register", "--json", "check"});
    // A closing mode that could not be restored leaves a step not run, and the tool then exits
    // with 1 although no limit was broken.
    QCOMPARE(result.exitCode, finalResult == QLatin1String("fit") ? 0 : 1);
    // Taken from the simulated luminaire itself, so the test does not rest on what the tool
    // reports of the mode.
    QCOMPARE(int(device.luminaire().lightMode()), endMode);
    QCOMPARE(stepResults(result.objects.last()).last(), finalResult);
    // The address is taken back in the row with the unknown mode too: giving up on the mode must
    // not leave the luminaire assigned.
    QCOMPARE(assignments(device), std::make_pair(1, 1));
}

// Read back as a customer's PDF reader shows it; a second one for the same luminaire and day is
// written beside the first, never over it.
void tst_Check::certificates()
{
    const QString folder = m_dir.filePath(QStringLiteral("certificates"));
    const QString planPath = m_dir.filePath(QStringLiteral("certificate.json"));
    QFile file(planPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(plan(R"("modes": [{"mode": "alarm"}])"));
    file.close();
    SimDevice device;
    // Under the usual umask a certificate is for everyone to read, as the window's are.
    const mode_t umaskBefore = ::umask(022);
    // A guard and not a plain call at the end, since a failing QCOMPARE returns from the test at
    // once and the changed umask of the process would carry over to later tests.
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    for (int run = 1; run <= 2; ++run) {
        // No --serial is given here, so the serial number found in the file name and in the text
        // has to come from the luminaire.
        const CliResult result =
            runCli(device, {"--plan", planPath, "--place", "Корпус 2", "--technician",
                            "Анна Петрова", "--certificate", folder, "--register",
                            m_dir.filePath(QStringLiteral("certificates.sqlite")), "check"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.errors.contains(folder), qPrintable(result.errors));
    }
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(files.size(), 2);
    QVERIFY(files.at(0).contains(serialHex));
    // Qt's permission flags are hexadecimal and list the file's owner (0x7000) apart from the
    // current user (0x0700). The mask drops the owner's digit, and 0x0644 then means read and
    // write for the user and read for the group and others.
    for (const QString &name : files)
        QCOMPARE(QFile::permissions(QDir(folder).filePath(name)) & 0x0777,
                 QFileDevice::Permissions(0x0644));
    const QString text = pdfText(QDir(folder).filePath(files.at(0)), PdfLayout::Flowing);
    for (const QString &expected :
         {Expected::certificateTitle, shownSerial, QStringLiteral("Корпус 2"),
          QStringLiteral("Анна Петрова"), QStringLiteral("Режим «Тревога (100%)»"),
          QStringLiteral("годен"),
          QStringLiteral("Следующая проверка — до ") +
              QDate::currentDate().addDays(365).toString(QStringLiteral("dd.MM.yyyy"))}) {
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
    }
}

// A plan's name, however long the entry check lets it be, neither widens the window nor pushes
// the status bar's own message out of sight: it ends in "…" with the whole of it in the tooltip.
// At the window's own size and at the whole screen it opens on (800×600, or 533×400 at 1.5×).
void tst_Check::longPlanNameKeepsTheStatusReadable_data()
{
    QTest::addColumn<bool>("wholeScreen");
    QTest::newRow("default size") << false;
    QTest::newRow("whole screen") << true;
}

void tst_Check::longPlanNameKeepsTheStatusReadable()
{
    QFETCH(bool, wholeScreen);
    // A wide Cyrillic letter a hundred times over, 200 bytes in the UTF-8 plan file.
    const QString longName(100, QChar(0x416));
    const QString path = m_dir.filePath(QStringLiteral("long-name.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Works on a copy, as replace() changes the array in place. It relies on the exact spacing
    // plan() writes; if that text were not found the name would stay short, and the look at the
    // label below would fail.
    file.write(QByteArray(temperaturePlan)
                   .replace(R"("name": "План")", R"("name": ")" + longName.toUtf8() + '"'));
    file.close();

    WindowHarness h;
    const QSize screen = h.window.screen()->availableGeometry().size();
    if (wholeScreen)
        h.window.resize(screen);
    // Taken before the plan is loaded, as the width that the long name must not push the window
    // beyond.
    const int defaultWidth = h.window.width();
    h.window.checkActions()->usePlan(path);
    const auto *label = h.window.findChild<QLabel *>(QStringLiteral("label_plan"));
    QVERIFY(label && label->text().contains(longName));
    // The minimum size hint is what the layout would insist on, so a name that demanded room shows
    // up here even while the window still has its old size.
    QVERIFY2(h.window.minimumSizeHint().width() <= defaultWidth,
             qPrintable(QString::number(h.window.minimumSizeHint().width())));
    QVERIFY2(h.window.minimumSizeHint().width() <= screen.width() &&
                 h.window.minimumSizeHint().height() <= screen.height(),
             qPrintable(QStringLiteral("%1×%2 on %3×%4")
                            .arg(h.window.minimumSizeHint().width())
                            .arg(h.window.minimumSizeHint().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    // Layout changes are applied when events are processed; without this the buttons would be
    // measured at their old places.
    QCoreApplication::processEvents();
    // Every operation button whole inside the window, its text not cut.
    for (const char *name : Widget::controls) {
        // The position is mapped into the window's coordinates, as a button's own are relative to
        // its parent. A name in the list that belongs to no push button is passed over.
        const auto *button = h.window.findChild<QPushButton *>(QLatin1String(name));
        if (!button)
            continue;
        const QRect inWindow(button->mapTo(&h.window, QPoint(0, 0)), button->size());
        QVERIFY2(button->isVisible() && h.window.rect().contains(inWindow) &&
                     button->width() >= button->minimumSizeHint().width(),
                 name);
    }

    const QString message = QStringLiteral("Место сохранено");
    h.window.statusBar()->showMessage(message);
    QCoreApplication::processEvents();
    // Finds the leftmost visible widget in the bar, starting from the full width in case there is
    // none. The bar paints its message from the left, so the text has to be narrower than that
    // edge for the message to be read.
    int permanentFrom = h.window.statusBar()->width();
    for (const QWidget *widget :
         h.window.statusBar()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (widget->isVisible() && widget->width() > 0)
            permanentFrom = qMin(permanentFrom, widget->x());
    }
    QVERIFY2(permanentFrom > h.window.statusBar()->fontMetrics().horizontalAdvance(message),
             qPrintable(QString::number(permanentFrom)));
}

// One long session in a single window: a check answered no, a second answered yes, its certificate
// saved, and then a certificate that fails while another operation runs. The parts build on one
// another, with the register, the remembered name and the count of assignments carried along, so
// their order matters.
void tst_Check::throughTheWindow()
{
    const QString registerPath = m_dir.filePath(QStringLiteral("window.sqlite"));
    WindowHarness h;
    h.window.useRegister(registerPath);
    CheckActions *actions = h.window.checkActions();
    QFile file(m_dir.filePath(QStringLiteral("question.json")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(alarmQuestionPlan);
    file.close();
    actions->usePlan(file.fileName());
    // A name left in the settings would be used without asking, and the dialog expected below
    // would not come up.
    QSettings().remove(QStringLiteral("check/technician"));
    // What the window said of a plan an earlier test left behind.
    h.newLines();

    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    // No name yet: the first check asks for it, and a name the entry check refuses is asked for
    // again with the reason. Then the luminaire is read first, nothing being in the field; N
    // answers no.
    const QString turnedAround =
        QStringLiteral("Анна ") + QChar(0x202E) + QStringLiteral("Петрова");
    // The first name holds U+202E, the right-to-left override, which makes the text after it
    // display backwards. Both helpers are set up before F9, because the key press returns after
    // the check is over.
    const auto asked = answerTechnician(&h.window, {turnedAround, QStringLiteral("Анна Петрова")});
    answerWith(Qt::Key_N);
    QTest::keyClick(&h.window, Qt::Key_F9);
    QCOMPARE(asked->size(), 2);
    // The second dialog has to open with the reason the first name was turned down.
    QVERIFY2(asked->at(1).startsWith(QStringLiteral("Имя техника")), qPrintable(asked->at(1)));
    QCOMPARE(actions->technician(), QStringLiteral("Анна Петрова"));
    Lines lines = h.newLines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), line(Kind::Title, Expected::checkTitle));
    QCOMPARE(lines.at(1), serialNumberShown);
    QVERIFY2(lines.last().text.startsWith(Expected::verdictNotFit), qPrintable(lines.last().text));
    QCOMPARE(lines.last().kind, Kind::Error);
    QCOMPARE(h.field(), shownSerial);
    QVERIFY(h.controlsEnabled());

    // Enter answers yes.
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    answerWith(Qt::Key_Return);
    QTest::keyClick(&h.window, Qt::Key_F9);
    lines = h.newLines();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().text.startsWith(Expected::verdictFit), qPrintable(lines.last().text));
    // The luminaire on the line is read again, every time.
    QCOMPARE(lines.count(serialNumberShown), 1);
    // One work address and one reset for each of the two checks, reading the serial number
    // included.
    QCOMPARE(assignments(h.device), std::make_pair(2, 2));
    // Asked once: the name is remembered.
    QCOMPARE(asked->size(), 2);

    const QString pdf = m_dir.filePath(QStringLiteral("window.pdf"));
    // The second argument of the signal is the error text, empty on success. The spy exists before
    // the save begins, so the signal cannot slip past it.
    QSignalSpy saved(actions->saver(), &CertificateSaver::saved);
    QVERIFY(actions->saveCertificate(pdf));
    QVERIFY(saved.wait(30000));
    QCOMPARE(saved.first().at(1).toString(), QString());
    const QString text = pdfText(pdf, PdfLayout::Flowing);
    QVERIFY2(text.contains(shownSerial) && text.contains(QStringLiteral("Анна Петрова")) &&
                 text.contains(QStringLiteral("Итог: годен")),
             qPrintable(text));
    LuminaireRegister kept;
    QVERIFY(kept.open(registerPath));
    QCOMPARE(kept.lastCheck(serialBytes)->technician, QStringLiteral("Анна Петрова"));

    // A certificate that cannot be written, found while the next operation is on the line: told in
    // a box, and in the log after that operation's own lines, never between them.
    const QString unwritable = pdf + QStringLiteral("/certificate.pdf");
    QSignalSpy failed(actions->saver(), &CertificateSaver::saved);
    auto *runner = h.window.findChild<OperationRunner *>();
    // Saving from the runner's started signal makes the save begin while the version operation is
    // under way. The connection is used up by the first signal, so a later operation would not
    // save again.
    connect(
        runner, &OperationRunner::started, actions,
        [&] { QVERIFY(actions->saveCertificate(unwritable)); }, Qt::SingleShotConnection);
    h.click(Widget::version);
    // The result may have come in while click() was running the operation, and wait() sees just
    // the signals that arrive after it is called, so the spy is looked at first.
    QVERIFY(!failed.isEmpty() || failed.wait(30000));
    QVERIFY(!failed.first().at(1).toString().isEmpty());
    lines = h.newLines();
    QCOMPARE(lines.first(), versionTitle);
    // One warning in the whole batch, and it is the last line: the failure was held back until the
    // operation had written its own lines.
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const auto &logged) { return logged.kind == Kind::Warning; }),
             1);
    QCOMPARE(lines.last().kind, Kind::Warning);
    QVERIFY2(lines.last().text.contains(unwritable), qPrintable(lines.last().text));
    const auto *notice = h.window.findChild<QMessageBox *>(QStringLiteral("notice"));
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->text(), lines.last().text);
}

// Due on its date, overdue the day after, marked in the last tenth of its interval; a failed
// check makes it wait at once. The clock is the test's.
void tst_Check::dueAndOverdue()
{
    const QString path = m_dir.filePath(QStringLiteral("due.sqlite"));
    const QDate today(2025, 6, 1);
    const QDateTime noon(today, QTime(12, 0));
    // The number is kept in the last byte as two decimal digits: serial(5) ends in 15, and reading
    // those digits back and taking away 10 gives 5 again.
    const auto serial = [](int n) {
        return QByteArray::fromHex("01234567000000" + QByteArray::number(10 + n));
    };
    {
        LuminaireRegister r;
        QVERIFY(r.open(path));
        QVERIFY(r.record(checkOn(serial(1), noon.addDays(-100), Verdict::Fit, 100))); // due today
        QVERIFY(r.record(checkOn(serial(2), noon.addDays(-101), Verdict::Fit, 100))); // overdue
        QVERIFY(r.record(checkOn(serial(3), noon.addDays(-95), Verdict::Fit, 100)));  // in 5 days
        QVERIFY(r.record(checkOn(serial(4), noon.addDays(-10), Verdict::Fit, 100)));  // in 90
        // The pass 300 days ago with an interval of 365 is due in 65 days; the failure recorded
        // for the same luminaire the day before today comes on top of it.
        QVERIFY(r.record(checkOn(serial(5), noon.addDays(-300), Verdict::Fit, 365)));
        QVERIFY(r.record(checkOn(serial(5), noon.addDays(-1), Verdict::NotFit, 365)));
    }
    LuminaireRegister r;
    QVERIFY(r.open(path));
    const auto due = [&r, today](int days) {
        QList<int> found;
        r.forEachDue(today, days, [&found](const LuminaireRecord &l) {
            found.append(int(l.serialNumber.toHex().right(2).toInt()) - 10);
        });
        return found;
    };
    // Sorted by due date: 2 was due yesterday, 1 is due today, and 5 is listed for its failed
    // check though its date is 65 days off.
    QCOMPARE(due(0), (QList<int>{2, 1, 5}));
    QCOMPARE(due(5), (QList<int>{2, 1, 3, 5}));
    // 4, due in 90 days, comes after 5, whose kept date is 65 days away.
    QCOMPARE(due(90), (QList<int>{2, 1, 3, 5, 4}));
    // A failed check leaves the due date of the last pass.
    QCOMPARE(r.luminaire(serial(5))->nextDue, today.addDays(65));

    LuminaireTableModel model(&r, &r);
    model.setToday(today);
    model.setDueWithin(5);
    QCOMPARE(model.rowCount(), 4);
    using Due = LuminaireTableModel::Due;
    QHash<int, Due> marks;
    for (int row = 0; row < model.rowCount(); ++row)
        marks.insert(int(model.serialNumber(row).toHex().right(2).toInt()) - 10,
                     Due(model.index(row, LuminaireTableModel::NextDue)
                             .data(LuminaireTableModel::DueRole)
                             .toInt()));
    // A tenth of 100 days is 10, so 1, due today, and 3, due in 5 days, are marked as soon. 5
    // counts as overdue because it failed, not because of its date.
    QCOMPARE(marks.value(1), Due::Soon);
    QCOMPARE(marks.value(2), Due::Overdue);
    QCOMPARE(marks.value(3), Due::Soon);
    QCOMPARE(marks.value(5), Due::Overdue);
    model.setDueWithin(std::nullopt);
    QCOMPARE(model.rowCount(), 5);

    // The exports carry the last verdict and the due date the window shows.
    QBuffer csv;
    QVERIFY(csv.open(QIODevice::WriteOnly));
    QVERIFY(r.exportLuminairesCsv(&csv));
    const QStringList rows = QString::fromUtf8(csv.data()).split(QStringLiteral("\r\n"));
    QVERIFY2(rows.first().endsWith(Expected::dueColumns), qPrintable(rows.first()));
    // The shown form of serial(5). With no such row value(0) gives an empty string, and the test
    // fails with a message instead of reading past the list.
    const QString failed = rows.filter(QStringLiteral("0123 4567 0000 0015")).value(0);
    QVERIFY2(failed.endsWith(QStringLiteral(";не годен;") +
                             today.addDays(65).toString(QStringLiteral("dd.MM.yyyy"))),
             qPrintable(failed));
    QList<HandoverReport::Row> reported;
    for (const LuminaireRecord &l : r.luminaires()) {
        HandoverReport::Row row;
        row.luminaire = l;
        reported.append(row);
    }
    HandoverReport report(reported, HandoverReport::Heading());
    const QString reportPath = m_dir.filePath(QStringLiteral("передача.pdf"));
    QVERIFY2(report.writePdf(reportPath), qPrintable(report.errorString()));
    const QString reportText = pdfText(reportPath, PdfLayout::Flowing);
    QVERIFY2(reportText.contains(QStringLiteral("не годен")), qPrintable(reportText));
    // The customer is told what to do with it, not the date of a pass that no longer holds.
    QVERIFY(!reportText.contains(today.addDays(65).toString(QStringLiteral("dd.MM.yyyy"))));

    // talvera-cli lists them by the day it runs: records made relative to the real one.
    const QString cliPath = m_dir.filePath(QStringLiteral("due-cli.sqlite"));
    const QDateTime now = QDateTime::currentDateTime();
    {
        LuminaireRegister cli;
        QVERIFY(cli.open(cliPath));
        // Due 5 days ago, in 15 days and in 265 days. Within the 30 days asked for that leaves the
        // first two, the first of them overdue.
        QVERIFY(cli.record(checkOn(serial(1), now.addDays(-370), Verdict::Fit, 365)));
        QVERIFY(cli.record(checkOn(serial(2), now.addDays(-350), Verdict::Fit, 365)));
        QVERIFY(cli.record(checkOn(serial(3), now.addDays(-100), Verdict::Fit, 365)));
    }
    // No port is given: the list comes from the register file, and no luminaire takes part.
    ProgramRun list(QStringLiteral(TALVERA_CLI), {"--register", cliPath, "--due", "30", "--json"},
                    cliEnvironment());
    QVERIFY(list.process().waitForFinished(30000));
    QCOMPARE(list.process().exitCode(), 0);
    const QStringList objects = list.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(objects.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(objects.first().toUtf8()).object();
    QCOMPARE(first.value(QLatin1String("serialNumber")).toString(),
             QString::fromLatin1(serial(1).toHex().toUpper()));
    QCOMPARE(first.value(QLatin1String("overdue")).toBool(), true);
    QCOMPARE(QJsonDocument::fromJson(objects.last().toUtf8())
                 .object()
                 .value(QLatin1String("overdue"))
                 .toBool(),
             false);

    // As the technician reads it: columns titled, no place shown as a blank, and overdue only
    // where the date has gone by; a luminaire found not fit is listed for its verdict.
    {
        LuminaireRegister cli;
        QVERIFY(cli.open(cliPath));
        // The pass alone would be due in 265 days and stay off the list; the failure a day ago
        // brings the luminaire onto it.
        QVERIFY(cli.record(checkOn(serial(4), now.addDays(-100), Verdict::Fit, 365)));
        QVERIFY(cli.record(checkOn(serial(4), now.addDays(-1), Verdict::NotFit, 365)));
    }
    ProgramRun plain(QStringLiteral(TALVERA_CLI), {"--register", cliPath, "--due", "30"},
                     cliEnvironment());
    QVERIFY(plain.process().waitForFinished(30000));
    QCOMPARE(plain.process().exitCode(), 0);
    const QStringList lines = plain.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and luminaires 1, 2 and 4, by due date, so the failed one is last, at index 3.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(), Expected::dueHeader);
    for (const QString &line : lines) {
        QVERIFY2(!line.startsWith(QLatin1Char('\t')), qPrintable(line));
        const QString serialShown = SerialNumber::shown(serial(1));
        // Compares two yes-or-no answers, so it fails both when the overdue luminaire lacks the
        // mark and when another line, or the header, carries it.
        QCOMPARE(line.endsWith(QStringLiteral(" (просрочена)")), line.contains(serialShown));
    }
    QVERIFY2(lines.at(3).contains(SerialNumber::shown(serial(4))) &&
                 lines.at(3).contains(QStringLiteral("\tне годен\t")),
             qPrintable(lines.join(QLatin1Char('\n'))));
}

// A register written before checks existed takes them, its operations kept.
void tst_Check::olderRegisterUpgraded()
{
    const QString path = m_dir.filePath(QStringLiteral("older.sqlite"));
    {
        LuminaireRegister r;
        QVERIFY(r.open(path));
        // Starts from a ready-made check and turns it into a plain operation by changing its kind
        // and removing the check, as the older register has nowhere to keep one.
        OperationRecord earlier =
            checkOn(serialBytes, QDateTime::currentDateTime(), Verdict::Fit, 1);
        earlier.kind = OperationKind::Alarm;
        earlier.check.reset();
        QVERIFY(r.record(earlier));
        QSqlQuery query(r.database());
        // Takes a current register back to schema 3 by hand. The order counts: SQLite refuses to
        // drop a column that an index still uses, so the indexes go first, and the version number
        // is set last.
        for (const char *sql :
             {"DROP TABLE checks", "DROP INDEX luminaires_by_last_checked_at",
              "DROP INDEX luminaires_by_last_verdict", "DROP INDEX luminaires_by_next_due",
              "ALTER TABLE luminaires DROP COLUMN last_checked_at",
              "ALTER TABLE luminaires DROP COLUMN last_verdict",
              "ALTER TABLE luminaires DROP COLUMN next_due",
              "ALTER TABLE luminaires DROP COLUMN check_interval_days",
              "ALTER TABLE sending DROP COLUMN checks_through", "PRAGMA user_version = 3"})
            QVERIFY2(query.exec(QLatin1String(sql)), sql);
    }
    LuminaireRegister r;
    // Opening finds version 3 and has to bring back what was dropped; the new check can be
    // recorded below because the table and columns for it exist again.
    QVERIFY2(r.open(path), qPrintable(r.problem()));
    QCOMPARE(r.history(serialBytes).size(), 1);
    QVERIFY(r.record(checkOn(serialBytes, QDateTime::currentDateTime(), Verdict::Fit, 30)));
    QCOMPARE(r.history(serialBytes).size(), 2);
    QCOMPARE(r.luminaire(serialBytes)->nextDue, QDate::currentDate().addDays(30));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included here.
QTEST_MAIN(tst_Check)
#include "tst_check.moc"
