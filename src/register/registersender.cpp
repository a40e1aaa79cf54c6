#include "registersender.h"
#include "heldcheck.h"
#include "luminaireregister.h"
#include "registerserver.h"
#include "texts.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <memory>

struct RegisterSender::Channel
{
    QMutex mutex;
    State state;
    QStringList notices;
};

// Lives on the sender's thread: every connection it opens belongs to that thread.
class RegisterSendWork : public QObject
{
    Q_OBJECT

public:
    RegisterSendWork(std::shared_ptr<RegisterSender::Channel> channel, const QString &registerPath,
                     const ServerSetting &setting)
        : m_channel(std::move(channel))
        , m_path(registerPath)
        , m_setting(setting)
        , m_connection(QStringLiteral("register-server-") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_retry.setSingleShot(true);
        m_look.setSingleShot(true);
        m_next.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &RegisterSendWork::cycle);
        connect(&m_look, &QTimer::timeout, this, &RegisterSendWork::cycle);
        connect(&m_next, &QTimer::timeout, this, &RegisterSendWork::cycle);
    }

    void begin()
    {
        m_local = std::make_unique<LuminaireRegister>();
        if (!m_local->open(m_path)) {
            offline(m_local->problem());
            return;
        }
        report(QString());
        cycle();
    }

    void wake()
    {
        // A server out of reach is not tried again before its pause is over.
        if (m_retry.isActive())
            report(m_problem);
        else
            scheduleCycle();
    }

    void finish(qint64 withinMs)
    {
        m_finishBy = QDeadlineTimer(withinMs);
        m_finishing = true;
        if (m_retry.isActive() || !m_local || !m_local->isOpen())
            done();
        else
            scheduleCycle();
    }

signals:
    void reported();

private:
    // Each batch is its own event, so that a stop or a new record gets in between.
    void scheduleCycle()
    {
        if (!m_next.isActive())
            m_next.start(0);
    }

    void cycle()
    {
        if (m_done)
            return;
        m_look.stop();
        if (m_finishing && m_finishBy.hasExpired())
            return done();
        if (!m_local->isOpen() && !m_local->open(m_path))
            return offline(m_local->problem());
        if (m_registerId.isEmpty()) {
            QString problem;
            m_registerId =
                RegisterServer::open(m_connection, m_setting, RegisterServer::Adding, problem);
            if (m_registerId.isEmpty())
                return offline(problem);
            // A server restored from an older backup is found before anything more is sent.
            bool lost = false;
            if (!HeldCheck::run(m_local->sendingMarks(), m_connection, m_setting.shown(),
                                m_registerId, lost, problem))
                return offline(problem.isEmpty() ? m_local->problem() : problem);
            if (lost)
                notice(Texts::Team::recordsResent(m_setting.shown()));
        }
        const std::optional<Outbox> outbox =
            m_local->waitingRecords(m_registerId, RegisterSender::BatchSize);
        if (!outbox)
            return offline(m_local->problem());
        if (outbox->isEmpty()) {
            // Remembers which register this setting reaches, for the count before contact.
            if (!m_marked)
                m_marked = m_local->markSent(m_registerId, m_setting.text(), outbox->through);
            m_pauseMs = RegisterSender::FirstPauseMs;
            report(QString());
            if (m_finishing)
                return done();
            m_look.start(RegisterSender::LookMs);
            return;
        }
        QString problem;
        const RegisterServer::Sent sent =
            RegisterServer::add(m_connection, m_setting.shown(), *outbox, problem);
        if (sent == RegisterServer::Sent::Failed)
            return offline(problem);
        // A kill before the marks move costs the batch being sent again, which the server
        // ignores, and its refused records being refused again.
        if (sent == RegisterServer::Sent::Refused) {
            QList<SendingMarks::Refused> refused;
            if (!RegisterServer::addEach(m_connection, m_setting.shown(), *outbox, refused,
                                         problem))
                return offline(problem);
            if (!m_local->sendingMarks().markSentSettingAside(m_registerId, m_setting.text(),
                                                              refused, outbox->through))
                return offline(m_local->problem());
        } else if (!m_local->markSent(m_registerId, m_setting.text(), outbox->through)) {
            return offline(m_local->problem());
        }
        m_marked = true;
        m_pauseMs = RegisterSender::FirstPauseMs;
        report(QString());
        // One batch at a time, so that a stop or a new record gets in between.
        scheduleCycle();
    }

    void offline(const QString &problem)
    {
        RegisterServer::close(m_connection);
        m_registerId.clear();
        m_marked = false;
        report(problem);
        if (m_finishing)
            return done();
        m_retry.start(m_pauseMs);
        m_pauseMs = std::min(m_pauseMs * 2, RegisterSender::LongestPauseMs);
    }

    void report(const QString &problem)
    {
        m_problem = problem;
        RegisterSender::State state;
        state.reached = problem.isEmpty() && !m_registerId.isEmpty();
        state.problem = problem;
        state.registerId = m_registerId;
        if (m_local && m_local->isOpen()) {
            state.waiting = m_local->waitingCount(m_registerId, m_setting.text()).value_or(-1);
            if (!m_registerId.isEmpty()) {
                const auto aside = m_local->sendingMarks().setAside(m_registerId);
                state.setAside = aside ? aside->count : 0;
                state.setAsideReason = aside ? aside->reason : QString();
            }
        }
        {
            const QMutexLocker lock(&m_channel->mutex);
            m_channel->state = state;
        }
        emit reported();
    }

    void notice(const QString &text)
    {
        const QMutexLocker lock(&m_channel->mutex);
        m_channel->notices.append(text);
    }

    void done()
    {
        m_done = true;
        m_retry.stop();
        m_look.stop();
        m_next.stop();
        RegisterServer::close(m_connection);
        if (m_local)
            m_local->close();
        m_local.reset();
        thread()->quit();
    }

    std::shared_ptr<RegisterSender::Channel> m_channel;
    const QString m_path;
    const ServerSetting m_setting;
    const QString m_connection;
    std::unique_ptr<LuminaireRegister> m_local;
    QString m_registerId;
    QString m_problem;
    QTimer m_retry{this};
    QTimer m_look{this};
    QTimer m_next{this};
    int m_pauseMs = RegisterSender::FirstPauseMs;
    bool m_marked = false;
    bool m_finishing = false;
    bool m_done = false;
    QDeadlineTimer m_finishBy;
};

