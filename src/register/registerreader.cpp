/*
 * Builds the SQL that reads the register and turns its rows into records. Each column list is
 * paired with a function that reads the row by position, and each SQL text with placeholders has a
 * bind function that must be given the same search, period or day. The luminaire(), forEach...()
 * and due reads run in one order: readable(), prepare, bind, exec, visit the rows, then
 * readFailed() if the query broke. lastAnswered(), lastCheck() and operationsFrom() check only
 * that the file is open, and answer a failed query as nothing found. The static functions touch no
 * reader state, so other connections can run the same SQL.
 */
#include "registerreader.h"
#include "registerfile.h"
#include "serialnumber.h"
#include "timeformat.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

namespace {

template <typename T> std::optional<T> optionalFrom(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.value<T>();
}

// The position in this list is the index luminaireFromRow() reads, from 0 for serial_number to 14
// for check_interval_days. A column put in the middle shifts all that follow, so change both
// together.
const char luminaireColumnList[] =
    "serial_number, first_seen, last_seen, place, note, firmware_version, temperature, "
    "temperature_at, light_mode, last_operation, last_outcome, last_checked_at, last_verdict, "
    "next_due, check_interval_days";

// A row of a query or of a model's record, in the order of luminaireColumnList.
template <typename Row> LuminaireRecord luminaireFromRow(const Row &row)
{
    // Row can be a QSqlQuery or a QSqlRecord because both offer value(int); nothing else of them
    // may be used here.
    LuminaireRecord l;
    l.serialNumber = SerialNumber::fromStored(row.value(0).toString());
    l.firstSeen = TimeFormat::fromStored(row.value(1));
    l.lastSeen = TimeFormat::fromStored(row.value(2));
    l.place = row.value(3).toString();
    l.note = row.value(4).toString();
    l.firmwareVersion = optionalFrom<QString>(row.value(5));
    l.temperature = optionalFrom<double>(row.value(6));
    l.temperatureAt = TimeFormat::fromStored(row.value(7));
    l.mode = optionalFrom<int>(row.value(8));
    // A NULL name is not looked up, which leaves the field as a new LuminaireRecord has it. The
    // outcome and the verdict below are treated alike.
    if (!row.value(9).isNull())
        l.lastOperation = operationKindNamed(row.value(9).toString());
    if (!row.value(10).isNull())
        l.lastOutcome = OperationRecord::outcomeNamed(row.value(10).toString());
    l.lastChecked = TimeFormat::fromStored(row.value(11));
    if (!row.value(12).isNull())
        l.lastVerdict = verdictNamed(row.value(12).toString());
    l.nextDue = TimeFormat::dateFromStored(row.value(13));
    // The column was added to existing tables without a default, so it can be NULL, which toInt()
    // reads as 0.
    l.checkIntervalDays = row.value(14).toInt();
    return l;
}

// Read by index in operationFromRow(), 0 to 14. The order is not that of the table, where outcome
// stands right after answered, and the local id is left out, so SELECT * could not take its place.
const char operationColumnList[] =
    "uuid, started_at, duration_ms, operation, serial_number, answered, previous_mode, "
    "light_mode, temperature, firmware_version, port, host, user_name, entries, outcome";

// A row in the order of operationColumnList.
template <typename Row> OperationRecord operationFromRow(const Row &row)
{
    OperationRecord r;
    r.id = QUuid::fromString(row.value(0).toString());
    r.started = TimeFormat::fromStored(row.value(1));
    r.durationMs = row.value(2).toLongLong();
    // An operation name that is not recognised still yields a record, under SerialNumber, so that
    // one odd row does not drop out of a history.
    r.kind = operationKindNamed(row.value(3).toString()).value_or(OperationKind::SerialNumber);
    r.serialNumber = SerialNumber::fromStored(row.value(4).toString());
    r.answered = row.value(5).toBool();
    r.previousMode = optionalFrom<int>(row.value(6));
    r.mode = optionalFrom<int>(row.value(7));
    r.temperature = optionalFrom<double>(row.value(8));
    r.firmwareVersion = optionalFrom<QString>(row.value(9));
    r.port = row.value(10).toString();
    r.host = row.value(11).toString();
    r.user = row.value(12).toString();
    r.entries = OperationRecord::entriesFromStored(row.value(13).toString());
    // The rest of the outcome follows from the log lines; a luminaire left in doubt does not.
    if (OperationRecord::outcomeNamed(row.value(14).toString()) == OperationRecord::AddressNotReset)
        r.addressReset = false;
    return r;
}

// Indexes 0 to 12 are read back by checkFromRow(). The last two, verdict and next_due, are in the
// list because the same columns serve for writing a check.
const char checkColumnList[] =
    "uuid, serial_number, checked_at, plan_name, plan_version, plan_hash, interval_days, steps, "
    "technician, place, note, host, user_name, verdict, next_due";

// A row in the order of checkColumnList; the verdict and the due date follow from the rest.
template <typename Row> CheckRecord checkFromRow(const Row &row)
{
    CheckRecord c;
    c.id = QUuid::fromString(row.value(0).toString());
    c.serialNumber = SerialNumber::fromStored(row.value(1).toString());
    c.checked = TimeFormat::fromStored(row.value(2));
    c.planName = row.value(3).toString();
    c.planVersion = row.value(4).toString();
    c.planHash = row.value(5).toString();
    c.intervalDays = row.value(6).toInt();
    c.steps = CheckRecord::stepsFromStored(row.value(7).toString());
    c.technician = row.value(8).toString();
    c.place = row.value(9).toString();
    c.note = row.value(10).toString();
    c.host = row.value(11).toString();
    c.user = row.value(12).toString();
    return c;
}

// Read by index in editFrom(), 0 to 6.
const char editColumnList[] = "uuid, serial_number, field, value, changed_at, host, user_name";

} // namespace

