#ifndef SQLITECONNECTION_H
#define SQLITECONNECTION_H

#include "connectedfiles.h"

#include <QSqlDatabase>
#include <QString>

// A connection of its own to one SQLite file, for work that opens a file once (looking at what a
// file is, copying a register) on whichever thread it runs; closed and removed with the object.
class SqliteConnection
{
public:
    enum Mode { ReadOnly, ReadWrite };

    SqliteConnection(const QString &path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool isOpen() const;
    // What SQLite said when the file did not open.
    QString error() const { return m_error; }
    QSqlDatabase database() const;

private:
    ConnectedFiles::Mark m_mark;
    QString m_name;
    QString m_error;
};

#endif // SQLITECONNECTION_H
