/*
 * Writes operations, their checks and edits of a luminaire's fields to the local SQLite register.
 * Each write passes through writeSafely(), which sees to the state of the file, and
 * writeTogether(), which makes its statements one transaction. Within it the record itself is
 * inserted first, then the luminaire's row in `luminaires` is brought up to date from it. The
 * add...Sql() and bind...() methods are also used by RegisterServer for the server's tables, so a
 * change to them reaches both registers.
 */
#include "registerwriter.h"
#include "registerfile.h"
#include "registerreader.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace {

// A missing value becomes a null of the column's type, stored as SQL's NULL. A value of 0 is still
// a value and is stored as 0.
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
// Only a null text becomes NULL; an empty one is stored as empty.
QVariant textOrNull(const QString &text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// As many placeholders as there are columns named, for their values bound in that order.
QString placeholders(const QString &columns)
{
    // Columns are counted by their commas: "a, b, c" has two, which gives "?, ?, ?". A column list
    // must therefore hold no other commas.
    return QStringList(columns.count(QLatin1Char(',')) + 1, QStringLiteral("?"))
        .join(QStringLiteral(", "));
}

} // namespace

RegisterWriter::RegisterWriter(RegisterFile &file)
    : m_file(file)
{}

bool RegisterWriter::record(const OperationRecord &operation)
{
    // Writing may fill in the place and note of the operation's check, so a copy is written and
    // the caller's record stays as it was.
    OperationRecord written = operation;
    return record(written);
}

// Here the caller's own record is filled in: after a successful write its check carries the place
// and note that were stored.
bool RegisterWriter::record(OperationRecord &operation)
{
    return writeSafely([this, &operation] { return writeRecord(operation); });
}

bool RegisterWriter::writeSafely(const std::function<bool()> &write)
{
    // followReplaced() is reached only for an open local file. A server's register is never
    // written from here; its records go through RegisterServer.
    if (!m_file.isOpen() || m_file.isServer() || !m_file.followReplaced())
        return false;
    // `write` may run twice, so it must bear repeating. The first run's transaction was rolled
    // back, and a place or note it had already filled in is kept, as placeCheck() fills only null
    // ones.
    bool written = write();
    // Damage found while writing: the file is kept as it is and the record starts a new one.
    if (!written && m_file.foundDamage() && m_file.startAfresh())
        written = write();
    // The problem is cleared only after success; otherwise it stays for the caller to show.
    if (written)
        m_file.clearProblem();
    return written;
}