// Only a reference is kept, so the file must outlive the reader.
RegisterReader::RegisterReader(RegisterFile &file)
    : m_file(file)
{}

// An OR of two tests, without outer parentheses: a caller that joins it to other conditions with
// AND must add them. instr() looks for a plain substring, so % and _ in a search have no special
// meaning, as they would with LIKE.
QString RegisterReader::searchCondition()
{
    return QStringLiteral("(:serial <> '' AND instr(serial_number, :serial) > 0) OR "
                          "instr(search_text, :text) > 0");
}

// Must lower the text just as searchText() does. If only one of them changes, searches stop
// matching the search_text already stored.
QString RegisterReader::searchPattern(const QString &search)
{
    return search.toLower();
}

QString RegisterReader::searchText(const QString &place, const QString &note)
{
    // The line break keeps a search from matching across the two. Place "Hall 1" and note "2
    // lamps" become "hall 1\n2 lamps", in which "12" is not found; joined directly they would hold
    // "hall 12 lamps".
    return (place + QLatin1Char('\n') + note).toLower();
}

void RegisterReader::bindSearch(QSqlQuery &query, const QString &search)
{
    // Static, so the pattern is compiled once and not at every search.
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
    // The spaces go from the serial number only. "12 ab" is looked for as "12AB" among serial
    // numbers and as "12 ab" in places and notes; "lamp 3" is not hex once joined, so only its
    // text counts. A word such as "bad" is also hex and is looked for in both.
    QString serial = search;
    serial.remove(QLatin1Char(' '));
    // Only hex digits can be part of a serial number; anything else is looked for in the place
    // and note alone, and each row is spared the comparison.
    const bool hex = hexDigits.match(serial).hasMatch();
    query.bindValue(QStringLiteral(":serial"), hex ? serial.toUpper() : QStringLiteral(""));
    query.bindValue(QStringLiteral(":text"), searchPattern(search));
}

QString RegisterReader::luminaireSelect()
{
    return QStringLiteral("SELECT %1 FROM luminaires").arg(QLatin1String(luminaireColumnList));
}

QString RegisterReader::luminaireColumns()
{
    return QLatin1String(luminaireColumnList);
}

LuminaireRecord RegisterReader::luminaireFrom(const QSqlRecord &record)
{
    return luminaireFromRow(record);
}

LuminaireRecord RegisterReader::luminaireFrom(const QSqlQuery &query)
{
    return luminaireFromRow(query);
}

QString RegisterReader::historySelect()
{
    // A default Period has neither end, so the serial number stays the only placeholder.
    return historySelect(Period());
}

