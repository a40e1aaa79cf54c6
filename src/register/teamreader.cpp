#include "teamreader.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <atomic>

// One read and what its thread shares with the reader; outlives the reader while the thread runs.
struct TeamReader::Run
{
    ServerSetting setting;
    QThread *thread = nullptr;
    std::atomic<qint64> lastWordMs{0};
    QElapsedTimer clock;
    QMutex mutex;
    TeamCopy::Result result;
};

TeamReader::TeamReader(QObject *parent)
    : QObject(parent)
    , m_watch(new QTimer(this))
{
    m_watch->setInterval(LimitMs / 4);
    connect(m_watch, &QTimer::timeout, this, [this] {
        if (m_run && m_run->clock.elapsed() - m_run->lastWordMs > LimitMs) {
            m_watch->stop();
            emit overdue();
        }
    });
}

TeamReader::~TeamReader()
{
    if (!m_run)
        return;
    // A moment for a read about to end; one waiting on a silent server is not waited for.
    if (m_run->thread->wait(QDeadlineTimer(100))) {
        delete m_run->thread;
    } else {
        disconnect(m_run->thread, nullptr, this, nullptr);
        // The thread deletes nothing of the reader's; its run stays alive through the lambda.
    }
}

bool TeamReader::isReading() const
{
    return m_run != nullptr;
}

void TeamReader::read(const ServerSetting &setting)
{
    m_next = setting;
    m_nextWanted = true;
    if (!m_run)
        start();
}

void TeamReader::start()
{
    m_nextWanted = false;
    auto run = std::make_shared<Run>();
    run->setting = m_next;
    run->clock.start();
    m_run = run;
    run->thread = QThread::create([run] {
        const QString connection =
            QStringLiteral("team-copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const TeamCopy::Result result =
            TeamCopy::update(connection, run->setting, TeamCopy::Scope::Everything,
                             [&run] { run->lastWordMs = run->clock.elapsed(); });
        const QMutexLocker lock(&run->mutex);
        run->result = result;
    });
    run->thread->setObjectName(QStringLiteral("team register reader"));
    connect(run->thread, &QThread::finished, this, &TeamReader::ended);
    run->thread->start(QThread::LowPriority);
    m_watch->start();
}

void TeamReader::ended()
{
    m_watch->stop();
    {
        const QMutexLocker lock(&m_run->mutex);
        m_result = m_run->result;
    }
    m_resultSetting = m_run->setting.text();
    m_run->thread->wait();
    delete m_run->thread;
    m_run.reset();
    emit finished();
    if (m_nextWanted)
        start();
}
