#include "damagedregister.h"
#include "registerfile.h"
#include "sqliteconnection.h"
#include "timeformat.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <limits>

namespace {

using Look = DamagedRegister::Look;

// SQLite's primary result codes for a file another connection holds.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;

bool isBusy(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == SqliteBusy || code == SqliteLocked;
}

QStringList columnsOf(QSqlQuery &query, const QString &table)
{
    QStringList columns;
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return columns;
    while (query.next())
        columns.append(query.value(1).toString());
    return columns;
}

// Rows read from the start until the first that cannot be, then from the end back to it.
qint64 carryTable(const QSqlDatabase &from, QSqlQuery &write, const QString &table, bool &whole,
                  bool *keptNumbers = nullptr)
{
    QSqlQuery read(from);
    read.setForwardOnly(true);
    const QStringList theirs = columnsOf(read, table);
    if (theirs.isEmpty()) {
        // A table a register of its version has, gone: its rows are lost.
        whole = whole && read.lastError().type() == QSqlError::NoError;
        return 0;
    }
    // Records keep their local numbers, which the marks of what the team's server holds count
    // in, unless another program started the new register first: then they are numbered after
    // its own, and sent again whole (the server keeps each once).
    bool keepNumbers = keptNumbers != nullptr;
    if (keepNumbers) {
        keepNumbers = write.exec(QStringLiteral("SELECT count(*) FROM ") + table) && write.next() &&
                      write.value(0).toLongLong() == 0;
        *keptNumbers = *keptNumbers && keepNumbers;
    }
    QStringList columns;
    for (const QString &column : columnsOf(write, table)) {
        if (theirs.contains(column) && (column != QLatin1String("id") || keepNumbers))
            columns.append(column);
    }
    const QString list = columns.join(QStringLiteral(", "));
    const QString insert =
        QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
            .arg(table, list,
                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    qint64 carried = 0;
    const auto copyRow = [&] {
        write.prepare(insert);
        for (int c = 0; c < columns.size(); ++c)
            write.addBindValue(read.value(c + 1));
        if (write.exec())
            carried += write.numRowsAffected();
    };
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 ").arg(list, table);
    qint64 last = std::numeric_limits<qint64>::min();
    if (read.exec(select + QStringLiteral("ORDER BY rowid"))) {
        while (read.next()) {
            copyRow();
            last = read.value(0).toLongLong();
        }
    }
    if (read.lastError().type() == QSqlError::NoError)
        return carried;
    whole = false;
    read.prepare(select + QStringLiteral("WHERE rowid > ? ORDER BY rowid DESC"));
    read.addBindValue(last);
    if (read.exec()) {
        while (read.next())
            copyRow();
    }
    return carried;
}

} // namespace

Look DamagedRegister::setAside(const QString &path)
{
    Look look;
    if (!QFileInfo::exists(path)) {
        look.found = Look::Sound;
        return look;
    }
    {
        const SqliteConnection alone(path, SqliteConnection::ReadWrite);
        if (!alone.isOpen()) {
            look.why = alone.error();
            return look;
        }
        QSqlQuery query(alone.database());
        // Held from the first read on until the connection closes: no other connection, in this
        // program or another, is open on it meanwhile, and none can open while it is renamed.
        query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        QStringList found;
        QSqlError error;
        if (query.exec(QStringLiteral("BEGIN EXCLUSIVE")) &&
            query.exec(QStringLiteral("PRAGMA quick_check"))) {
            while (query.next())
                found.append(query.value(0).toString());
            error = query.lastError();
        } else {
            error = query.lastError();
        }
        query.finish();
        QSqlQuery(alone.database()).exec(QStringLiteral("ROLLBACK"));
        if (error.type() == QSqlError::NoError && found == QStringList{QStringLiteral("ok")}) {
            look.found = Look::Sound;
            return look;
        }
        if (error.type() != QSqlError::NoError && !RegisterFile::isDamage(error)) {
            look.why = error.text();
            look.found = isBusy(error) ? Look::InUse : Look::Sound;
            return look;
        }
        look.why = error.type() != QSqlError::NoError ? error.text()
                                                      : found.mid(0, 3).join(QStringLiteral("; "));
        // What the journal still holds goes into the file it belongs to, and the journal with it,
        // while the file is still where every program looks for it: a register started after it
        // must never replay it.
        query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const bool journalFolded =
            query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && query.next() &&
            query.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
        query.finish();
        look.aside = RegisterFile::nameBeside(path, "damaged");
        if (!QFile::rename(path, look.aside)) {
            look.found = Look::NotRenamed;
            return look;
        }
        if (journalFolded) {
            // What is left is this connection's own journal, emptied when it committed.
            QFile::remove(path + QStringLiteral("-journal"));
        } else {
            for (const char *journal : {"-wal", "-journal"}) {
                const QString own = path + QLatin1String(journal);
                if (QFileInfo::exists(own))
                    QFile::rename(own, look.aside + QLatin1String(journal));
            }
        }
        QFile::remove(path + QStringLiteral("-shm"));
    }
    look.found = Look::SetAside;
    return look;
}

DamagedRegister::Carried DamagedRegister::carry(const QString &aside, const QSqlDatabase &into)
{
    Carried carried;
    const SqliteConnection from(aside, SqliteConnection::ReadOnly);
    QSqlQuery write(into);
    if (!from.isOpen() || !write.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        carried.whole = false;
        return carried;
    }
    const QSqlDatabase source = from.database();
    bool keptNumbers = true;
    carried.luminaires = carryTable(source, write, QStringLiteral("luminaires"), carried.whole);
    carried.operations =
        carryTable(source, write, QStringLiteral("operations"), carried.whole, &keptNumbers);
    carried.edits = carryTable(source, write, QStringLiteral("edits"), carried.whole, &keptNumbers);
    carried.checks =
        carryTable(source, write, QStringLiteral("checks"), carried.whole, &keptNumbers);
    // How far the team's servers hold these records, and what they refused: the rest is sent.
    if (keptNumbers) {
        carryTable(source, write, QStringLiteral("sending"), carried.whole);
        carryTable(source, write, QStringLiteral("set_aside"), carried.whole);
    }
    if (!write.exec(QStringLiteral("COMMIT"))) {
        QSqlQuery(into).exec(QStringLiteral("ROLLBACK"));
        carried = Carried();
        carried.whole = false;
    }
    return carried;
}
