/*
 * Puts a simulated luminaire behind the question dialog, the main window and the talvera-cli
 * program, and checks what each does with the technician's answer, the serial number, the firmware
 * rule and a lost reply. Each test takes its rows from the matching _data slot, prepares a plan or
 * a register in a shared temporary folder, sets the simulator up before the check starts, and runs
 * the check to its end. Results are then read from outside the code that made them: the log lines,
 * the JSON output, the exit code, the register reopened from disk and the simulator's own state.
 */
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

// Lets one machine show the dialog with the button order of any platform: a single style hint is
// replaced, and everything else comes from the base style.
class ButtonLayoutStyle : public QProxyStyle
{
public:
    explicit ButtonLayoutStyle(int layout)
        : m_layout(layout)
    {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        // QDialogButtonBox asks its style for this hint when it lays its buttons out, so the
        // answer decides their order whatever desktop the test runs on.
        if (hint == SH_DialogButtonLayout)
            return m_layout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    int m_layout;
};

} // namespace

// These let the types travel through the QVariant columns that addColumn and QFETCH use. They
// stand outside the unnamed namespace because the macro specialises a template of Qt's at global
// scope.
Q_DECLARE_METATYPE(CheckEnding)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

// What the technician answers, what the check is of, and what firmware it was told: the choices
// a check makes, and the ones it leaves to the technician.
class tst_CheckChoices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void enterIsYes_data();
    void enterIsYes();
    void luminaireOnTheLine_data();
    void luminaireOnTheLine();
    void firmware_data();
    void firmware();
    void unknownFoundMode_data();
    void unknownFoundMode();

private:
    // Holds the registers, the plans and the programs' data folder, and is deleted with the test
    // object.
    QTemporaryDir m_dir;
    // Goes up once per row and is shared by the two tests that keep a register, so no row opens
    // another's file: in a full run the first takes line1 to line4 and the second found5 to
    // found8.
    int m_run = 0;
};

void tst_CheckChoices::initTestCase()
{
    useTestSettings();
    // Set before the first test, so that programs started later inherit it and keep their data
    // under the temporary folder.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
}

// Three rows for each of four layouts and three letter keys make 15. Both Enter keys are covered:
// Key_Return with the focus left alone, Key_Enter with it moved to the other button.
void tst_CheckChoices::enterIsYes_data()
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
        // Esc closes the question without choosing, which must differ from both No and Skip.
        QTest::addRow("%s, Esc", l.name)
            << int(l.layout) << QString() << int(Qt::Key_Escape) << Answer::Unanswered;
    }
    // The letters are tried under one layout only; an empty focus column leaves the focus where
    // the dialog put it.
    QTest::newRow("Y") << int(QDialogButtonBox::GnomeLayout) << QString() << int(Qt::Key_Y)
                       << Answer::Yes;
    QTest::newRow("N") << int(QDialogButtonBox::GnomeLayout) << QString() << int(Qt::Key_N)
                       << Answer::No;
    QTest::newRow("S") << int(QDialogButtonBox::GnomeLayout) << QString() << int(Qt::Key_S)
                       << Answer::Skip;
}

void tst_CheckChoices::enterIsYes()
{
    QFETCH(int, layout);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Answer, answer);
    // Declared before the dialog so that it is destroyed after it: setStyle takes no ownership,
    // and the button box uses the style for as long as it lives.
    ButtonLayoutStyle style(layout);
    CheckQuestionDialog dialog(Expected::alarmQuestion);
    dialog.findChild<QDialogButtonBox *>()->setStyle(&style);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (!focus.isEmpty())
        dialog.findChild<QPushButton *>(focus)->setFocus();
    // exec() blocks until the dialog closes, so the key press is queued first and delivered by the
    // dialog's own event loop. The leading :: is needed because the local variable key hides the
    // function of that name.
    QTimer::singleShot(0, &dialog, [&dialog, key] { ::key(&dialog, Qt::Key(key)); });
    dialog.exec();
    // A dialog closed without an answer may hold an empty optional; value_or makes that equal to
    // Unanswered, as the Esc rows expect.
    QCOMPARE(dialog.answer().value_or(Answer::Unanswered), answer);
}