RegisterSender::RegisterSender(QObject *parent)
    : QObject(parent)
    , m_channel(std::make_shared<Channel>())
{}

RegisterSender::~RegisterSender()
{
    stop(0);
}

void RegisterSender::start(const QString &registerPath, const ServerSetting &setting)
{
    stop(0);
    m_setting = setting;
    {
        const QMutexLocker lock(&m_channel->mutex);
        m_channel->state = State();
    }
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("register sender"));
    m_work = new RegisterSendWork(m_channel, registerPath, setting);
    m_work->moveToThread(m_thread);
    // Queued to the thread, or run on it: whatever touches the connections happens there.
    connect(m_thread, &QThread::started, m_work, &RegisterSendWork::begin);
    connect(this, &RegisterSender::wakeRequested, m_work, &RegisterSendWork::wake);
    connect(this, &RegisterSender::finishRequested, m_work, &RegisterSendWork::finish);
    connect(m_work, &RegisterSendWork::reported, this, &RegisterSender::stateChanged);
    m_thread->start(QThread::LowPriority);
}

void RegisterSender::recorded()
{
    if (m_work)
        emit wakeRequested();
}

bool RegisterSender::stop(int withinMs)
{
    if (!m_thread)
        return true;
    const QDeadlineTimer deadline(withinMs);
    emit finishRequested(withinMs);
    // A call to the server under way is not cut short: it gets a moment more to end.
    const QDeadlineTimer waitUntil =
        deadline.isForever() ? deadline : QDeadlineTimer(deadline.remainingTime() + EndGraceMs);
    if (!m_thread->wait(waitUntil)) {
        detach();
        return false;
    }
    delete m_work;
    delete m_thread;
    m_work = nullptr;
    m_thread = nullptr;
    return true;
}

// The thread goes on with a channel of its own; the process's exit ends it.
void RegisterSender::detach()
{
    disconnect(m_work, nullptr, this, nullptr);
    disconnect(this, nullptr, m_work, nullptr);
    // Once its call to the server ends, the thread let go of cleans up after itself: the work on
    // the thread itself, the thread on this one. Whichever of the signal and the check below
    // sees the end first does it.
    QThread *thread = m_thread;
    RegisterSendWork *work = m_work;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto cleanUp = [thread, work, ended] {
        if (ended->exchange(true))
            return;
        delete work;
        thread->deleteLater();
    };
    connect(thread, &QThread::finished, thread, cleanUp, Qt::DirectConnection);
    if (thread->isFinished())
        cleanUp();
    const State last = state();
    const QStringList notices = takeNotices();
    m_channel = std::make_shared<Channel>();
    m_channel->state = last;
    m_channel->notices = notices;
    m_thread = nullptr;
    m_work = nullptr;
}

QStringList RegisterSender::takeNotices()
{
    const QMutexLocker lock(&m_channel->mutex);
    QStringList notices;
    notices.swap(m_channel->notices);
    return notices;
}

RegisterSender::State RegisterSender::state() const
{
    const QMutexLocker lock(&m_channel->mutex);
    return m_channel->state;
}

#include "registersender.moc"
