#ifndef OPERATIONRECORDER_H
#define OPERATIONRECORDER_H

#include "operationrecord.h"

#include <QElapsedTimer>
#include <QObject>

class LuminaireRegister;
class Operations;

// Follows one operation as Operations tells it and writes it to the register when it ends. Whoever
// drives the operations (the window, talvera-cli) marks its beginning and its end.
class OperationRecorder : public QObject
{
    Q_OBJECT

public:
    explicit OperationRecorder(Operations *operations, QObject *parent = nullptr);

    // Without a register nothing is written.
    void setRegister(LuminaireRegister *luminaireRegister) { m_register = luminaireRegister; }
    LuminaireRegister *luminaireRegister() const { return m_register; }

    void begin(OperationKind kind, const QString &port);
    // The luminaire the operation names, once its serial number is known.
    void setSerialNumber(const QByteArray &serialNumber);
    // Ends the operation and commits it; false when it could not be written.
    bool finish();
    const OperationRecord &current() const { return m_current; }

private:
    Operations *m_operations;
    LuminaireRegister *m_register = nullptr;
    OperationRecord m_current;
    QElapsedTimer m_timer;
    bool m_running = false;
};

#endif // OPERATIONRECORDER_H
