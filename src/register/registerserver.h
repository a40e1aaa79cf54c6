#ifndef REGISTERSERVER_H
#define REGISTERSERVER_H

#include "outbox.h"
#include "serversetting.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// The team's register on a PostgreSQL server, reached through Qt's QPSQL driver. The server's
// tables come from server/register.sql, never from the tool: it only checks their version, reads
// them, and adds operations and edits, each of which the server keeps once by its id.
class RegisterServer
{
public:
    // The version of server/register.sql this tool reads and writes.
    static constexpr int SchemaVersion = 1;
    enum Use { Reading, Adding };

    // Opens the connection named `connection` in the calling thread and checks that the server
    // holds a register of this schema version that the role may use so. Gives the register's id;
    // on failure an empty text, the connection closed and `problem` saying why: what to do on
    // its first line, the server's own words after it.
    static QString open(const QString &connection, const ServerSetting &setting, Use use,
                        QString &problem);
    static void close(const QString &connection);
    // Adds the records in one transaction. Records the server already holds stay as they are.
    static bool add(const QString &connection, const QString &server, const Outbox &records,
                    QString &problem);

    // What went wrong and what to do, in one sentence on the first line; the server's or libpq's
    // own words on the next.
    static QString problemText(const QString &server, const QSqlError &error);
};

#endif // REGISTERSERVER_H
