/*
 * Shows the register's luminaires as a table that can be searched, filtered, sorted and edited in
 * two columns. The setters and sort() store what is wanted and call refresh(), which runs the
 * query built by shownQuery(); forEachShown() runs the same query again for a caller that wants
 * the records themselves. Cells are found by column name in the result and turned into text by
 * data(). Rows are read from one register while edits are saved to the other, and a saved edit is
 * laid over the stored value until the next refresh. Queries must be let go before the register
 * under them changes.
 */
#include "luminairetablemodel.h"
#include "enteredtext.h"
#include "registerreader.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"
#include "workplace.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

using Title = Texts::Register::Column;

using Model = LuminaireTableModel;

// The name serves both to sort in SQL and to find the value in the result, so it must be spelled
// as in the register.
struct ColumnInfo
{
    Model::Column column;
    const char *name;
    // Left unset for the columns about checks, whose titles come from checkColumnTitle().
    std::optional<Title> title;
};

// Each sortable by its column in the register, which is indexed or cheap to sort.
constexpr ColumnInfo columns[Model::ColumnCount] = {
    {Model::SerialNumber, "serial_number", Title::SerialNumber},
    {Model::Place, "place", Title::Place},
    {Model::LastVerdict, "last_verdict", std::nullopt},
    {Model::NextDue, "next_due", std::nullopt},
    {Model::LastChecked, "last_checked_at", std::nullopt},
    {Model::Note, "note", Title::Note},
    {Model::FirmwareVersion, "firmware_version", Title::Firmware},
    {Model::Temperature, "temperature", Title::Temperature},
    {Model::LastOperation, "last_operation", Title::LastOperation},
    {Model::LastOutcome, "last_outcome", Title::Outcome},
    {Model::LastSeen, "last_seen", Title::LastSeen},
};

// The enum alone orders the columns: this table follows it, or the build stops.
constexpr bool inEnumOrder()
{
    // The table is indexed by the enum's value elsewhere, so a row out of place would sort by one
    // column and show another.
    for (int c = 0; c < Model::ColumnCount; ++c) {
        if (columns[c].column != c)
            return false;
    }
    return true;
}
static_assert(inEnumOrder());

QString checkColumnTitle(int column)
{
    switch (column) {
    case LuminaireTableModel::LastChecked:
        return Texts::Check::lastCheckColumn();
    case LuminaireTableModel::LastVerdict:
        return Texts::Check::verdictColumn();
    case LuminaireTableModel::NextDue:
        return Texts::Check::nextDueColumn();
    default:
        return {};
    }
}

QString serialNumberShown(const QVariant &stored)
{
    // The register keeps the number as hexadecimal text: "0A1F" becomes the two bytes 0A and 1F
    // before it is formatted.
    return SerialNumber::shown(QByteArray::fromHex(stored.toString().toLatin1()));
}

} // namespace

LuminaireTableModel::LuminaireTableModel(LuminaireRegister *reading, LuminaireRegister *recording,
                                         QObject *parent)
    : QSqlQueryModel(parent)
    , m_reading(reading)
    , m_recording(recording)
{
    // Set before the first refresh, which leaves early when the register cannot be read; stored()
    // takes -1 as no such column and gives an empty value.
    std::fill(std::begin(m_queryColumn), std::end(m_queryColumn), -1);
    refresh();
}

void LuminaireTableModel::setReadingRegister(LuminaireRegister *reading)
{
    // The old query goes first, while the register it reads is still the current one.
    letGo();
    m_reading = reading;
    refresh();
}

void LuminaireTableModel::letGo()
{
    // A query without a connection: one left behind on the old connection would reach for it
    // when it is cleared or deleted.
    setQuery(QSqlQuery(QSqlDatabase()));
}

void LuminaireTableModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    refresh();
}

void LuminaireTableModel::setPeriod(const Period &period)
{
    if (period == m_period)
        return;
    m_period = period;
    refresh();
}

void LuminaireTableModel::setDueWithin(std::optional<int> days)
{
    if (days == m_dueWithin)
        return;
    m_dueWithin = days;
    refresh();
}

void LuminaireTableModel::setToday(const QDate &today)
{
    m_today = today;
    refresh();
}

