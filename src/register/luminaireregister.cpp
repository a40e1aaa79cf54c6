/*
 * Writes luminaires and their operations as CSV, and keeps count of how much of this register a
 * team server has taken. Both exports write a title row and then one row per record, in the same
 * column order. For sending, watermark() finds the last record numbers already taken,
 * waitingRecords() reads the next batch above them, and markSent() moves them on once that batch
 * is held by the server. Operations and edits are numbered apart, so each has its own mark. The
 * sending calls refuse a register that is closed or is itself the server.
 */
#include "luminaireregister.h"
#include "csvwriter.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString csvTime(const QDateTime &time)
{
    return TimeFormat::shownWithSeconds(time);
}

// As the log shows it, with the decimal comma a Russian spreadsheet reads as a number.
QString csvTemperature(const std::optional<double> &celsius)
{
    // A temperature that was not measured leaves an empty cell, so it cannot be taken for zero
    // degrees.
    if (!celsius)
        return {};
    return Texts::temperature(*celsius, true);
}

QString csvMode(const std::optional<int> &mode)
{
    return mode ? Texts::Line::lightMode(*mode) : QString();
}

using Column = Texts::Register::Column;

QStringList titles(std::initializer_list<Column> columns)
{
    QStringList list;
    for (Column column : columns)
        list.append(Texts::Register::column(column));
    return list;
}

} // namespace

// Rows are written as the reader visits them, so a failed read can leave some rows already in the
// output. The result is true only when the read reached its end and the writer reports no trouble.
bool LuminaireRegister::exportLuminairesCsv(QIODevice *out, const QString &search)
{
    CsvWriter csv(out);
    csv.writeRow(
        titles({Column::SerialNumber, Column::Place, Column::Note, Column::FirmwareVersion,
                Column::Temperature, Column::TemperatureMeasured, Column::Mode,
                Column::LastOperation, Column::Outcome, Column::FirstSeen, Column::LastSeen}));
    const bool read = m_reader.forEachLuminaire(search, [&csv](const Luminaire &l) {
        // These eleven values stand in the order of the titles above; a column added to one list
        // must go into the other at the same position.
        csv.writeRow({SerialNumber::shown(l.serialNumber), CsvWriter::text(l.place),
                      CsvWriter::text(l.note),
                      CsvWriter::text(l.firmwareVersion.value_or(QString())),
                      csvTemperature(l.temperature), csvTime(l.temperatureAt), csvMode(l.mode),
                      l.lastOperation ? Texts::Operation::title(*l.lastOperation) : QString(),
                      l.lastOutcome ? OperationRecord::outcomeText(*l.lastOutcome) : QString(),
                      csvTime(l.firstSeen), csvTime(l.lastSeen)});
    });
    return read && csv.ok();
}

bool LuminaireRegister::exportHistoryCsv(QIODevice *out, const QList<QByteArray> &serialNumbers)
{
    CsvWriter csv(out);
    csv.writeRow(
        titles({Column::SerialNumber, Column::Started, Column::Duration, Column::Operation,
                Column::Outcome, Column::PreviousMode, Column::Mode, Column::Temperature,
                Column::FirmwareVersion, Column::Port, Column::Host, Column::User, Column::Log}));
    for (const QByteArray &serialNumber : serialNumbers) {
        // The history of one luminaire at a time is held in memory, and the rows follow the order
        // of the serial numbers given.
        const QList<OperationRecord> operations = m_reader.history(serialNumber);
        for (const OperationRecord &r : operations) {
            // The whole log of an operation goes into one cell, a line for each entry, so an
            // operation stays one record of the table.
            QStringList lines;
            for (const OperationRecord::Entry &entry : r.entries)
                lines.append(
                    plainLogLine(entry.kind, entry.text, r.started.toLocalTime().time()).trimmed());
            csv.writeRow({SerialNumber::shown(r.serialNumber), csvTime(r.started),
                          QString::number(r.durationMs), Texts::Operation::title(r.kind),
                          OperationRecord::outcomeText(r.outcome()), csvMode(r.previousMode),
                          csvMode(r.mode), csvTemperature(r.temperature),
                          CsvWriter::text(r.firmwareVersion.value_or(QString())), r.port, r.host,
                          r.user, CsvWriter::text(lines.join(QLatin1Char('\n')))});
        }
    }
    return csv.ok();
}

