/*
 * Runs one certificate write at a time on a worker thread, with the thread pointer doubling as the
 * busy mark.
 */
#include "certificatesaver.h"
#include "checkcertificate.h"

#include <QThread>

#include <memory>

CertificateSaver::~CertificateSaver()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool CertificateSaver::save(const QString &path, const QList<CheckRecord> &checks)
{
    if (m_thread)
        return false;
    auto error = std::make_shared<QString>();
    m_thread = QThread::create([path, checks, error] {
        CheckCertificate certificate(checks);
        if (!certificate.writePdf(path))
            *error = certificate.errorString();
    });
    connect(m_thread, &QThread::finished, this, [this, path, error] {
        m_thread->deleteLater();
        // Cleared before the signal goes out, so that a slot on saved can start the next save at
        // once.
        m_thread = nullptr;
        emit saved(path, *error);
    });
    m_thread->start();
    return true;
}
