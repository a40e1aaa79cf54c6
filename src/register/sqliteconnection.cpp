/*
 * Opens one uniquely named QSQLITE connection in the constructor, finds it again by that name, and
 * unregisters it on destruction.
 */
#include "sqliteconnection.h"
#include "registerfile.h"

#include <QSqlError>
#include <QUuid>

SqliteConnection::SqliteConnection(const QString &path, Mode mode)
    : m_mark(path)
    , m_name(QStringLiteral("register-once-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(RegisterFile::BusyTimeoutMs);
    if (mode == ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // The driver reads these options only while opening, so they must precede open().
    db.setConnectOptions(options);
    if (!db.open())
        m_error = db.lastError().text();
}

SqliteConnection::~SqliteConnection()
{
    {
        // This handle must go out of scope before removeDatabase(); false avoids reopening a
        // closed connection.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool SqliteConnection::isOpen() const
{
    return database().isOpen();
}

// Callers must drop the returned handle before this object is destroyed.
QSqlDatabase SqliteConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}