// Returns nothing only when the query fails. A register with no row in the table gets the mark as
// it is first made, which is how one that was never sent to is told from one that could not be
// read.
std::optional<LuminaireRegister::Watermark> LuminaireRegister::watermark(const QString &registerId,
                                                                         const QString &setting)
{
    QSqlQuery query(database());
    // Until the server has said which register it is, the setting that last reached it tells.
    if (registerId.isEmpty()) {
        // One setting may have rows for several registers; the row added last is taken.
        query.prepare(QStringLiteral("SELECT operations_through, edits_through FROM sending "
                                     "WHERE setting = ? ORDER BY rowid DESC LIMIT 1"));
        query.addBindValue(setting);
    } else {
        query.prepare(QStringLiteral(
            "SELECT operations_through, edits_through FROM sending WHERE register_id = ?"));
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
    }
    return mark;
}

// Reads without changing the mark: asking again before markSent() gives the same records, so a
// batch that failed to arrive is offered once more.
std::optional<LuminaireRegister::Outbox>
LuminaireRegister::waitingRecords(const QString &registerId, int limit)
{
    if (!isOpen() || isServer())
        return std::nullopt;
    const std::optional<Watermark> mark = watermark(registerId, {});
    if (!mark)
        return std::nullopt;
    Outbox outbox;
    // The outbox starts from the present mark, so when nothing waits its numbers stay where they
    // were and do not fall back to zero.
    outbox.operationsThrough = mark->operations;
    outbox.editsThrough = mark->edits;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The record number last, after the columns the record is read from.
    query.prepare(QStringLiteral("SELECT %1, id FROM operations WHERE id > ? ORDER BY id LIMIT ?")
                      .arg(RegisterReader::operationColumns()));
    query.addBindValue(mark->operations);
    query.addBindValue(limit);
    if (!query.exec()) {
        m_file.fail(Texts::Register::notRead, query);
        return std::nullopt;
    }
    // Counted from the result, so the number is still found when columns are added to the record's
    // own list.
    const int operationId = query.record().count() - 1;
    while (query.next()) {
        outbox.operations.append(RegisterReader::operationFrom(query));
        outbox.operationsThrough = query.value(operationId).toLongLong();
    }
    // The limit applies to edits afresh, so an outbox can hold up to twice the limit in records.
    query.prepare(QStringLiteral("SELECT %1, id FROM edits WHERE id > ? ORDER BY id LIMIT ?")
                      .arg(RegisterReader::editColumns()));
    query.addBindValue(mark->edits);
    query.addBindValue(limit);
    if (!query.exec()) {
        m_file.fail(Texts::Register::notRead, query);
        return std::nullopt;
    }
    const int editId = query.record().count() - 1;
    while (query.next()) {
        outbox.edits.append(RegisterReader::editFrom(query));
        outbox.editsThrough = query.value(editId).toLongLong();
    }
    return outbox;
}

std::optional<qint64> LuminaireRegister::waitingCount(const QString &registerId,
                                                      const QString &setting)
{
    if (!isOpen() || isServer())
        return std::nullopt;
    const std::optional<Watermark> mark = watermark(registerId, setting);
    if (!mark)
        return std::nullopt;
    QSqlQuery query(database());
    // Records are only ever added, so their numbers run without gaps: the count is a difference,
    // found without reading a backlog that may hold days of work.
    query.prepare(QStringLiteral("SELECT max(0, ifnull((SELECT max(id) FROM operations), 0) - ?) "
                                 "+ max(0, ifnull((SELECT max(id) FROM edits), 0) - ?)"));
    query.addBindValue(mark->operations);
    query.addBindValue(mark->edits);
    if (!query.exec() || !query.next()) {
        m_file.fail(Texts::Register::notRead, query);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

// To be called only once the server holds everything up to both numbers: waitingRecords() does not
// offer records at or below them again.
bool LuminaireRegister::markSent(const QString &registerId, const QString &setting,
                                 qint64 operationsThrough, qint64 editsThrough)
{
    if (!isOpen() || isServer())
        return false;
    QSqlQuery query(database());
    // Two programs sending from one file may finish out of order: the mark only moves forward.
    query.prepare(QStringLiteral(
        "INSERT INTO sending (register_id, setting, operations_through, edits_through) "
        "VALUES (?, ?, ?, ?) ON CONFLICT (register_id) DO UPDATE SET setting = excluded.setting, "
        "operations_through = max(sending.operations_through, excluded.operations_through), "
        "edits_through = max(sending.edits_through, excluded.edits_through)"));
    query.addBindValue(registerId);
    query.addBindValue(setting);
    query.addBindValue(operationsThrough);
    query.addBindValue(editsThrough);
    if (!query.exec())
        return m_file.fail(Texts::Register::notWritten, query);
    return true;
}
