#ifndef OPERATIONS_H
#define OPERATIONS_H

#include "checkrecord.h"
#include "checkresult.h"
#include "logkind.h"
#include "operationkind.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class Serial;

// The luminaire's operations as sequences of exchanges, told as log entries to whoever drives
// them: the window shows them, the command-line tool prints them.
class Operations : public QObject
{
    Q_OBJECT

public:
    // The only line speed the luminaire talks at.
    static constexpr int BaudRate = 9600;
    static constexpr int AddressPauseMs = 100;
    static constexpr int MeasurementMs = 1100;
    // The previous light mode when the luminaire's answer cannot tell it.
    static constexpr int UnknownMode = -1;

    // How a step at the work address ended: done; refused as unsupported (the version command of
    // early firmware); refused for another reason; without a valid answer (no answer, a garbled
    // one, the port lost); or stopped.
    enum class StepEnd { Done, Unsupported, Refused, Failed, Stopped };
    // Asks the technician about what the eye sees. Unanswered when nobody answered: the asker
    // then has asked the runner to stop, saying why.
    using Asker = std::function<Answer(const QString &question)>;
    // Which mode to leave the luminaire in when the mode it was found in is not known; none:
    // leave it where it is.
    using ModeAsker = std::function<std::optional<int>()>;

    Operations(Serial *serial, QObject *parent = nullptr);

    // Once the flag is set, an operation finishes the exchange under way, skips its remaining
    // steps and still puts the luminaire back at address 0. Without a flag every pause is a plain
    // sleep.
    void setStopFlag(const std::atomic<bool> *flag) { m_stopFlag = flag; }
    bool stopRequested() const;
    void setAsker(const Asker &asker) { m_asker = asker; }
    void setModeAsker(const ModeAsker &asker) { m_modeAsker = asker; }

    // Every line of an operation goes out through here, so that all who listen see the same.
    void log(LogKind kind, const QString &text);

    bool openPort(const QString &name, int baudRate);
    // The luminaire's serial number, or an empty array when it could not be read. A luminaire
    // that answers only at the work address is put back at address 0.
    QByteArray readSerialNumber();
    // Gives the luminaire the work address by its serial number, runs the operation there and
    // gives it address 0 again. The port must be open. closing, when given, runs after the
    // operation however it ended, a stop included, to put back what it changed.
    void runAtWorkAddress(const QByteArray &serialNumber,
                          const std::function<void(uchar)> &operation,
                          const std::function<void(uchar)> &closing = {});
    // Each also gives what the luminaire reported, when asked for it.
    StepEnd setLightState(uchar address, uchar mode, int *previous = nullptr);
    StepEnd measureTemperature(uchar address, double *celsius = nullptr);
    // readable: whether the bytes are a version at all (FirmwareVersion::readable).
    StepEnd readFirmwareVersion(uchar address, QString *version = nullptr,
                                bool *readable = nullptr);
    // The question and its answer go to the log; once a stop is requested nothing is asked, and
    // the answer is NotAsked.
    Answer ask(const QString &question);
    std::optional<int> askFinalMode();
    // A step of a check, judged: its line goes to the log, and whoever records the check hears it.
    void reportStep(int index, const CheckStep &step);
    // The step of an addressed operation, run at the work address.
    void runStep(OperationKind kind, uchar address);

    static double temperatureCelsius(const QByteArray &payload);
    static QString firmwareVersionText(const QByteArray &payload);

signals:
    void logged(LogKind kind, const QString &text);
    // Each is emitted before the entry that shows the value.
    void serialNumberRead(const QByteArray &serialNumber);
    // The luminaire took the work address: it is on the line and answers.
    void contactEstablished();
    // Whether the luminaire was heard taking address 0 again; when not, it may still be at the
    // work address.
    void addressResetConfirmed(bool confirmed);
    // previous is UnknownMode when the answer cannot tell it.
    void lightStateSet(int previous, uchar mode);
    void temperatureMeasured(double celsius);
    void firmwareVersionRead(const QString &version);
    // index: the step's place in the check's plan.
    void stepJudged(int index, const CheckStep &step);

private:
    void pause(int ms);
    void resetAddress(const QByteArray &serialNumber);
    QByteArray findAtWorkAddress();

    Serial *m_serial;
    const std::atomic<bool> *m_stopFlag = nullptr;
    Asker m_asker;
    ModeAsker m_modeAsker;
};

#endif // OPERATIONS_H
