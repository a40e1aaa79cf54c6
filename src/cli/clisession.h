#ifndef CLISESSION_H
#define CLISESSION_H

#include "checkplan.h"
#include "operationkind.h"
#include "operationrunner.h"
#include "period.h"
#include "registercopy.h"
#include "serversetting.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class LuminaireRegister;
class RegisterSender;
struct OperationRecord;

// One run of the shell tool: the commands given on its command line, carried out in order on one
// luminaire, each printed as log lines or as one JSON object.
class CliSession
{
public:
    enum ExitCode {
        Succeeded = 0,
        CommandFailed = 1,
        UsageError = 2,
        PortUnavailable = 3,
        OutputLost = 4,
        AddressNotReset = 5,
        NotFit = 6,
        // The team register did not answer in time: this computer's register was exported.
        TeamNotRead = 7,
        // A check's certificate could not be written where --certificate asked.
        CertificateNotWritten = 8,
        Stopped = 130
    };
    using Command = OperationKind;

    QString port;
    QList<Command> commands;
    std::optional<QByteArray> serialNumber;
    bool json = false;
    bool keepGoing = false;
    // Where the run is recorded: the shared register unless told otherwise, nothing when off.
    bool recording = true;
    QString registerPath;
    // The team register the records are also sent to, when set.
    ServerSetting server;
    std::optional<QString> place;
    std::optional<QString> note;
    // For a check: its plan, the answer to every question when given (asked on the terminal
    // otherwise), where its certificates go (none when empty) and who checks.
    std::optional<CheckPlan> plan;
    std::optional<Answer> confirm;
    QString certificateFolder;
    QString technician;
    // Where to leave a luminaire whose mode before the check is not known; none: where it is.
    std::optional<int> finalMode;

    static std::optional<Command> commandNamed(const QString &name);
    static QString commandName(Command command);
    static QStringList commandNames();

    // Empty when the commands can run as given; otherwise why not.
    QString usageProblem() const;
    // Stops early once `stop` is set; sets it itself when the output cannot be written.
    ExitCode run(std::atomic<bool> &stop);
    // Text such as a help screen on standard output; OutputLost when it could not be written.
    static ExitCode printed(const QByteArray &text);
    // The ports that can be opened now, by name or as JSON objects.
    static ExitCode listPorts(bool json);
    // Writes the register's luminaires, those matching the search text and met in the period, as
    // CSV.
    ExitCode exportRegister(const QString &csvPath, const QString &search,
                            const Period &period = {});
    // Writes a backup copy of the register, or makes a copy the register; says how it went.
    ExitCode backupRegister(const QString &target);
    ExitCode restoreRegister(const QString &copy);
    // Sends what waits for the team register's server, until nothing does or an attempt fails.
    ExitCode sendRegister();
    // Lists the luminaires due within `days` of today.
    ExitCode listDue(const QDate &today, int days);
    // Set when a call to a server that stopped answering could not be ended (a send, a read for
    // an export): the program must leave without waiting for it (the records stay in the local
    // register).
    bool sendingLeftRunning() const { return m_sendingLeftRunning; }

    // How long talvera-cli goes on sending at its exit before it leaves the rest for later.
    static constexpr int ExitSendMs = 3000;
    // How long an export waits for the team register before it exports this computer's.
    static constexpr int ExportReadMs = 10000;

private:
    void openRegister(LuminaireRegister &luminaireRegister);
    void openRegister(OperationRunner &runner);
    void tellOpened(const QString &notice, const QString &problem);
    void saveTypedFields(OperationRunner &runner);
    QString localPath() const;
    void startSending(RegisterSender &sender, const LuminaireRegister &luminaireRegister);
    // What still waits, counted from the register (the sender's count when it cannot be read).
    qint64 finishSending(RegisterSender &sender, LuminaireRegister *local, int withinMs);
    // The team register's luminaires copied to this computer within ExportReadMs: the copy's
    // file, or empty with `problem` saying why.
    QString readTeamCopy(QString &problem);
    bool runCommand(Command command, OperationRunner &runner);
    OperationRunner::Request checkRequest() const;
    bool afterCheck(const OperationRecord &record);
    bool openReadingRegister(LuminaireRegister &luminaireRegister, bool &teamRead,
                             QString (*notRead)(const QString &));
    QJsonObject jsonObject(const OperationRecord &record) const;
    void print(const QByteArray &line);
    ExitCode ended(bool failed) const;
    static ExitCode copied(const RegisterCopy::Result &result);

    OperationRunner *m_runner = nullptr;
    bool m_sendingLeftRunning = false;
    // A luminaire of this run was not heard taking address 0 again.
    bool m_addressNotReset = false;
    // A luminaire of this run was checked and found not fit.
    bool m_notFit = false;
    bool m_certificateNotWritten = false;
};

#endif // CLISESSION_H
