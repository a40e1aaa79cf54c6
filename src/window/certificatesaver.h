#ifndef CERTIFICATESAVER_H
#define CERTIFICATESAVER_H

#include "checkrecord.h"

#include <QList>
#include <QObject>
#include <QString>

class QThread;

// Writes check certificates on a thread of its own, so that the window stays responsive while
// the PDF is laid out and written; says when it is done.
class CertificateSaver : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Waits for a save under way, so that its file is whole.
    ~CertificateSaver() override;

    bool isSaving() const { return m_thread != nullptr; }
    // The whole file or none; false when a save is already under way.
    bool save(const QString &path, const QList<CheckRecord> &checks);

signals:
    // error is empty when the file was written.
    void saved(const QString &path, const QString &error);

private:
    QThread *m_thread = nullptr;
};

#endif // CERTIFICATESAVER_H