QDate LuminaireTableModel::today() const
{
    // A day set by setToday() holds until it is changed; without one the date is asked for each
    // time, so the marks follow the calendar past midnight.
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void LuminaireTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // The same order is skipped only while a query is active, so sorting again after a failed read
    // tries the register once more.
    if (column == m_sortColumn && order == m_sortOrder && query().isActive())
        return;
    m_sortColumn = Column(column);
    m_sortOrder = order;
    refresh();
}

// May return a query that is inactive because the register is closed or the SQL failed; the caller
// has to check. Scrolling needs a query that can go back, while a single pass can do with a
// forward one.
QSqlQuery LuminaireTableModel::shownQuery(bool forwardOnly) const
{
    const QSqlDatabase db = m_reading->readingDatabase();
    if (!db.isOpen())
        return QSqlQuery();
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    QString sql = RegisterReader::luminaireSelect();
    QStringList conditions;
    // The parentheses keep an OR within the search from reaching past the AND that joins it to the
    // other conditions.
    if (!m_search.isEmpty())
        conditions.append(QLatin1Char('(') + RegisterReader::searchCondition() + QLatin1Char(')'));
    if (const QString met = RegisterReader::metIn(m_period); !met.isEmpty())
        conditions.append(met);
    if (m_dueWithin)
        conditions.append(RegisterReader::dueCondition());
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const QLatin1String direction(m_sortOrder == Qt::AscendingOrder ? " ASC" : " DESC");
    // A column name cannot be bound as a value, so it is put into the text, and it comes only from
    // the fixed table above. Sorting by place upwards ends the query with "ORDER BY place ASC,
    // serial_number ASC".
    sql += QStringLiteral(" ORDER BY ") + QLatin1String(columns[m_sortColumn].name) + direction;
    // Luminaires with the same place, or none yet, stay in the order of their serial numbers.
    if (m_sortColumn != SerialNumber)
        sql += QStringLiteral(", ") + QLatin1String(columns[SerialNumber].name) + direction;
    if (!query.prepare(sql))
        return query;
    // The search and the due limit are bound under the same tests that added their conditions, and
    // in the same order, so values and placeholders stay matched.
    if (!m_search.isEmpty())
        RegisterReader::bindSearch(query, m_search);
    RegisterReader::bindPeriod(query, m_period);
    if (m_dueWithin)
        RegisterReader::bindDue(query, today(), *m_dueWithin);
    query.exec();
    return query;
}

void LuminaireTableModel::refresh()
{
    // Saved edits are laid over the rows only until the register is read again; from here on its
    // own values are shown.
    m_typed[0].clear();
    m_typed[1].clear();
    QSqlQuery query = shownQuery(false);
    // A damaged file is set aside as the query finds it, and the new register is read instead.
    if (!query.isActive()) {
        clear();
        // One more try is made, and only if a register is open after the failure. If that fails
        // too the table stays empty, and nothing loops.
        if (readFailed(query, true))
            query = shownQuery(false);
    }
    if (!query.isActive()) {
        clear();
        return;
    }
    setQuery(std::move(query));
    const QSqlRecord fields = record();
    // Found anew by name after each query, so the order of fields in the SELECT may differ from
    // the order of columns shown.
    for (int c = 0; c < ColumnCount; ++c)
        m_queryColumn[c] = fields.indexOf(QLatin1String(columns[c].name));
    m_intervalColumn = fields.indexOf(QLatin1String("check_interval_days"));
}

// Rows come from a new query, not from those on screen. When it returns false, some luminaires may
// have been visited already, and what the visitor gathered is incomplete.
bool LuminaireTableModel::forEachShown(
    const std::function<void(const LuminaireRegister::Luminaire &)> &visit)
{
    QSqlQuery query = shownQuery(true);
    if (!query.isActive()) {
        readFailed(query, false);
        return false;
    }
    while (query.next())
        visit(RegisterReader::luminaireFrom(query));
    // next() returns false both at the end and on an error, and only the last error tells the two
    // apart.
    if (!query.lastError().isValid())
        return true;
    readFailed(query, false);
    return false;
}

// Takes the caller's query by reference because that query itself must be released, not a copy of
// it. Returns whether there is an open register to try again with.
bool LuminaireTableModel::readFailed(QSqlQuery &query, bool tell)
{
    // Copied first, since the error is lost with the query it came from.
    const QSqlError error = query.lastError();
    // Done with, and the rows shown too, before a damaged file can be set aside under them.
    query = QSqlQuery(QSqlDatabase());
    if (!error.isValid())
        return false;
    clear();
    // Has to come before takeReadFailure(), which hands out what is recorded here.
    m_reading->readingFailed(error);
    if (tell)
        emit registerUnreadable(m_reading->takeReadFailure());
    return m_reading->isOpen();
}

