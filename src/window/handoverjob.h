#ifndef HANDOVERJOB_H
#define HANDOVERJOB_H

#include "handoverreport.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

// One handover report written on a thread of its own, so that a long one never stops the window.
// Going away, it lets the report finish first: the file is written whole or not at all.
class HandoverJob : public QObject
{
    Q_OBJECT

public:
    HandoverJob(const HandoverReport &report, const QString &path, QObject *parent = nullptr);
    ~HandoverJob() override;

    void start();
    QString path() const { return m_path; }

signals:
    // An empty error: written.
    void finished(const QString &error);

private:
    std::shared_ptr<HandoverReport> m_report;
    QString m_path;
    QThread *m_thread = nullptr;
};

#endif // HANDOVERJOB_H