// The check is of the luminaire on the line, whatever the field still says; an operation nobody
// answered is no luminaire's last result.
void tst_CheckChoices::luminaireOnTheLine_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("the previous luminaire's number") << QStringLiteral("FEDC BA98 7654 3210");
    QTest::newRow("the same luminaire's") << QStringLiteral("0123 4567 89AB CDEF");
    QTest::newRow("nothing yet") << QString();
    QTest::newRow("a typo") << QStringLiteral("0123 45");
}

// Works in two halves on one register: the window checks the luminaire that is connected, then the
// shell tool asks for the previous one, which does not reply. The second half compares the
// previous luminaire's entry before and after.
void tst_CheckChoices::luminaireOnTheLine()
{
    QFETCH(QString, field);
    const QString registerPath = m_dir.filePath(QStringLiteral("line%1.sqlite").arg(++m_run));
    // The same number as in the first row's field, so the register already knows the luminaire
    // that the stale field names.
    const QByteArray previous = QByteArray::fromHex("FEDCBA9876543210");
    seedRegister(registerPath, previous);
    // A failed check inside the helper returns only from the helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    WindowHarness h;
    h.window.useRegister(registerPath);
    h.setField(field);
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    // The answers are lined up before F9 because the key click returns only when the check is
    // over: the log is read straight after it and must already end with the verdict.
    onQuestions({[](QWidget *d) { key(d, Qt::Key_Y); }, [](QWidget *d) { key(d, Qt::Key_Y); }});
    QTest::keyClick(&h.window, Qt::Key_F9);
    const QList<LogLine> lines = h.newLines();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().text.startsWith(Expected::verdictFit), qPrintable(lines.last().text));
    QCOMPARE(h.field(), QStringLiteral("0123 4567 89AB CDEF"));
    int told = 0;
    for (const LogLine &line : lines)
        told += line.text.startsWith(Expected::otherLuminaire);
    // The operator is told of a different luminaire exactly once, and only when the field held
    // another complete number. The empty field, the typo and the matching number give 0.
    QCOMPARE(told, field == QLatin1String("FEDC BA98 7654 3210") ? 1 : 0);

    // The previous luminaire, gone from the line, asked for by the shell tool all the same.
    LuminaireRegister kept;
    QVERIFY(kept.open(registerPath));
    QVERIFY(kept.lastCheck(serialBytes));
    // Taken after the window's check and before the shell tool runs, so any later difference is
    // the shell tool's doing.
    const auto before = kept.luminaire(previous);
    QVERIFY(before && before->lastOutcome);
    kept.close();
    // Two commands, check and alarm, go to a serial number that nobody on the line answers to.
    // With --keep-going the second is tried although the first failed, which is why two new
    // records are expected below.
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
    // Two attempts on top of the one seeded record make 3. The newest come first, so indexes 0 and
    // 1 are the unanswered ones.
    QCOMPARE(history.size(), 3);
    QVERIFY(!history.at(0).answered && !history.at(1).answered);
    const auto after = kept.luminaire(previous);
    QCOMPARE(after->lastOutcome, before->lastOutcome);
    QCOMPARE(after->lastOperation, before->lastOperation);
    QCOMPARE(after->lastVerdict, before->lastVerdict);
    QCOMPARE(after->nextDue, seededDue);
    // The connected luminaire keeps the verdict from the window's check; the failed attempts are
    // not booked to it.
    QCOMPARE(kept.luminaire(serialBytes)->lastVerdict, std::optional<Verdict>(Verdict::Fit));
}

// Crosses three rules with six version replies, 18 rows in all. A rule is a JSON value put into
// the plan as it stands, so the quotes in the first one belong to it.
void tst_CheckChoices::firmware_data()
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
    // A missing version counts as readable here, since nothing arrived that could not be read.
    // That is why early is tested before readable in the strict rule, and why the minimum rule
    // needs both: "1.04" passes a minimum of 1.0, while "1." and no version at all fail it.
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

