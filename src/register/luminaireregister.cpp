#include "luminaireregister.h"
#include "csvwriter.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

QVariant optionalValue(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}
QVariant optionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}
QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}
// An empty text, never SQL's NULL, where a value is always known.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
QVariant textOrNull(const QString &text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

bool LuminaireRegister::record(const OperationRecord &operation)
{
    if (!isOpen() || isServer())
        return false;
    bool written = writeRecord(operation);
    // Damage found while writing: the file is kept as it is and the record starts a new one.
    if (!written && m_file.foundDamage() && m_file.startAfresh())
        written = writeRecord(operation);
    if (written)
        m_file.clearProblem();
    return written;
}

bool LuminaireRegister::writeTogether(const std::function<bool(QSqlQuery &)> &writes)
{
    QSqlQuery query(database());
    // Taken at once, so that two programs recording together queue instead of deadlocking.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return m_file.fail(Texts::Register::notWritten, query);
    if (writes(query) && query.exec(QStringLiteral("COMMIT")))
        return true;
    m_file.fail(Texts::Register::notWritten, query);
    QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool LuminaireRegister::writeRecord(const OperationRecord &operation)
{
    return writeTogether([&operation](QSqlQuery &query) {
        query.prepare(addOperationSql());
        bindOperation(query, operation);
        if (!query.exec())
            return false;
        const QString serial = SerialNumber::stored(operation.serialNumber);
        if (!operation.answered || serial.isNull())
            return true;
        // What the luminaire last reported stays until it reports something new.
        query.prepare(QStringLiteral(
            "INSERT INTO luminaires (serial_number, first_seen, last_seen, firmware_version, "
            "temperature, temperature_at, light_mode, last_operation, last_outcome) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (serial_number) DO UPDATE SET "
            "first_seen = COALESCE(luminaires.first_seen, excluded.first_seen), "
            "last_seen = excluded.last_seen, "
            "firmware_version = COALESCE(excluded.firmware_version, luminaires.firmware_version), "
            "temperature = COALESCE(excluded.temperature, luminaires.temperature), "
            "temperature_at = COALESCE(excluded.temperature_at, luminaires.temperature_at), "
            "light_mode = COALESCE(excluded.light_mode, luminaires.light_mode), "
            "last_operation = excluded.last_operation, last_outcome = excluded.last_outcome"));
        const QString started = TimeFormat::stored(operation.started);
        query.addBindValue(serial);
        query.addBindValue(started);
        query.addBindValue(started);
        query.addBindValue(optionalValue(operation.firmwareVersion));
        query.addBindValue(optionalValue(operation.temperature));
        query.addBindValue(operation.temperature ? QVariant(started)
                                                 : QVariant(QMetaType::fromType<QString>()));
        query.addBindValue(optionalValue(operation.mode));
        query.addBindValue(operationKindName(operation.kind));
        query.addBindValue(OperationRecord::outcomeName(operation.outcome()));
        return query.exec();
    });
}

bool LuminaireRegister::setField(const QByteArray &serialNumber, Field field, const QString &value,
                                 const QString &host, const QString &user)
{
    if (!isOpen() || isServer())
        return false;
    Edit edit;
    edit.id = QUuid::createUuid();
    edit.serialNumber = serialNumber;
    edit.field = field;
    edit.value = value;
    edit.changedAt = QDateTime::currentDateTimeUtc();
    edit.host = host;
    edit.user = user;
    const bool written = writeTogether([&edit](QSqlQuery &query) {
        query.prepare(addEditSql());
        bindEdit(query, edit);
        if (!query.exec())
            return false;
        const QString serial = SerialNumber::stored(edit.serialNumber);
        // The column names come from this file alone; the value is always bound.
        query.prepare(QStringLiteral("INSERT INTO luminaires (serial_number, %1, %1_changed_at) "
                                     "VALUES (?, ?, ?) ON CONFLICT (serial_number) DO UPDATE SET "
                                     "%1 = excluded.%1, %1_changed_at = excluded.%1_changed_at")
                          .arg(FieldEdit::fieldName(edit.field)));
        query.addBindValue(serial);
        query.addBindValue(notNull(edit.value));
        query.addBindValue(TimeFormat::stored(edit.changedAt));
        if (!query.exec())
            return false;
        // SQLite lowers only ASCII; Cyrillic places are searched in lower case as Qt lowers them.
        query.prepare(QStringLiteral("SELECT place, note FROM luminaires WHERE serial_number = ?"));
        query.addBindValue(serial);
        if (!query.exec() || !query.next())
            return false;
        const QString text =
            RegisterReader::searchText(query.value(0).toString(), query.value(1).toString());
        query.prepare(
            QStringLiteral("UPDATE luminaires SET search_text = ? WHERE serial_number = ?"));
        query.addBindValue(text);
        query.addBindValue(serial);
        return query.exec();
    });
    if (written)
        m_file.clearProblem();
    return written;
}

QString LuminaireRegister::addOperationSql()
{
    return QStringLiteral(
        "INSERT INTO operations (uuid, started_at, duration_ms, operation, serial_number, "
        "answered, outcome, previous_mode, light_mode, temperature, firmware_version, port, host, "
        "user_name, entries) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

void LuminaireRegister::bindOperation(QSqlQuery &query, const OperationRecord &operation)
{
    query.addBindValue(operation.id.toString(QUuid::WithoutBraces));
    query.addBindValue(TimeFormat::stored(operation.started));
    query.addBindValue(operation.durationMs);
    query.addBindValue(operationKindName(operation.kind));
    query.addBindValue(textOrNull(SerialNumber::stored(operation.serialNumber)));
    query.addBindValue(operation.answered ? 1 : 0);
    query.addBindValue(OperationRecord::outcomeName(operation.outcome()));
    query.addBindValue(optionalValue(operation.previousMode));
    query.addBindValue(optionalValue(operation.mode));
    query.addBindValue(optionalValue(operation.temperature));
    query.addBindValue(optionalValue(operation.firmwareVersion));
    query.addBindValue(notNull(operation.port));
    query.addBindValue(notNull(operation.host));
    query.addBindValue(notNull(operation.user));
    query.addBindValue(OperationRecord::entriesStored(operation.entries));
}

QString LuminaireRegister::addEditSql()
{
    return QStringLiteral("INSERT INTO edits (uuid, serial_number, field, value, changed_at, "
                          "host, user_name) VALUES (?, ?, ?, ?, ?, ?, ?)");
}

void LuminaireRegister::bindEdit(QSqlQuery &query, const Edit &edit)
{
    query.addBindValue(edit.id.toString(QUuid::WithoutBraces));
    query.addBindValue(SerialNumber::stored(edit.serialNumber));
    query.addBindValue(FieldEdit::fieldName(edit.field));
    query.addBindValue(notNull(edit.value));
    query.addBindValue(TimeFormat::stored(edit.changedAt));
    query.addBindValue(notNull(edit.host));
    query.addBindValue(notNull(edit.user));
}

namespace {

QString csvTime(const QDateTime &time)
{
    return TimeFormat::shownWithSeconds(time);
}

// As the log shows it, with the decimal comma a Russian spreadsheet reads as a number.
QString csvTemperature(const std::optional<double> &celsius)
{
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

bool LuminaireRegister::exportLuminairesCsv(QIODevice *out, const QString &search)
{
    CsvWriter csv(out);
    csv.writeRow(
        titles({Column::SerialNumber, Column::Place, Column::Note, Column::FirmwareVersion,
                Column::Temperature, Column::TemperatureMeasured, Column::Mode,
                Column::LastOperation, Column::Outcome, Column::FirstSeen, Column::LastSeen}));
    const bool read = m_reader.forEachLuminaire(search, [&csv](const Luminaire &l) {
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
        const QList<OperationRecord> operations = m_reader.history(serialNumber);
        for (const OperationRecord &r : operations) {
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

std::optional<LuminaireRegister::Watermark> LuminaireRegister::watermark(const QString &registerId,
                                                                         const QString &setting)
{
    QSqlQuery query(database());
    // Until the server has said which register it is, the setting that last reached it tells.
    if (registerId.isEmpty()) {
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

std::optional<LuminaireRegister::Outbox>
LuminaireRegister::waitingRecords(const QString &registerId, int limit)
{
    if (!isOpen() || isServer())
        return std::nullopt;
    const std::optional<Watermark> mark = watermark(registerId, {});
    if (!mark)
        return std::nullopt;
    Outbox outbox;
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
    const int operationId = query.record().count() - 1;
    while (query.next()) {
        outbox.operations.append(RegisterReader::operationFrom(query));
        outbox.operationsThrough = query.value(operationId).toLongLong();
    }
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