// The period includes its start and excludes its end, so an operation on the border of two
// adjoining periods belongs to the later one alone. Times are compared as stored text, which
// relies on TimeFormat::stored() giving text that sorts in time order.
QString RegisterReader::historySelect(const Period &period)
{
    QString sql = QStringLiteral("SELECT %1 FROM operations WHERE serial_number = ?")
                      .arg(QLatin1String(operationColumnList));
    if (period.start().isValid())
        sql += QStringLiteral(" AND started_at >= ?");
    if (period.end().isValid())
        sql += QStringLiteral(" AND started_at < ?");
    // Operations started at the same moment are ordered by id, the last recorded first, so that
    // the order is the same at every read.
    return sql + QStringLiteral(" ORDER BY started_at DESC, id DESC");
}

// Values go in by position, so the tests here must mirror those of historySelect(period), in the
// same order and with the same period. Otherwise a value lands on the wrong placeholder.
void RegisterReader::bindHistory(QSqlQuery &query, const QByteArray &serialNumber,
                                 const Period &period)
{
    query.addBindValue(SerialNumber::stored(serialNumber));
    if (period.start().isValid())
        query.addBindValue(TimeFormat::stored(period.start()));
    if (period.end().isValid())
        query.addBindValue(TimeFormat::stored(period.end()));
}

// EXISTS rather than a join, so a luminaire with ten operations in the period is still one row.
// The inner query refers to luminaires by its table name, so the outer query must not give that
// table an alias.
QString RegisterReader::metIn(const Period &period)
{
    QStringList conditions;
    if (period.start().isValid())
        conditions.append(QStringLiteral("o.started_at >= :since"));
    if (period.end().isValid())
        conditions.append(QStringLiteral("o.started_at < :until"));
    // With no end there is nothing to put after the last AND, and the SQL would not parse. Callers
    // take the empty string as no condition, which also lets in luminaires without operations.
    if (conditions.isEmpty())
        return {};
    // Only operations the luminaire answered in: one it did not is no meeting.
    return QStringLiteral("EXISTS (SELECT 1 FROM operations o WHERE o.serial_number = "
                          "luminaires.serial_number AND o.answered <> 0 AND %1)")
        .arg(conditions.join(QStringLiteral(" AND ")));
}

// Binds just the names metIn() wrote for the same period; for all time it binds nothing.
void RegisterReader::bindPeriod(QSqlQuery &query, const Period &period)
{
    if (period.start().isValid())
        query.bindValue(QStringLiteral(":since"), TimeFormat::stored(period.start()));
    if (period.end().isValid())
        query.bindValue(QStringLiteral(":until"), TimeFormat::stored(period.end()));
}

QString RegisterReader::operationColumns()
{
    return QLatin1String(operationColumnList);
}

OperationRecord RegisterReader::operationFrom(const QSqlRecord &record)
{
    return operationFromRow(record);
}

OperationRecord RegisterReader::operationFrom(const QSqlQuery &query)
{
    return operationFromRow(query);
}

QString RegisterReader::editColumns()
{
    return QLatin1String(editColumnList);
}

FieldEdit RegisterReader::editFrom(const QSqlQuery &query)
{
    FieldEdit edit;
    edit.id = QUuid::fromString(query.value(0).toString());
    edit.serialNumber = SerialNumber::fromStored(query.value(1).toString());
    // A field name that is not recognised is read as an edit of the note.
    edit.field = FieldEdit::fieldNamed(query.value(2).toString()).value_or(FieldEdit::Field::Note);
    edit.value = query.value(3).toString();
    edit.changedAt = TimeFormat::fromStored(query.value(4));
    edit.host = query.value(5).toString();
    edit.user = query.value(6).toString();
    return edit;
}

bool RegisterReader::readable()
{
    // Cleared first, so that a problem found afterwards belongs to this read and not to an earlier
    // one.
    m_file.clearReadProblem();
    return m_file.isOpen() && m_file.followReplaced();
}

bool RegisterReader::readFailed(QSqlQuery &query)
{
    // Copied before the query is finished and replaced, after which the error is gone.
    const QSqlError error = query.lastError();
    // Done with before the file can be set aside under it.
    query.finish();
    // Assigning an empty query releases the old one's hold on the connection. The caller's own
    // query is replaced, so it must not be used after this call.
    query = QSqlQuery(QSqlDatabase());
    return m_file.failReading(error);
}