void tst_CheckChoices::firmware()
{
    QFETCH(QByteArray, rule);
    QFETCH(std::optional<QByteArray>, version);
    QFETCH(QString, result);
    QFETCH(bool, unreadable);
    // One path serves every row; Truncate drops the previous row's plan.
    const QString planPath = m_dir.filePath(QStringLiteral("firmware.json"));
    QFile file(planPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The plan lists no modes, so the check has no question to wait on and the firmware step is
    // the first in its report.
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
    // The output is one JSON object per line, and the last one describes the whole check.
    const QStringList objects = cli.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!objects.isEmpty());
    const QJsonObject check = QJsonDocument::fromJson(objects.last().toUtf8()).object();
    const QJsonObject step = check.value(QLatin1String("steps")).toArray().first().toObject();
    QCOMPARE(step.value(QLatin1String("result")).toString(), result);
    QCOMPARE(step.value(QLatin1String("unreadable")).toBool(), unreadable && version.has_value());
    // Only not-fit changes the exit code, to 6; a marginal result still exits with 0.
    QCOMPARE(cli.process().exitCode(), result == QLatin1String("not-fit") ? 6 : 0);
}

// The first switch's answer lost: the mode it was found in cannot be known. The window asks, the
// shell tool takes --final-mode; without a choice the luminaire stays where it is, unchecked, and
// the record says where that is.
void tst_CheckChoices::unknownFoundMode_data()
{
    // The choice column is read by caller: a value for --final-mode in the shell tool's rows, a
    // button's object name in the window's.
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

void tst_CheckChoices::unknownFoundMode()
{
    QFETCH(Caller, caller);
    QFETCH(QString, choice);
    QFETCH(int, endMode);
    QFETCH(Verdict, verdict);
    const QString planPath = m_dir.filePath(QStringLiteral("modes.json"));
    QFile file(planPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // "as-found" makes the check depend on knowing the first mode, which the lost reply takes
    // away. The modes carry no question text of their own.
    file.write(R"({"format": 1, "name": "План", "version": "1.0", "intervalDays": 365, )"
               R"("modes": [{"mode": "alarm"}, {"mode": "standby"}], "final": "as-found"})");
    file.close();
    const QString registerPath = m_dir.filePath(QStringLiteral("found%1.sqlite").arg(++m_run));
    // Exactly one of the two is created. The window harness brings its own simulator, so the
    // reference below hides which of them is in use from the rest of the test.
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
        // Put in front so that the option comes before the check command; "off" becomes
        // --final-mode=off.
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
        // The question opens at a moment the test cannot foresee, while the F9 click is still
        // blocking, so a timer looks for it every 20 ms from inside the running event loops.
        auto *timer = new QTimer(&h.window);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, [timer, choice] {
            QWidget *box = QApplication::activeModalWidget();
            // Other modal windows are passed over; only the one asking for the final mode is
            // answered.
            if (!box || box->objectName() != QLatin1String("finalMode"))
                return;
            // Stopped before the click, so that no later tick can press a button again.
            timer->stop();
            box->findChild<QPushButton *>(choice)->click();
        });
        timer->start();
        QTest::keyClick(&h.window, Qt::Key_F9);
        h.window.checkActions()->usePlan(QString());
    }
    // Asked of the simulator itself, not of the program's report: the luminaire must really be in
    // the expected mode and back at address 0.
    QCOMPARE(int(device.luminaire().lightMode()), endMode);
    QCOMPARE(int(device.luminaire().address()), 0);
    LuminaireRegister kept;
    QVERIFY(kept.open(registerPath));
    const auto check = kept.lastCheck(serialBytes);
    QVERIFY(check);
    QCOMPARE(check->verdict(), verdict);
    // Where the luminaire was left is recorded in both outcomes, 0 or 30, but modeSet is true only
    // when a mode was chosen and set.
    QCOMPARE(check->steps.last().leftMode, std::optional<int>(endMode));
    QCOMPARE(check->steps.last().modeSet, verdict == Verdict::Fit);
}

// The dialog and the window are widgets, so this main creates a QApplication. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_CheckChoices)
#include "tst_checkchoices.moc"
