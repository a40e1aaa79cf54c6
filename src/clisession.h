#ifndef CLISESSION_H
#define CLISESSION_H

#include "operations.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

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
        Stopped = 130
    };
    enum class Command { SerialNumber, Off, Standby, Alarm, Temperature, Version };

    QString port;
    QList<Command> commands;
    std::optional<QByteArray> serialNumber;
    bool json = false;
    bool keepGoing = false;

    static std::optional<Command> commandNamed(const QString &name);
    static QString commandName(Command command);
    static QStringList commandNames();

    // Empty when the commands can run as given; otherwise why not.
    QString usageProblem() const;
    // Stops early once `stop` is set; sets it itself when the output cannot be written.
    ExitCode run(std::atomic<bool> &stop);

private:
    struct Entry
    {
        Operations::LogKind kind;
        QString text;
    };

    bool runCommand(Command command, Operations &operations);
    void show(Operations::LogKind kind, const QString &text);
    void print(const QByteArray &line);
    ExitCode ended(bool failed) const;

    std::atomic<bool> *m_stop = nullptr;
    QList<Entry> m_entries;
    QJsonObject m_values;
};

#endif // CLISESSION_H
