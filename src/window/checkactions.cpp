#include "checkactions.h"
#include "certificatesaver.h"
#include "checkplan.h"
#include "checkquestiondialog.h"
#include "checksteps.h"
#include "elidedlabel.h"
#include "enteredtext.h"
#include "filefolders.h"
#include "mainwindow.h"
#include "noticeboard.h"
#include "operationrunner.h"
#include "serialnumber.h"
#include "settingstable.h"
#include "texts.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

CheckActions::CheckActions(MainWindow *window, OperationRunner *runner)
    : QObject(window)
    , m_window(window)
    , m_runner(runner)
    , m_planLabel(new ElidedLabel(window))
    , m_saver(new CertificateSaver(this))
{
    QMenu *menu = window->menuBar()->addMenu(Texts::Check::menu());
    menu->setObjectName(QStringLiteral("menu_check"));
    m_checkAction = menu->addAction(Texts::Check::checkAction(), this, &CheckActions::check);
    m_checkAction->setObjectName(QStringLiteral("action_check"));
    m_checkAction->setShortcut(QKeySequence(Qt::Key_F9));
    QAction *plan = menu->addAction(Texts::Check::planAction(), this, &CheckActions::choosePlan);
    plan->setObjectName(QStringLiteral("action_plan"));
    QAction *technician =
        menu->addAction(Texts::Check::technicianAction(), this, &CheckActions::chooseTechnician);
    technician->setObjectName(QStringLiteral("action_technician"));
    menu->addSeparator();
    m_saveAction = menu->addAction(Texts::Check::saveCertificateAction(), this,
                                   &CheckActions::askCertificatePath);
    m_saveAction->setObjectName(QStringLiteral("action_saveCertificate"));
    m_saveAction->setEnabled(false);

    m_planLabel->setObjectName(QStringLiteral("label_plan"));
    window->statusBar()->addPermanentWidget(m_planLabel);
    // The technician answers in the window, over the log that shows what was switched; a question
    // closed unanswered ends the check there.
    runner->setAsker([window, runner](const QString &question) {
        const Answer answer = CheckQuestionDialog::ask(question, window);
        if (answer == Answer::Unanswered)
            runner->requestStop(CheckEnding::QuestionClosed);
        return answer;
    });
    runner->setModeAsker([window] { return CheckQuestionDialog::askFinalMode(window); });
    connect(m_saver, &CertificateSaver::saved, this,
            [this](const QString &path, const QString &error) {
                if (error.isEmpty())
                    m_window->statusBar()->showMessage(Texts::Check::certificateSaved(path));
                else
                    m_window->notices->tell(Texts::Check::certificateNotSaved(path, error));
            });
    showPlan();
}

QString CheckActions::planPath() const
{
    return SettingsTable::value(SettingsTable::Key::Plan).toString();
}

void CheckActions::usePlan(const QString &path)
{
    SettingsTable::setValue(SettingsTable::Key::Plan, path);
    showPlan();
}

// The plan is read again at every check, so that what is named here is what runs.
void CheckActions::showPlan()
{
    const QString path = planPath();
    QString problem;
    const std::optional<CheckPlan> plan =
        path.isEmpty() ? CheckPlan::builtIn() : CheckPlan::load(path, problem);
    if (!plan) {
        m_planLabel->setText(QString());
        m_window->notices->tell(problem);
        return;
    }
    m_planLabel->setText(Texts::Check::planInUse(plan->name, plan->version));
    m_planLabel->setToolTip(QDir::toNativeSeparators(plan->file));
}

// The settings file is read like any other input: a name in it that would be refused when typed
// is no name, and is asked for again.
QString CheckActions::technician() const
{
    const QString name = SettingsTable::value(SettingsTable::Key::Technician).toString();
    return EnteredText::check(name, EnteredText::Field::Technician).isEmpty() ? name : QString();
}

bool CheckActions::setTechnician(const QString &name)
{
    if (!EnteredText::check(name, EnteredText::Field::Technician).isEmpty())
        return false;
    SettingsTable::setValue(SettingsTable::Key::Technician, name);
    return true;
}

// Until the name passes or the technician gives up; what was typed stays in the field with the
// reason above it.
bool CheckActions::askTechnician()
{
    QInputDialog dialog(m_window);
    dialog.setObjectName(QStringLiteral("technicianName"));
    dialog.setWindowTitle(Texts::Check::technicianTitle());
    dialog.setLabelText(Texts::Check::technicianLabel());
    dialog.setTextValue(technician());
    while (dialog.exec() == QDialog::Accepted) {
        const QString name = dialog.textValue();
        const QString problem = EnteredText::check(name, EnteredText::Field::Technician);
        if (problem.isEmpty())
            return setTechnician(name);
        dialog.setLabelText(Texts::Check::technicianRefused(problem));
    }
    return false;
}

void CheckActions::check()
{
    const QString path = planPath();
    QString problem;
    const std::optional<CheckPlan> plan =
        path.isEmpty() ? CheckPlan::builtIn() : CheckPlan::load(path, problem);
    if (!plan) {
        // Nothing goes to the line on a plan that cannot be trusted.
        m_window->notices->tell(problem);
        return;
    }
    showPlan();
    // Asked once, on the first check: the certificate names whoever the technician says, never
    // the computer's login unasked.
    if (technician().isEmpty() && !askTechnician()) {
        m_window->statusBar()->showMessage(Texts::Check::technicianNeeded());
        return;
    }
    const QString name = technician();
    const OperationRunner::Outcome outcome =
        m_window->runOperation(OperationKind::Check, [&](OperationRunner::Request &request) {
            // The luminaire on the line is checked, never the one the field still names from
            // before: its number is read first, every time, and the field follows.
            request.shownSerialNumber = request.typedSerialNumber;
            request.typedSerialNumber.reset();
            CheckSteps::prepare(request, *plan, name);
        });
    if (!outcome.ran)
        return;
    const OperationRecord &record = outcome.record;
    if (record.check && record.answered && !record.serialNumber.isEmpty())
        m_last = record;
    m_saveAction->setEnabled(m_last.has_value());
}

bool CheckActions::saveCertificate(const QString &path)
{
    if (!m_last || !m_last->check)
        return false;
    return m_saver->save(path, {*m_last->check});
}

void CheckActions::askCertificatePath()
{
    if (!m_last || !m_last->check)
        return;
    const CheckRecord &check = *m_last->check;
    const QString name = Texts::Check::certificateFileName(SerialNumber::stored(check.serialNumber),
                                                           check.checked.toLocalTime().date());
    QString path = QFileDialog::getSaveFileName(m_window, Texts::Check::saveCertificateTitle(),
                                                FileFolders::inLast(name + QStringLiteral(".pdf")),
                                                Texts::RegisterView::pdfFilter());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    FileFolders::remember(path);
    saveCertificate(path);
}

void CheckActions::choosePlan()
{
    const QString path =
        QFileDialog::getOpenFileName(m_window, Texts::Check::choosePlanTitle(),
                                     FileFolders::plans(planPath()), Texts::Check::planFilter());
    if (path.isEmpty())
        return;
    QString problem;
    // A plan that is refused is not taken: the one in use stays.
    if (!CheckPlan::load(path, problem)) {
        m_window->notices->tell(problem);
        return;
    }
    usePlan(path);
}

void CheckActions::chooseTechnician()
{
    askTechnician();
}
