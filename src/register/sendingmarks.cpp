/*
 * Keeps, in the local register, how far each team register's server has received its records, and
 * hands out what is still to be sent. A row of `sending` holds three marks for a register id, one
 * record number each for operations, edits and checks. waitingRecords() reads past the marks and
 * returns the new ones in the Outbox; once the server has committed, markSent() or
 * markSentSettingAside() stores them, the latter also keeping refused records in `set_aside`.
 * lastDelivered() and markBack() serve the opposite case, where a mark has to be lowered.
 */
#include "sendingmarks.h"
#include "registerfile.h"
#include "registerreader.h"
#include "texts.h"

#include "timeformat.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The word is stored in set_aside.kind and, with an "s" added, names the kind's table and mark
// column. Changing one would orphan rows already set aside and break the SQL built through
// tableOf().
QString kindName(SendingMarks::Kind kind)
{
    // Without a default, a compiler with switch warnings on can point out a Kind added later;
    // Check leaves by break so that the function still ends in a return.
    switch (kind) {
    case SendingMarks::Kind::Operation:
        return QStringLiteral("operation");
    case SendingMarks::Kind::Edit:
        return QStringLiteral("edit");
    case SendingMarks::Kind::Check:
        break;
    }
    return QStringLiteral("check");
}

} // namespace

SendingMarks::SendingMarks(RegisterFile &file)
    : m_file(file)
{}

// Its mark's column carries the name too.
QString SendingMarks::tableOf(Kind kind)
{
    // Kind::Edit gives "edits", from which markBack() makes "edits_through".
    return kindName(kind) + QLatin1Char('s');
}

qint64 SendingMarks::through(const Watermark &mark, Kind kind)
{
    switch (kind) {
    case Kind::Operation:
        return mark.operations;
    case Kind::Edit:
        return mark.edits;
    case Kind::Check:
        break;
    }
    return mark.checks;
}

// The marks are this computer's: a team register read from its server has none.
bool SendingMarks::isLocal() const
{
    return m_file.isOpen() && !m_file.isServer();
}

// A register with no row yet is no failure: it gets a default-constructed Watermark, and nullopt
// is left for a query that failed. There is no isLocal() check here; the methods that call it from
// this class make theirs first.
std::optional<Watermark> SendingMarks::watermark(const QString &registerId, const QString &setting)
{
    QSqlQuery query(m_file.database());
    // Until the server has said which register it is, the setting that last reached it tells.
    if (registerId.isEmpty()) {
        // The highest rowid is the latest row because markSent() replaces rows; updating them in
        // place there would make this pick the wrong register.
        query.prepare(QStringLiteral("SELECT operations_through, edits_through, checks_through "
                                     "FROM sending WHERE setting = ? ORDER BY rowid DESC LIMIT 1"));
        query.addBindValue(setting);
    } else {
        query.prepare(QStringLiteral("SELECT operations_through, edits_through, checks_through "
                                     "FROM sending WHERE register_id = ?"));
        query.addBindValue(registerId);
    }
    if (!query.exec()) {
        m_file.fail(Texts::Register::notRead, query);
        return std::nullopt;
    }
    Watermark mark;
    if (query.next()) {
        mark.operations = query.value(0).toLongLong();
        mark.edits = query.value(1).toLongLong();
        mark.checks = query.value(2).toLongLong();
    }
    return mark;
}

