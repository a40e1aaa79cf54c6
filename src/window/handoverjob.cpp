#include "handoverjob.h"

#include <QThread>

HandoverJob::HandoverJob(const HandoverReport &report, const QString &path, QObject *parent)
    : QObject(parent)
    , m_report(std::make_shared<HandoverReport>(report))
    , m_path(path)
{}

HandoverJob::~HandoverJob()
{
    if (!m_thread)
        return;
    m_thread->disconnect(this);
    m_thread->wait();
    delete m_thread;
}

void HandoverJob::start()
{
    // The thread holds the report by a share of its own, and nothing of the window's.
    const std::shared_ptr<HandoverReport> report = m_report;
    const QString path = m_path;
    m_thread = QThread::create([report, path] { report->writePdf(path); });
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        emit finished(m_report->errorString());
    });
    m_thread->start();
}
