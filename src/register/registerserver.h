#ifndef REGISTERSERVER_H
#define REGISTERSERVER_H

#include "outbox.h"
#include "sendingmarks.h"
#include "serversetting.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// The team's register on a PostgreSQL server, reached through Qt's QPSQL driver. The server's
// tables come from server/register.sql, never from the tool: it only checks their version, reads
// them, and adds operations, edits and checks, each of which the server keeps once by its id.
class RegisterServer
{
public:
    // The version of server/register.sql this tool reads and writes.
    static constexpr int SchemaVersion = 4;
    enum Use { Reading, Adding };

    // Opens the connection named `connection` in the calling thread and checks that the server
    // holds a register of this schema version that the role may use so. Gives the register's id;
    // on failure an empty text, the connection closed and `problem` saying why: what to do on
    // its first line, the server's own words after it.
    static QString open(const QString &connection, const ServerSetting &setting, Use use,
                        QString &problem);
    static void close(const QString &connection);
    enum class Sent { Taken, Refused, Failed };
    // Adds the records in one transaction. Records the server already holds stay as they are.
    // Refused when a record cannot be taken however often it is sent (a value the server cannot
    // store, a rule of its tables); Failed for anything that may pass later (the connection, the
    // rights, a time limit), with `problem` saying why.
    static Sent add(const QString &connection, const QString &server, const Outbox &records,
                    QString &problem);
    // Adds the records one at a time in one transaction, leaving out each one refused for good
    // and saying why in `refused`. False, with nothing added, on anything that may pass later.
    static bool addEach(const QString &connection, const QString &server, const Outbox &records,
                        QList<SendingMarks::Refused> &refused, QString &problem);
    // Whether the server holds the record with this id.
    static std::optional<bool> holds(const QString &connection, const QString &server,
                                     SendingMarks::Kind kind, const QString &id, QString &problem);

private:
    static QString addSql(SendingMarks::Kind kind);

public:
    // What went wrong and what to do, in one sentence on the first line; the server's or libpq's
    // own words on the next.
    static QString problemText(const QString &server, const QSqlError &error);
};

#endif // REGISTERSERVER_H