std::optional<Outbox> SendingMarks::waitingRecords(const QString &registerId, int limit)
{
    if (!isLocal())
        return std::nullopt;
    const std::optional<Watermark> mark = watermark(registerId, {});
    if (!mark)
        return std::nullopt;
    Outbox outbox;
    // Starting from the stored marks lets a kind with nothing waiting keep its mark, so the whole
    // of `through` can be handed to markSent() afterwards.
    outbox.through = *mark;
    QSqlQuery query(m_file.database());
    query.setForwardOnly(true);
    // Each kind from its mark on, the record number last, after the columns the record is read
    // from.
    const auto readKind = [&](const QString &table, const QString &columns, qint64 after,
                              const auto &append, qint64 &through, QList<qint64> &ids) {
        // With a mark of 40, a limit of 3 and records up to 45, this reads 41, 42 and 43 and
        // leaves `through` at 43. The ascending order matters: with the limit it takes the oldest
        // first, so the new mark skips nothing.
        query.prepare(QStringLiteral("SELECT %1, id FROM %2 WHERE id > ? ORDER BY id LIMIT ?")
                          .arg(columns, table));
        query.addBindValue(after);
        query.addBindValue(limit);
        if (!query.exec())
            return m_file.fail(Texts::Register::notRead, query);
        // The id was put after the kind's own columns, so its index depends on how many there are:
        // 8 columns and the id make 9, index 8.
        const int idColumn = query.record().count() - 1;
        while (query.next()) {
            append(query);
            // Moves on with each row, so after the loop it holds the number of the last record
            // appended.
            through = query.value(idColumn).toLongLong();
            ids.append(through);
        }
        return true;
    };
    // The three kinds share one query object and are read in turn; the first failure stops the
    // rest, and the partly filled outbox is dropped rather than sent.
    if (!readKind(
            tableOf(Kind::Operation), RegisterReader::operationColumns(), mark->operations,
            [&](const QSqlQuery &q) { outbox.operations.append(RegisterReader::operationFrom(q)); },
            outbox.through.operations, outbox.operationIds) ||
        !readKind(
            tableOf(Kind::Edit), RegisterReader::editColumns(), mark->edits,
            [&](const QSqlQuery &q) { outbox.edits.append(RegisterReader::editFrom(q)); },
            outbox.through.edits, outbox.editIds) ||
        !readKind(
            tableOf(Kind::Check), RegisterReader::checkColumns(), mark->checks,
            [&](const QSqlQuery &q) { outbox.checks.append(RegisterReader::checkFrom(q)); },
            outbox.through.checks, outbox.checkIds))
        return std::nullopt;
    return outbox;
}

