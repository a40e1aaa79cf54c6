#include "teamregisterview.h"
#include "luminaireregister.h"
#include "operationrunner.h"
#include "registersender.h"
#include "registerwindow.h"
#include "teamreader.h"
#include "texts.h"

TeamRegisterView::TeamRegisterView(OperationRunner *runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
    connect(runner->teamReader(), &TeamReader::finished, this, &TeamRegisterView::teamRead);
    connect(runner->teamReader(), &TeamReader::overdue, this, &TeamRegisterView::teamOverdue);
}

bool TeamRegisterView::teamReached() const
{
    const RegisterSender *sender = m_runner->sender();
    return sender->isRunning() && sender->state().reached;
}

bool TeamRegisterView::showsTeam() const
{
    return m_window && m_window->readingRegister()->isServer();
}

std::unique_ptr<LuminaireRegister> TeamRegisterView::openReadingRegister()
{
    auto reading = std::make_unique<LuminaireRegister>();
    const TeamReader *reader = m_runner->teamReader();
    const ServerSetting &setting = m_runner->sender()->setting();
    // The copy as last read, while the server that filled it still answers.
    if (teamReached() && !reader->result().path.isEmpty() &&
        reader->resultSetting() == setting.text() &&
        reading->openTeamCopy(reader->result().path,
                              Texts::Team::copySource(setting.shown(), reader->result().readAt)))
        return reading;
    // Where nothing is recorded there is nothing of this computer's to show.
    reading = std::make_unique<LuminaireRegister>();
    if (m_runner->isRecording())
        reading->open(m_runner->registerPath());
    return reading;
}

void TeamRegisterView::follow(RegisterWindow *window)
{
    m_window = window;
    readTeam();
}

void TeamRegisterView::readTeam()
{
    if (!m_window || !teamReached())
        return;
    const ServerSetting &setting = m_runner->sender()->setting();
    m_runner->teamReader()->read(setting);
    if (!showsTeam())
        m_window->showNote(Texts::Team::copyReading(setting.shown()));
}

void TeamRegisterView::refresh()
{
    if (!m_window)
        return;
    const LuminaireRegister *shown = m_window->readingRegister();
    std::unique_ptr<LuminaireRegister> wanted = openReadingRegister();
    if (shown->isServer() != wanted->isServer() || shown->path() != wanted->path())
        m_window->read(std::move(wanted));
    else
        m_window->refresh();
}

void TeamRegisterView::senderChanged()
{
    const RegisterSender::State state = m_runner->sender()->state();
    // What this computer recorded is now on the server too: the team's register shows it once
    // the copy has it.
    const bool delivered = state.reached && state.waiting == 0 && m_sentWaiting != 0;
    m_sentWaiting = state.waiting;
    if (!m_window)
        return;
    if (!teamReached()) {
        m_wasReached = false;
        // The server is gone: this computer's register, at once.
        if (showsTeam())
            refresh();
        return;
    }
    // Read again when there is something new to read, or the server has just come back; not on
    // each word of a sender held up by the server, which would only ask it again and again.
    const bool cameBack = !m_wasReached;
    m_wasReached = true;
    if (delivered || (cameBack && !showsTeam()))
        readTeam();
}

void TeamRegisterView::teamRead()
{
    if (!m_window)
        return;
    const TeamCopy::Result &result = m_runner->teamReader()->result();
    if (result.path.isEmpty()) {
        if (!showsTeam())
            m_window->showNote(Texts::Team::copyNotRead(result.problem));
        return;
    }
    // Read anew, so that the window says when the copy was read.
    m_window->read(openReadingRegister());
    m_window->showNote({});
}

void TeamRegisterView::teamOverdue()
{
    if (m_window && !showsTeam())
        m_window->showNote(Texts::Team::copyNotRead(Texts::Team::noAnswerWithin(
            m_runner->sender()->setting().shown(), TeamReader::LimitMs / 1000)));
}
