#include "serversending.h"
#include "elidedlabel.h"
#include "noticeboard.h"
#include "operationrunner.h"
#include "serverdialog.h"
#include "serversetting.h"
#include "settingstable.h"
#include "texts.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

ServerSending::ServerSending(QMainWindow *window, OperationRunner *runner, NoticeBoard *notices)
    : QObject(window)
    , m_window(window)
    , m_runner(runner)
    , m_notices(notices)
    , m_state(new ElidedLabel(window))
    , m_button(new QToolButton(window))
{
    m_state->setObjectName(QStringLiteral("label_sending"));
    window->statusBar()->addPermanentWidget(m_state);
    m_button->setObjectName(QStringLiteral("toolButton_server"));
    m_button->setText(Texts::Window::serverButton());
    m_button->setAutoRaise(true);
    window->statusBar()->addPermanentWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &ServerSending::choose);
    connect(runner->sender(), &RegisterSender::stateChanged, this, &ServerSending::showState);
}

void ServerSending::use(const QString &setting)
{
    // A secret is never written, to the settings or anywhere else.
    if (ServerSetting(setting).holdsSecret())
        return;
    SettingsTable::setValue(SettingsTable::Key::Server, setting);
    start();
}

void ServerSending::start()
{
    m_problem.clear();
    m_setAsideTold = 0;
    const ServerSetting setting(SettingsTable::value(SettingsTable::Key::Server).toString());
    // An earlier version kept some secrets in the settings: they go now.
    if (setting.holdsSecret()) {
        SettingsTable::remove(SettingsTable::Key::Server);
        m_notices->tell(Texts::Team::secretSettingRemoved(setting.problem()));
    }
    m_runner->sendTo(setting);
    showState();
}

void ServerSending::choose()
{
    ServerDialog dialog(SettingsTable::value(SettingsTable::Key::Server).toString(), m_window);
    if (dialog.exec() == QDialog::Accepted)
        use(dialog.setting());
}

// How many records wait for the server, beside the log; a new reason it cannot be reached is said
// once in the status bar.
void ServerSending::showState()
{
    const RegisterSender *sender = m_runner->sender();
    if (!sender->isRunning()) {
        m_state->clear();
        m_state->setToolTip({});
        return;
    }
    const RegisterSender::State state = sender->state();
    const QString waiting =
        state.waiting < 0 ? QStringLiteral("…") : QString::number(state.waiting);
    if (state.reached)
        m_state->setText(state.waiting == 0 ? Texts::Window::allSent()
                                            : Texts::Window::sending(waiting));
    else
        m_state->setText(Texts::Window::waitingToSend(waiting));
    m_state->setToolTip(state.problem.isEmpty() ? sender->setting().shown() : state.problem);
    if (state.problem != m_problem) {
        m_problem = state.problem;
        // The sentence in the status bar; the server's own words in the tooltip beside it.
        if (!m_problem.isEmpty())
            m_window->statusBar()->showMessage(Texts::Team::headline(m_problem));
    }
    showSetAside(state);
}

// Records the server refused for good: told once for each new one, and kept in the tooltip.
void ServerSending::showSetAside(const RegisterSender::State &state)
{
    RegisterSender *sender = m_runner->sender();
    for (const QString &notice : sender->takeNotices())
        m_notices->tell(notice);
    if (state.setAside <= 0)
        return;
    const QString text =
        Texts::Team::setAside(state.setAside, sender->setting().shown(), state.setAsideReason);
    m_state->setToolTip(m_state->toolTip() + QLatin1Char('\n') + text);
    if (state.setAside != m_setAsideTold) {
        m_setAsideTold = state.setAside;
        m_notices->tell(text);
    }
}
