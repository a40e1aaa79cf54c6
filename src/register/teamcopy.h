#ifndef TEAMCOPY_H
#define TEAMCOPY_H

#include "serversetting.h"

#include <QDateTime>
#include <QString>

// This computer's copy of the team register, which the register window and the exports read in
// place of the server: a register file like this computer's own, kept up to date from the server
// in the background, so that nobody waits on a server to read, search or export. Each update
// fetches only what changed on the server since the last one, in short statements each within
// the server's time limits.
class TeamCopy
{
public:
    // Rows fetched in one statement.
    static constexpr int LuminairesAtOnce = 2000;
    static constexpr int RecordsAtOnce = 1000;

    // What is copied: the luminaires alone (for their export), or their histories too.
    enum class Scope { Luminaires, Everything };

    struct Result
    {
        // The copy's file; empty when the update failed, with `problem` saying why.
        QString path;
        QDateTime readAt;
        QString problem;
    };

    // Where the copy of the team register known by its id is kept on this computer.
    static QString pathFor(const QString &registerId);

    // Brings the copy up to date from the server, on a connection of the calling thread named
    // `connection`. `progressed`, when given, is called after each statement the server answered.
    static Result update(const QString &connection, const ServerSetting &setting, Scope scope,
                         const std::function<void()> &progressed = {});
};

#endif // TEAMCOPY_H