// nullopt stands both for a luminaire the register does not have and for a failed read; a failed
// exec is told through the file. The serial number is the primary key, so one row at most is
// found.
std::optional<LuminaireRecord> RegisterReader::luminaire(const QByteArray &serialNumber)
{
    if (!readable())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    query.prepare(luminaireSelect() + QStringLiteral(" WHERE serial_number = ?"));
    query.addBindValue(SerialNumber::stored(serialNumber));
    if (!query.exec()) {
        readFailed(query);
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return luminaireFromRow(query);
}

QList<LuminaireRecord> RegisterReader::luminaires(const QString &search)
{
    QList<LuminaireRecord> list;
    // The result is dropped here, so a read that breaks off leaves the rows met before it. A
    // caller that must know the list is whole uses forEachLuminaire() and its return value.
    forEachLuminaire(search, [&list](const LuminaireRecord &l) { list.append(l); });
    return list;
}

bool RegisterReader::forEachLuminaire(const QString &search,
                                      const std::function<void(const LuminaireRecord &)> &visit)
{
    return forEachLuminaire(search, Period(), visit);
}

// visit runs while the query is still open, and rows already visited are not taken back when a
// later one fails. On false, the caller has to treat what it received as incomplete.
bool RegisterReader::forEachLuminaire(const QString &search, const Period &period,
                                      const std::function<void(const LuminaireRecord &)> &visit)
{
    if (!readable())
        return false;
    QSqlQuery query(m_file.database());
    // Rows are passed on one by one without being cached, which keeps a large register out of
    // memory. It has to be set before the query is prepared.
    query.setForwardOnly(true);
    QStringList conditions;
    // AND binds tighter than OR: without the parentheses a match by serial number would count
    // whatever the period, and only a match by text would be held to it.
    if (!search.isEmpty())
        conditions.append(QLatin1Char('(') + searchCondition() + QLatin1Char(')'));
    if (const QString met = metIn(period); !met.isEmpty())
        conditions.append(met);
    QString sql = luminaireSelect();
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY serial_number");
    query.prepare(sql);
    // The search placeholders are in the SQL only when there is a search, so the same test guards
    // their binding; bindPeriod() makes its own.
    if (!search.isEmpty())
        bindSearch(query, search);
    bindPeriod(query, period);
    if (!query.exec())
        return readFailed(query);
    while (query.next())
        visit(luminaireFromRow(query));
    // A page that cannot be read ends the rows early: the reader must not take them for all.
    return query.lastError().isValid() ? readFailed(query) : true;
}

QList<OperationRecord> RegisterReader::history(const QByteArray &serialNumber)
{
    QList<OperationRecord> list;
    forEachOperation(serialNumber, [&list](const OperationRecord &r) { list.append(r); });
    return list;
}

bool RegisterReader::forEachOperation(const QByteArray &serialNumber,
                                      const std::function<void(const OperationRecord &)> &visit)
{
    return forEachOperation(serialNumber, Period(), visit);
}

bool RegisterReader::forEachOperation(const QByteArray &serialNumber, const Period &period,
                                      const std::function<void(const OperationRecord &)> &visit)
{
    if (!readable())
        return false;
    QSqlQuery query(m_file.database());
    query.setForwardOnly(true);
    query.prepare(historySelect(period));
    bindHistory(query, serialNumber, period);
    if (!query.exec())
        return readFailed(query);
    while (query.next())
        visit(operationFromRow(query));
    // next() returns false both at the end of the rows and at an error, and only lastError() tells
    // them apart.
    return query.lastError().isValid() ? readFailed(query) : true;
}

// The newest operation the luminaire answered, passing over later ones it did not. A read problem
// noted earlier is left as it was, since readable() is not called.
std::optional<OperationRecord> RegisterReader::lastAnswered(const QByteArray &serialNumber)
{
    if (!m_file.isOpen())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM operations WHERE serial_number = ? AND answered "
                                 "<> 0 ORDER BY started_at DESC, id DESC LIMIT 1")
                      .arg(QLatin1String(operationColumnList)));
    query.addBindValue(SerialNumber::stored(serialNumber));
    if (!query.exec() || !query.next())
        return std::nullopt;
    return operationFromRow(query);
}

