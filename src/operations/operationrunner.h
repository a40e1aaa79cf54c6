#ifndef OPERATIONRUNNER_H
#define OPERATIONRUNNER_H

#include "logkind.h"
#include "luminaireregister.h"
#include "operationkind.h"
#include "operationrecord.h"
#include "operations.h"
#include "registercopy.h"
#include "serversetting.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class OperationRecorder;
class Operations;
class QThread;
class RegisterSender;
class TeamReader;
class Serial;

// One whole operation on one luminaire, for whoever asked for it (the window, talvera-cli): the
// record begun, the title, the serial number checked, the port opened, the work address given,
// the steps run there, the luminaire put back at address 0, the port closed and the record on
// disk, in that order, whatever goes wrong on the way. The caller only shows what happened. It
// also keeps the register every run is recorded to, and sends it on to the team's.
class OperationRunner : public QObject
{
    Q_OBJECT

public:
    // One step at the work address; the address is the one the luminaire took.
    using Step = std::function<void(Operations &operations, uchar address)>;

    struct Request
    {
        OperationKind kind = OperationKind::SerialNumber;
        // The port by name, opened for this run and closed after it unless holdPort() holds it.
        QString port;
        int baudRate = 0;
        // The luminaire an addressed operation names: as typed in (checked here), or already
        // checked; with neither, it is unknown and nothing is sent.
        std::optional<QString> typedSerialNumber;
        std::optional<QByteArray> serialNumber;
        // With neither serial number: read it first, from the one luminaire on the line.
        bool readSerialNumberFirst = false;
        // What is done at the work address; none means the operation's own step.
        QList<Step> steps;
        // Run after the steps however they ended, a stop included: puts back what they changed.
        Step closing;
        // The number the caller shows for the luminaire (the window's field) while the one on
        // the line is read first: the log says so when they differ.
        std::optional<QString> shownSerialNumber;
        // For a check: its steps with their limits as it starts (CheckSteps run them), the plan
        // and the technician; place and note when the caller gives them, null to take the
        // register's. The record then holds the check, its verdict logged last.
        std::optional<CheckRecord> check;
    };

    struct Outcome
    {
        // False when another run was under way and this one never started.
        bool ran = false;
        // The lines, the values, the luminaire and the result, whether recorded or not.
        OperationRecord record;
        // The port a valid frame came back on during the run, as the link names it: a luminaire
        // is there. Empty when none did.
        QString answeringPort;
        bool recorded = false;
        // Why records are not kept, when that changed with this run; and anything the register
        // had to tell once (such as a damaged file set aside).
        std::optional<QString> registerProblem;
        QString registerNotice;
    };

    explicit OperationRunner(Serial *serial, QObject *parent = nullptr);
    ~OperationRunner() override;

    // A stop request ends the exchange under way, skips the steps left and still puts the
    // luminaire back at address 0. Without a flag of the caller's, the runner keeps its own, and
    // a request ends only the run under way.
    // why: what ended a check, said in its log and record; the first reason given stands. A stop
    // without one is put down to the stop signal caught, or to a plain stop.
    void setStopFlag(std::atomic<bool> *flag);
    void requestStop(std::optional<CheckEnding> why = std::nullopt);
    bool stopRequested() const;
    bool isChecking() const;
    // Who answers the questions a run asks the technician; without one, each is skipped.
    void setAsker(const Operations::Asker &asker);
    // Who says which mode to leave a luminaire in when the mode it was found in is not known.
    void setModeAsker(const Operations::ModeAsker &asker);

    // For talvera-cli, whose commands share one port: held open from here until released, with
    // the operator's reason when it cannot be opened.
    bool holdPort(const QString &name, int baudRate, QString &problem);
    void releasePort();
    bool isRunning() const { return m_running; }
    Outcome run(const Request &request);

    // The register every run is recorded to from now on; an empty path records nothing.
    void useRegister(const QString &path);
    bool isRecording() const;
    QString registerPath() const;
    // Why records are not kept; empty while they are.
    QString registerProblem() const;
    QString takeRegisterNotice();
    LuminaireRegister *luminaireRegister() { return m_register.get(); }
    std::optional<LuminaireRegister::Luminaire> knownLuminaire(const QByteArray &serialNumber);
    // A place or a note given to a luminaire, recorded with who gave it and when.
    bool saveField(const QByteArray &serialNumber, LuminaireRegister::Field field,
                   const QString &value);

    // Records are also sent to this team register, in the background; none when it is empty.
    void sendTo(const ServerSetting &setting);
    RegisterSender *sender() { return m_sender; }
    // Keeps this computer's copy of the team register up to date, for reading it without waiting.
    TeamReader *teamReader() { return m_teamReader; }

    // A backup of the register written to `target` while records go on being kept, or the
    // register replaced by the backup `copy`, nothing being recorded meanwhile (run() does not
    // start one). Each runs on a thread of its own and ends in registerCopied; one at a time.
    // False when one is under way, or no register is kept.
    bool backupRegister(const QString &target);
    bool restoreRegister(const QString &copy);
    bool isCopyingRegister() const { return m_copying != nullptr; }

signals:
    // The run takes the line: nothing else may start until it returns.
    void started(OperationKind kind);
    void logged(LogKind kind, const QString &text);
    // Before the line that shows it; empty when it could not be read.
    void serialNumberRead(const QByteArray &serialNumber);
    // A backup or a restore came to an end; after a restore the register is open again.
    void registerCopied(const RegisterCopy::Result &result);
    // A step of a check, judged, before its line.
    void stepJudged(const CheckStep &step);

private:
    void runOnLine(const Request &request, const QByteArray &serialNumber);
    void finish(Outcome &outcome);
    bool copyRegister(const std::function<RegisterCopy::Result()> &work, bool restoring);
    void completeCheck(CheckRecord &check);
    void endCheck(CheckRecord &check);

    Serial *m_serial;
    Operations *m_operations;
    OperationRecorder *m_recorder;
    std::unique_ptr<LuminaireRegister> m_register;
    RegisterSender *m_sender;
    TeamReader *m_teamReader;
    std::atomic<bool> m_ownStop{false};
    std::atomic<bool> *m_stop = &m_ownStop;
    // A CheckEnding, or -1 while none is known.
    std::atomic<int> m_ending{-1};
    bool m_running = false;
    QThread *m_copying = nullptr;
    bool m_restoring = false;
};

#endif // OPERATIONRUNNER_H