QVariant LuminaireTableModel::stored(int row, Column column) const
{
    if (row < 0 || m_queryColumn[column] < 0)
        return {};
    // Goes to the base class with the column's place in the result, not its place in the table.
    // Asking data() instead would give the formatted text, and data() itself calls this.
    return QSqlQueryModel::data(createIndex(row, m_queryColumn[column]), Qt::DisplayRole);
}

QByteArray LuminaireTableModel::serialNumber(int row) const
{
    return QByteArray::fromHex(stored(row, SerialNumber).toString().toLatin1());
}

// Compares in the stored form, so no row has to be decoded. QSqlQueryModel fetches an SQLite
// result in steps, and rowCount() covers the rows fetched so far: -1 means the luminaire is not
// among those.
int LuminaireTableModel::rowOf(const QByteArray &serialNumber) const
{
    const QString wanted = SerialNumber::stored(serialNumber);
    for (int row = 0; row < rowCount(); ++row) {
        if (stored(row, SerialNumber).toString() == wanted)
            return row;
    }
    return -1;
}

int LuminaireTableModel::columnCount(const QModelIndex &parent) const
{
    // The fixed number of columns, whatever else the query returns for inner use, such as the
    // check interval.
    return parent.isValid() ? 0 : ColumnCount;
}

// The one place that decides which columns can be edited: flags(), setData() and the overlay of
// typed text all follow it.
std::optional<LuminaireRegister::Field> LuminaireTableModel::fieldOf(int column)
{
    if (column == Place)
        return LuminaireRegister::Field::Place;
    if (column == Note)
        return LuminaireRegister::Field::Note;
    return std::nullopt;
}

std::optional<EnteredText::Field> LuminaireTableModel::enteredField(int column)
{
    const auto field = fieldOf(column);
    if (!field)
        return std::nullopt;
    return *field == LuminaireRegister::Field::Place ? EnteredText::Field::Place
                                                     : EnteredText::Field::Note;
}

QVariant LuminaireTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= ColumnCount)
        return {};
    const auto column = Column(index.column());
    if (role == Qt::TextAlignmentRole && column == Temperature)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Answered for any column, so a whole row can be marked alike.
    if (role == DueRole)
        return dueMark(index.row(), role);
    // Why a row stands out, in every cell of it, for whoever cannot tell it by its colour.
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        const QString reason = overdueReason(index.row());
        if (role == Qt::AccessibleDescriptionRole)
            return reason.isEmpty() ? QVariant() : QVariant(reason);
        // A place or a note longer than its column is read whole here.
        const QString text = fieldOf(column) ? data(index, Qt::DisplayRole).toString() : QString();
        // An overdue row gives its reason below the cell's own text. Only when there is none does
        // the due date column tell the days left instead.
        if (!reason.isEmpty())
            return text.isEmpty() ? reason : text + QLatin1Char('\n') + reason;
        if (column == NextDue)
            return dueMark(index.row(), role);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    QVariant value = stored(index.row(), column);
    // Settled before the check for null, so text typed into a cell that was empty in the register
    // is shown. Editing starts from this text too.
    if (const auto field = fieldOf(column)) {
        const QHash<QString, QString> &typed = m_typed[int(*field)];
        const auto it = typed.constFind(stored(index.row(), SerialNumber).toString());
        return it != typed.constEnd() ? *it : value.toString();
    }
    // Without this a missing temperature would be converted to 0 and shown as if it had been
    // measured.
    if (value.isNull())
        return QString();
    switch (column) {
    case SerialNumber:
        return serialNumberShown(value);
    case Temperature:
        return Texts::temperature(value.toDouble());
    case LastOperation: {
        const auto kind = operationKindNamed(value.toString());
        // A name this program does not know is shown as it is stored, so the cell does not look
        // empty; outcomes and verdicts below do the same.
        return kind ? Texts::Operation::title(*kind) : value.toString();
    }
    case LastOutcome: {
        const auto outcome = OperationRecord::outcomeNamed(value.toString());
        return outcome ? OperationRecord::outcomeText(*outcome) : value.toString();
    }
    case LastSeen:
    case LastChecked:
        return TimeFormat::shown(TimeFormat::fromStored(value));
    case LastVerdict: {
        const auto verdict = verdictNamed(value.toString());
        return verdict ? Texts::Check::verdict(*verdict) : value.toString();
    }
    case NextDue:
        return TimeFormat::shownDate(TimeFormat::dateFromStored(value));
    default:
        return value;
    }
}