// Goes by id, the order in which operations were recorded in this file, not by when they started.
// With no WHERE, operations without a serial number are included. SQLite takes a negative limit as
// no limit.
QList<OperationRecord> RegisterReader::recentOperations(int limit)
{
    QSqlQuery query(m_file.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM operations ORDER BY id DESC LIMIT ?")
                      .arg(QLatin1String(operationColumnList)));
    query.addBindValue(limit);
    return operationsFrom(query);
}

// Expects a query already prepared and bound, and runs it. A closed file or a failed exec gives an
// empty list.
QList<OperationRecord> RegisterReader::operationsFrom(QSqlQuery &query)
{
    QList<OperationRecord> list;
    if (!m_file.isOpen() || !query.exec())
        return list;
    while (query.next())
        list.append(operationFromRow(query));
    return list;
}

QString RegisterReader::checkColumns()
{
    return QLatin1String(checkColumnList);
}

CheckRecord RegisterReader::checkFrom(const QSqlQuery &query)
{
    return checkFromRow(query);
}

std::optional<CheckRecord> RegisterReader::lastCheck(const QByteArray &serialNumber)
{
    if (!m_file.isOpen())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    // The luminaire's own last check first: in the team's register that is the one counted as
    // last, which a computer whose clock ran ahead may have stamped later than it.
    query.prepare(QStringLiteral("SELECT %1 FROM checks WHERE serial_number = ? "
                                 "ORDER BY checked_at = (SELECT last_checked_at FROM luminaires "
                                 "WHERE serial_number = ?) DESC, checked_at DESC, id DESC LIMIT 1")
                      .arg(QLatin1String(checkColumnList)));
    // Bound twice, once for the checks and once for the inner query on luminaires. That comparison
    // gives 1 for the check stamped with last_checked_at and 0 for others, so with checks at 10:00
    // and 12:00 and last_checked_at 10:00, the 10:00 one is returned. If none matches, the latest
    // is.
    query.addBindValue(SerialNumber::stored(serialNumber));
    query.addBindValue(SerialNumber::stored(serialNumber));
    if (!query.exec() || !query.next())
        return std::nullopt;
    return checkFromRow(query);
}

// A comparison with NULL is not true, so a luminaire with no due date is found by its verdict
// alone, and one never checked, with neither, is not found. Parenthesised, so it can be joined
// with AND.
QString RegisterReader::dueCondition()
{
    return QStringLiteral("(next_due <= :due_by OR last_verdict IN (:not_fit, :not_checked))");
}

void RegisterReader::bindDue(QSqlQuery &query, const QDate &today, int days)
{
    // The last day counts: with 30 days from 1 March, a check due on 31 March is listed and one
    // due on 1 April is not. With 0 days, those due today are still listed.
    query.bindValue(QStringLiteral(":due_by"), TimeFormat::storedDate(today.addDays(days)));
    query.bindValue(QStringLiteral(":not_fit"), verdictName(Verdict::NotFit));
    query.bindValue(QStringLiteral(":not_checked"), verdictName(Verdict::NotChecked));
}

// Narrower than dueCondition() with 0 days: a check due today is not overdue yet. A last verdict
// that is not a pass counts as overdue whatever the date.
bool RegisterReader::isOverdue(const LuminaireRecord &luminaire, const QDate &today)
{
    if (luminaire.lastVerdict && !isPassing(*luminaire.lastVerdict))
        return true;
    // An invalid QDate sorts before every valid one, so without the first test a luminaire with no
    // due date would count as overdue.
    return luminaire.nextDue.isValid() && luminaire.nextDue < today;
}

// The order rests on next_due alone: IS NOT NULL gives 0 for a missing date and 1 for a set one,
// so luminaires without a due date lead, and the serial number settles equal days.
bool RegisterReader::forEachDue(const QDate &today, int days,
                                const std::function<void(const LuminaireRecord &)> &visit)
{
    if (!readable())
        return false;
    QSqlQuery query(m_file.database());
    query.setForwardOnly(true);
    // Those never passed first, then by the day they are due.
    query.prepare(luminaireSelect() + QStringLiteral(" WHERE ") + dueCondition() +
                  QStringLiteral(" ORDER BY next_due IS NOT NULL, next_due, serial_number"));
    bindDue(query, today, days);
    if (!query.exec())
        return readFailed(query);
    while (query.next())
        visit(luminaireFromRow(query));
    // A list cut short by a page that cannot be read is no list of what is due.
    return query.lastError().isValid() ? readFailed(query) : true;
}
