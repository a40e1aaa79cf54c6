#ifndef OPERATIONRECORDER_H
#define OPERATIONRECORDER_H

#include "operationrecord.h"

#include <QElapsedTimer>
#include <QObject>

class Operations;

// Follows one operation as Operations tells it: its lines and the values the luminaire reported,
// collected into the record the register keeps. The runner marks its beginning and its end.
class OperationRecorder : public QObject
{
    Q_OBJECT

public:
    explicit OperationRecorder(Operations *operations, QObject *parent = nullptr);

    // check: for a check, its steps as they start, which the check's steps fill in.
    void begin(OperationKind kind, const QString &port,
               const std::optional<CheckRecord> &check = std::nullopt);
    // The check under way; null for any other operation.
    CheckRecord *check();
    QByteArray serialNumber() const { return m_current.serialNumber; }
    // The luminaire the operation names, once its serial number is known.
    void setSerialNumber(const QByteArray &serialNumber);
    // Ends the operation: what was collected, with how long it took.
    OperationRecord finish();

private:
    OperationRecord m_current;
    QElapsedTimer m_timer;
    bool m_running = false;
};

#endif // OPERATIONRECORDER_H