bool RegisterWriter::writeTogether(const std::function<bool(QSqlQuery &)> &writes)
{
    // The one query is handed to `writes` for all its statements, so that when one fails the error
    // reported below is that statement's.
    QSqlQuery query(m_file.database());
    // Taken at once, so that two programs recording together queue instead of deadlocking.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return m_file.fail(Texts::Register::notWritten, query);
    if (writes(query) && query.exec(QStringLiteral("COMMIT")))
        return true;
    // The error is noted before rolling back. The rollback also covers a failed COMMIT, which can
    // leave the transaction open and would block the next BEGIN.
    m_file.fail(Texts::Register::notWritten, query);
    QSqlQuery(m_file.database()).exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool RegisterWriter::writeRecord(OperationRecord &operation)
{
    // The operation is kept whatever came of it; the luminaire's row and the check follow only if
    // the luminaire answered and its serial number is known.
    return writeTogether([&operation](QSqlQuery &query) {
        query.prepare(addOperationSql());
        bindOperation(query, operation);
        if (!query.exec())
            return false;
        const QString serial = SerialNumber::stored(operation.serialNumber);
        // A luminaire that never answered was not met, nor judged.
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
        // The start time serves as both first and last seen. On a row that exists, COALESCE keeps
        // the first_seen already there, or fills it in when writeEdit() made the row before the
        // luminaire was met.
        const QString started = TimeFormat::stored(operation.started);
        query.addBindValue(serial);
        query.addBindValue(started);
        query.addBindValue(started);
        query.addBindValue(optionalValue(operation.firmwareVersion));
        query.addBindValue(optionalValue(operation.temperature));
        // The time goes with the reading, so the two change together. After 41.5 at 10:00 and an
        // operation at 11:00 without a reading, the row says last seen 11:00, temperature 41.5 as
        // of 10:00.
        query.addBindValue(operation.temperature ? QVariant(started)
                                                 : QVariant(QMetaType::fromType<QString>()));
        query.addBindValue(optionalValue(operation.mode));
        query.addBindValue(operationKindName(operation.kind));
        query.addBindValue(OperationRecord::outcomeName(operation.outcome()));
        if (!query.exec())
            return false;
        // placeCheck() goes first because writeCheck() stores the place and note it fills in. It
        // finds the luminaire's row because the statement above has just made or updated it.
        return !operation.check ||
               (placeCheck(query, *operation.check, serial) && writeCheck(query, *operation.check));
    });
}

// Where the luminaire hangs as the check is written, unless the check was given it.
bool RegisterWriter::placeCheck(QSqlQuery &query, CheckRecord &check, const QString &serial)
{
    // Null means "not given". An empty text was given and is kept, so a check can state that there
    // is no note.
    if (!check.place.isNull() && !check.note.isNull())
        return true;
    query.prepare(QStringLiteral("SELECT place, note FROM luminaires WHERE serial_number = ?"));
    query.addBindValue(serial);
    if (!query.exec() || !query.next())
        return false;
    // Each is filled on its own: a check that came with a place but no note keeps its place. A
    // NULL in the row becomes an empty text, so the check no longer counts as lacking it.
    if (check.place.isNull())
        check.place = notNull(query.value(0).toString());
    if (check.note.isNull())
        check.note = notNull(query.value(1).toString());
    return true;
}

// In the operation's transaction: a check is never kept without the operation that made it.
bool RegisterWriter::writeCheck(QSqlQuery &query, const CheckRecord &check)
{
    query.prepare(addCheckSql());
    bindCheck(query, check);
    if (!query.exec())
        return false;
    // Only a pass moves the due date; any check is the luminaire's last.
    const std::optional<QDate> due = check.nextDue();
    // Without a due date both parameters are NULL, and COALESCE leaves next_due and the interval
    // as the last pass set them, while last_checked_at and last_verdict change with each check.
    query.prepare(QStringLiteral(
        "UPDATE luminaires SET last_checked_at = ?, last_verdict = ?, "
        "next_due = COALESCE(?, next_due), check_interval_days = COALESCE(?, check_interval_days) "
        "WHERE serial_number = ?"));
    query.addBindValue(TimeFormat::stored(check.checked));
    query.addBindValue(verdictName(check.verdict()));
    query.addBindValue(due ? QVariant(TimeFormat::storedDate(*due))
                           : QVariant(QMetaType::fromType<QString>()));
    // The interval is tied to the due date, so the row does not show an interval that its next_due
    // was not counted from.
    query.addBindValue(due ? QVariant(check.intervalDays) : QVariant(QMetaType::fromType<int>()));
    // The check must carry the same serial number as its operation: an UPDATE that matches no row
    // is no error in SQL.
    query.addBindValue(SerialNumber::stored(check.serialNumber));
    return query.exec();
}

bool RegisterWriter::setField(const QByteArray &serialNumber, FieldEdit::Field field,
                              const QString &value, const QString &host, const QString &user)
{
    // The edit is made once, outside the write, so a second run after damage stores the same id
    // and time. The time is UTC.
    FieldEdit edit;
    edit.id = QUuid::createUuid();
    edit.serialNumber = serialNumber;
    edit.field = field;
    edit.value = value;
    edit.changedAt = QDateTime::currentDateTimeUtc();
    edit.host = host;
    edit.user = user;
    return writeSafely([this, &edit] { return writeEdit(edit); });
}

bool RegisterWriter::writeEdit(const FieldEdit &edit)
{
    // The edit is kept as a row of its own in `edits`, while `luminaires` holds just the latest
    // value. A luminaire not met yet gets its row here, with the serial number and this field.
    return writeTogether([&edit](QSqlQuery &query) {
        query.prepare(addEditSql());
        bindEdit(query, edit);
        if (!query.exec())
            return false;
        // For a field named place, the statement below sets place and place_changed_at; arg() puts
        // the name in at each %1.
        const QString serial = SerialNumber::stored(edit.serialNumber);
        // The column is named by the field, never by what was typed, which is always bound.
        query.prepare(QStringLiteral("INSERT INTO luminaires (serial_number, %1, %1_changed_at) "
                                     "VALUES (?, ?, ?) ON CONFLICT (serial_number) DO UPDATE SET "
                                     "%1 = excluded.%1, %1_changed_at = excluded.%1_changed_at")
                          .arg(FieldEdit::fieldName(edit.field)));
        query.addBindValue(serial);
        // A cleared field is stored as an empty text, the same as in the `edits` row.
        query.addBindValue(notNull(edit.value));
        query.addBindValue(TimeFormat::stored(edit.changedAt));
        if (!query.exec())
            return false;
        // SQLite lowers only ASCII; Cyrillic places are searched in lower case as Qt lowers them.
        query.prepare(QStringLiteral("SELECT place, note FROM luminaires WHERE serial_number = ?"));
        // Both texts are read back because the edit carries only one of them and the search text
        // is made from the two. The read sees the value just written, being in the same
        // transaction.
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
}

QString RegisterWriter::addOperationSql()
{
    // The column list is the reader's, so what is written and what is read name the same columns
    // in the same order.
    const QString columns = RegisterReader::operationColumns();
    return QStringLiteral("INSERT INTO operations (%1) VALUES (%2)")
        .arg(columns, placeholders(columns));
}

// Values are bound by position: their order and number, 15 here, must follow
// RegisterReader::operationColumns(). A value out of place would land in a neighbouring column,
// often without an error. The outcome is worked out from the record at this point.
void RegisterWriter::bindOperation(QSqlQuery &query, const OperationRecord &operation)
{
    query.addBindValue(operation.id.toString(QUuid::WithoutBraces));
    query.addBindValue(TimeFormat::stored(operation.started));
    query.addBindValue(operation.durationMs);
    query.addBindValue(operationKindName(operation.kind));
    // The serial number may be missing, when the luminaire never gave one, and is then NULL; port,
    // host and user are never NULL.
    query.addBindValue(textOrNull(SerialNumber::stored(operation.serialNumber)));
    query.addBindValue(operation.answered ? 1 : 0);
    query.addBindValue(optionalValue(operation.previousMode));
    query.addBindValue(optionalValue(operation.mode));
    query.addBindValue(optionalValue(operation.temperature));
    query.addBindValue(optionalValue(operation.firmwareVersion));
    query.addBindValue(notNull(operation.port));
    query.addBindValue(notNull(operation.host));
    query.addBindValue(notNull(operation.user));
    query.addBindValue(OperationRecord::entriesStored(operation.entries));
    query.addBindValue(OperationRecord::outcomeName(operation.outcome()));
}

QString RegisterWriter::addCheckSql()
{
    const QString columns = RegisterReader::checkColumns();
    return QStringLiteral("INSERT INTO checks (%1) VALUES (%2)")
        .arg(columns, placeholders(columns));
}

// Follows RegisterReader::checkColumns(), again 15 values. The verdict and the due date are worked
// out from the check, so the local row and the server's agree.
void RegisterWriter::bindCheck(QSqlQuery &query, const CheckRecord &check)
{
    const std::optional<QDate> due = check.nextDue();
    query.addBindValue(check.id.toString(QUuid::WithoutBraces));
    query.addBindValue(SerialNumber::stored(check.serialNumber));
    query.addBindValue(TimeFormat::stored(check.checked));
    query.addBindValue(notNull(check.planName));
    query.addBindValue(notNull(check.planVersion));
    query.addBindValue(notNull(check.planHash));
    query.addBindValue(check.intervalDays);
    query.addBindValue(CheckRecord::stepsStored(check.steps));
    query.addBindValue(notNull(check.technician));
    query.addBindValue(notNull(check.place));
    query.addBindValue(notNull(check.note));
    query.addBindValue(notNull(check.host));
    query.addBindValue(notNull(check.user));
    query.addBindValue(verdictName(check.verdict()));
    // A check that sets no due date stores NULL here, where writeCheck() leaves the luminaire's
    // own date alone.
    query.addBindValue(due ? QVariant(TimeFormat::storedDate(*due))
                           : QVariant(QMetaType::fromType<QString>()));
}

QString RegisterWriter::addEditSql()
{
    const QString columns = RegisterReader::editColumns();
    return QStringLiteral("INSERT INTO edits (%1) VALUES (%2)").arg(columns, placeholders(columns));
}

// Seven values in the order of RegisterReader::editColumns().
void RegisterWriter::bindEdit(QSqlQuery &query, const FieldEdit &edit)
{
    query.addBindValue(edit.id.toString(QUuid::WithoutBraces));
    query.addBindValue(SerialNumber::stored(edit.serialNumber));
    query.addBindValue(FieldEdit::fieldName(edit.field));
    query.addBindValue(notNull(edit.value));
    query.addBindValue(TimeFormat::stored(edit.changedAt));
    query.addBindValue(notNull(edit.host));
    query.addBindValue(notNull(edit.user));
}
