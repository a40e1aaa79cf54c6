/*
 * Builds one operation's record from the signals Operations sends between begin() and finish().
 * Log lines and judged steps are taken only while an operation runs; reported values are stored
 * whenever they arrive, and begin() clears them by starting a new record. finish() hands out a
 * copy and leaves the collected one in place until the next begin().
 */
#include "operationrecorder.h"
#include "operations.h"
#include "workplace.h"

OperationRecorder::OperationRecorder(Operations *operations, QObject *parent)
    : QObject(parent)
{
    connect(operations, &Operations::logged, this, [this](LogKind kind, const QString &text) {
        if (m_running)
            m_current.entries.append({kind, text});
    });
    connect(operations, &Operations::serialNumberRead, this, [this](const QByteArray &read) {
        // An empty read leaves a number set earlier in place and does not count as an answer.
        if (read.isEmpty())
            return;
        m_current.serialNumber = read;
        m_current.answered = true;
    });
    connect(operations, &Operations::contactEstablished, this,
            [this] { m_current.answered = true; });
    // One reset not confirmed is enough to leave the luminaire in doubt.
    connect(operations, &Operations::addressResetConfirmed, this, [this](bool confirmed) {
        // Unset counts as true, so the first report stands as it is; after a false, a later true
        // still gives false.
        m_current.addressReset = m_current.addressReset.value_or(true) && confirmed;
    });
    connect(operations, &Operations::lightStateSet, this, [this](int previous, uchar mode) {
        // A switch that could not tell the previous mode keeps the one recorded before.
        if (previous != Operations::UnknownMode)
            m_current.previousMode = previous;
        m_current.mode = mode;
    });
    connect(operations, &Operations::temperatureMeasured, this,
            [this](double celsius) { m_current.temperature = celsius; });
    connect(operations, &Operations::firmwareVersionRead, this,
            [this](const QString &version) { m_current.firmwareVersion = version; });
    connect(operations, &Operations::stepJudged, this, [this](int index, const CheckStep &step) {
        // The index is the step's position in the check given to begin(), and the judged step
        // replaces that entry whole.
        if (m_running && m_current.check && index >= 0 && index < m_current.check->steps.size())
            m_current.check->steps[index] = step;
    });
}

void OperationRecorder::begin(OperationKind kind, const QString &port,
                              const std::optional<CheckRecord> &check)
{
    m_current = OperationRecord();
    m_current.id = QUuid::createUuid();
    m_current.started = QDateTime::currentDateTimeUtc();
    m_current.kind = kind;
    m_current.port = port;
    m_current.host = Workplace::host();
    m_current.user = Workplace::user();
    m_current.check = check;
    if (m_current.check) {
        m_current.check->id = m_current.id;
        m_current.check->checked = m_current.started;
        m_current.check->host = m_current.host;
        m_current.check->user = m_current.user;
    }
    m_timer.start();
    m_running = true;
}

// Call it after begin(), which would wipe the number.
void OperationRecorder::setSerialNumber(const QByteArray &serialNumber)
{
    m_current.serialNumber = serialNumber;
}

// Points into the record being collected, so changes made through it before finish() are in the
// record returned; the next begin() makes the pointer stale.
CheckRecord *OperationRecorder::check()
{
    return m_current.check ? &*m_current.check : nullptr;
}

OperationRecord OperationRecorder::finish()
{
    m_running = false;
    // Copied at the end because the number may be read from the luminaire only after begin().
    if (m_current.check)
        m_current.check->serialNumber = m_current.serialNumber;
    m_current.durationMs = m_timer.elapsed();
    return m_current;
}