std::optional<qint64> SendingMarks::waitingCount(const QString &registerId, const QString &setting)
{
    if (!isLocal())
        return std::nullopt;
    const std::optional<Watermark> mark = watermark(registerId, setting);
    if (!mark)
        return std::nullopt;
    // Each kind is held at 0 separately, so a mark ahead of its table cannot cancel another kind's
    // backlog. With 120 operations and a mark of 100, no edits and a mark of 5, and 7 checks with
    // a mark of 4, the sum is 20 + 0 + 3 = 23.
    QSqlQuery query(m_file.database());
    // Records are only ever added, so their numbers run without gaps: the count is a difference,
    // found without reading a backlog that may hold days of work.
    query.prepare(QStringLiteral("SELECT max(0, ifnull((SELECT max(id) FROM operations), 0) - ?) "
                                 "+ max(0, ifnull((SELECT max(id) FROM edits), 0) - ?) "
                                 "+ max(0, ifnull((SELECT max(id) FROM checks), 0) - ?)"));
    query.addBindValue(mark->operations);
    query.addBindValue(mark->edits);
    query.addBindValue(mark->checks);
    if (!query.exec() || !query.next()) {
        m_file.fail(Texts::Register::notRead, query);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

// Compares and writes in one statement, so no other program can move the mark between the two. If
// the row holds 50 operations and `through` says 45, 50 stays. The join from (SELECT 1) yields one
// row even when the register has no mark yet, and ifnull then counts the old mark as 0.
bool SendingMarks::markSent(const QString &registerId, const QString &setting,
                            const Watermark &through)
{
    if (!isLocal())
        return false;
    QSqlQuery query(m_file.database());
    // Two programs sending from one file may finish out of order: the mark only moves forward.
    // The row is replaced rather than updated, so that its rowid tells which register the setting
    // reached last.
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO sending (register_id, setting, operations_through, edits_through, "
        "checks_through) "
        "SELECT :id, :setting, max(:operations, ifnull(sent.operations_through, 0)), "
        "max(:edits, ifnull(sent.edits_through, 0)), max(:checks, ifnull(sent.checks_through, 0)) "
        "FROM (SELECT 1) LEFT JOIN sending AS sent ON sent.register_id = :id"));
    query.bindValue(QStringLiteral(":id"), registerId);
    query.bindValue(QStringLiteral(":setting"), setting);
    query.bindValue(QStringLiteral(":operations"), through.operations);
    query.bindValue(QStringLiteral(":edits"), through.edits);
    query.bindValue(QStringLiteral(":checks"), through.checks);
    if (!query.exec())
        return m_file.fail(Texts::Register::notWritten, query);
    return true;
}

// Stores the refusals and the new marks in one transaction. Were the marks to move alone, a
// refused record would count as delivered with no trace of its refusal.
bool SendingMarks::markSentSettingAside(const QString &registerId, const QString &setting,
                                        const QList<Refused> &refused, const Watermark &through)
{
    if (!isLocal())
        return false;
    QSqlQuery query(m_file.database());
    // IMMEDIATE takes the write lock at the start, so another writer is met here, before anything
    // has been written.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return m_file.fail(Texts::Register::notWritten, query);
    // Refused again after a kill: kept aside once, with the server's latest reason.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO set_aside "
                                 "(register_id, kind, record_id, reason, set_aside_at) "
                                 "VALUES (?, ?, ?, ?, ?)"));
    bool written = true;
    for (const Refused &record : refused) {
        // Values are bound in the order of the columns above; exec() starts the positions over, so
        // the one prepared statement serves each record.
        query.addBindValue(registerId);
        query.addBindValue(kindName(record.kind));
        query.addBindValue(record.recordId);
        query.addBindValue(record.reason);
        query.addBindValue(TimeFormat::stored(QDateTime::currentDateTimeUtc()));
        // The assignment is intended: the result outlives the loop and decides below between
        // commit and rollback.
        if (!(written = query.exec()))
            break;
    }
    // The order carries the rule: marks move only after the refusals are written, and the commit
    // comes only after both. markSent() uses the same database connection, so its write belongs to
    // this transaction.
    if (!written || !markSent(registerId, setting, through) ||
        !query.exec(QStringLiteral("COMMIT"))) {
        m_file.fail(Texts::Register::notWritten, query);
        // Leaving the transaction open would keep the write lock and make the next BEGIN on this
        // connection fail.
        QSqlQuery(m_file.database()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

// count(*) returns a row even when nothing is set aside: the count is then 0 and the NULL reason
// becomes an empty string. nullopt means that the register could not be read.
std::optional<SendingMarks::SetAside> SendingMarks::setAside(const QString &registerId)
{
    if (!isLocal())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    query.prepare(QStringLiteral("SELECT count(*), (SELECT reason FROM set_aside "
                                 "WHERE register_id = :id ORDER BY rowid DESC LIMIT 1) "
                                 "FROM set_aside WHERE register_id = :id"));
    query.bindValue(QStringLiteral(":id"), registerId);
    if (!query.exec() || !query.next()) {
        m_file.fail(Texts::Register::notRead, query);
        return std::nullopt;
    }
    return SetAside{query.value(0).toLongLong(), query.value(1).toString()};
}

// Skips refused records, which the server does not hold although the mark has passed them. With
// atMost 45 and both 45 and 44 set aside, the answer is 43. An empty result gives number 0, a
// failed query nullopt.
std::optional<QPair<qint64, QString>> SendingMarks::lastDelivered(const QString &registerId,
                                                                  Kind kind, qint64 atMost)
{
    if (!isLocal())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    // The table is named by the kind, never by anything given; the values are bound.
    query.prepare(QStringLiteral("SELECT id, uuid FROM %1 WHERE id <= ? AND id NOT IN "
                                 "(SELECT record_id FROM set_aside WHERE register_id = ? AND "
                                 "kind = ?) ORDER BY id DESC LIMIT 1")
                      .arg(tableOf(kind)));
    query.addBindValue(atMost);
    query.addBindValue(registerId);
    query.addBindValue(kindName(kind));
    if (!query.exec()) {
        m_file.fail(Texts::Register::notRead, query);
        return std::nullopt;
    }
    if (!query.next())
        return QPair<qint64, QString>(0, QString());
    return QPair<qint64, QString>(query.value(0).toLongLong(), query.value(1).toString());
}

// Lowers a mark, which markSent() cannot do because it keeps the larger number. With `through` at
// 30, a mark of 45 becomes 30 and one of 20 stays; changing no row still returns true. An update
// keeps the rowid, so which register the setting reached last is unaffected.
bool SendingMarks::markBack(const QString &registerId, Kind kind, qint64 through)
{
    if (!isLocal())
        return false;
    QSqlQuery query(m_file.database());
    // arg() fills both %1 places with the column's name, which SQL cannot take as a bound value;
    // the number is bound twice, to set and to compare.
    query.prepare(QStringLiteral("UPDATE sending SET %1_through = ? WHERE register_id = ? AND "
                                 "%1_through > ?")
                      .arg(tableOf(kind)));
    query.addBindValue(through);
    query.addBindValue(registerId);
    query.addBindValue(through);
    if (!query.exec())
        return m_file.fail(Texts::Register::notWritten, query);
    return true;
}