QVariant LuminaireTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return columns[section].title ? Texts::Register::column(*columns[section].title)
                                          : checkColumnTitle(section);
        if (role == ColumnNameRole)
            return QString::fromLatin1(columns[section].name);
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}

Qt::ItemFlags LuminaireTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QSqlQueryModel::flags(index);
    if (index.isValid() && fieldOf(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// The order matters: unchanged text is accepted without recording an edit, refused text never
// reaches the register, and the cell changes only after the register has saved it.
bool LuminaireTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto field = fieldOf(index.column());
    if (!index.isValid() || role != Qt::EditRole || !field)
        return false;
    const QString text = value.toString();
    if (text == data(index, Qt::EditRole).toString())
        return true;
    if (const QString problem = EnteredText::check(text, *enteredField(index.column()));
        !problem.isEmpty()) {
        emit fieldRefused(problem);
        return false;
    }
    const QByteArray serial = serialNumber(index.row());
    // Saved to the recording register, which need not be the one the rows are read from.
    if (!m_recording->setField(serial, *field, text, Workplace::host(), Workplace::user())) {
        emit fieldNotSaved(m_recording->problem());
        return false;
    }
    // Keyed by the stored form of the serial number, as data() looks it up. The query is not run
    // again, so the row keeps its place even when the table is sorted by the column just edited.
    m_typed[int(*field)].insert(SerialNumber::stored(serial), text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit fieldSaved(serial);
    return true;
}

// Where the row's check stands today: the one reading behind its mark, its tooltip and its reason.
LuminaireTableModel::Standing LuminaireTableModel::standing(int row) const
{
    Standing standing;
    const QDate due = TimeFormat::dateFromStored(stored(row, NextDue));
    standing.verdict = verdictNamed(stored(row, LastVerdict).toString());
    const QDate now = today();
    standing.failed = standing.verdict && !isPassing(*standing.verdict);
    // Without a due date the days left stay unset, which the callers keep apart from 0, due today.
    if (due.isValid()) {
        standing.daysLeft = int(now.daysTo(due));
        const int interval =
            m_intervalColumn < 0
                ? 0
                : QSqlQueryModel::data(createIndex(row, m_intervalColumn), Qt::DisplayRole).toInt();
        const int left = *standing.daysLeft;
        // Soon means less than a tenth of the interval is left, reckoned in whole numbers. For 365
        // days, 36 left gives 360 and is soon, while 37 gives 370 and is not. A date already past
        // is overdue, not soon, and an unknown interval is never soon.
        standing.soon = left >= 0 && interval > 0 && left * 10 < interval;
    }
    return standing;
}

QVariant LuminaireTableModel::dueMark(int row, int role) const
{
    const Standing s = standing(row);
    // A failed check counts as overdue whatever its date, even with no date at all. Due today is
    // not overdue yet.
    const bool overdue = s.failed || (s.daysLeft && *s.daysLeft < 0);
    if (role == DueRole)
        return int(overdue ? Due::Overdue : s.soon ? Due::Soon : Due::NotYet);
    if (!s.daysLeft)
        return {};
    // Three days past the date is -3 days left, told as 3 days overdue.
    if (*s.daysLeft < 0)
        return Texts::Check::overdue(-*s.daysLeft);
    return Texts::Check::dueIn(*s.daysLeft);
}

QString LuminaireTableModel::overdueReason(int row) const
{
    const Standing s = standing(row);
    const int daysPast = s.daysLeft && *s.daysLeft < 0 ? -*s.daysLeft : 0;
    if (!s.failed && daysPast == 0)
        return {};
    // The verdict is passed on only when it failed. A luminaire that passed but is 4 days late
    // gives no verdict and 4; one that failed with its date still ahead gives its verdict and 0.
    return Texts::Check::rowMark(s.failed ? s.verdict : std::nullopt, daysPast);
}
