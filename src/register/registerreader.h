#ifndef REGISTERREADER_H
#define REGISTERREADER_H

#include "fieldedit.h"
#include "luminairerecord.h"
#include "operationrecord.h"
#include "period.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QSqlQuery;
class QSqlRecord;
class RegisterFile;

// Reads the register: a luminaire, the luminaires a search finds, a luminaire's history. Its SQL is
// also what the register window's models run, on a connection of their own, and how any part reads
// a record back from a row, so that a column is named in one place.
class RegisterReader
{
public:
    explicit RegisterReader(RegisterFile &file);

    std::optional<LuminaireRecord> luminaire(const QByteArray &serialNumber);
    // Luminaires whose serial number, place or note holds the text (all of them when it is
    // empty), by serial number.
    QList<LuminaireRecord> luminaires(const QString &search = {});
    bool forEachLuminaire(const QString &search,
                          const std::function<void(const LuminaireRecord &)> &visit);
    // Those met in the period too: with an operation in it.
    bool forEachLuminaire(const QString &search, const Period &period,
                          const std::function<void(const LuminaireRecord &)> &visit);
    // The luminaire's operations, newest first.
    QList<OperationRecord> history(const QByteArray &serialNumber);
    // The same, one at a time; false when they cannot be read.
    bool forEachOperation(const QByteArray &serialNumber,
                          const std::function<void(const OperationRecord &)> &visit);
    bool forEachOperation(const QByteArray &serialNumber, const Period &period,
                          const std::function<void(const OperationRecord &)> &visit);
    std::optional<OperationRecord> lastAnswered(const QByteArray &serialNumber);
    // The latest operations of every luminaire, and of none, newest first.
    QList<OperationRecord> recentOperations(int limit);

    static QString searchCondition();
    static QString searchPattern(const QString &search);
    // What the search reads of a place and a note, kept beside them: SQLite lowers only ASCII.
    static QString searchText(const QString &place, const QString &note);
    // Binds what searchCondition() names: the serial number with or without spaces, in any case,
    // and the place and note in lower case.
    static void bindSearch(QSqlQuery &query, const QString &search);

    // Every column of a luminaire, as luminaireFrom() reads them, without WHERE or ORDER BY.
    static QString luminaireSelect();
    static QString luminaireColumns();
    static LuminaireRecord luminaireFrom(const QSqlRecord &record);
    static LuminaireRecord luminaireFrom(const QSqlQuery &query);
    // One luminaire's operations, newest first; its serial number is bound as the one value.
    static QString historySelect();
    // The same in a period: the serial number, then each end the period has, bound by
    // bindHistory().
    static QString historySelect(const Period &period);
    static void bindHistory(QSqlQuery &query, const QByteArray &serialNumber, const Period &period);
    // Luminaires with an operation in the period, for a WHERE of luminaireSelect(); empty for all
    // time. Its ends are bound by bindPeriod() as :since and :until.
    static QString metIn(const Period &period);
    static void bindPeriod(QSqlQuery &query, const Period &period);

    // The columns an operation and an edit are kept in, in the order operationFrom() and
    // editFrom() read them and RegisterWriter binds them.
    static QString operationColumns();
    static OperationRecord operationFrom(const QSqlRecord &record);
    static OperationRecord operationFrom(const QSqlQuery &query);
    // The columns a check is kept in, in the order checkFrom() reads them and RegisterWriter
    // binds them.
    static QString checkColumns();
    static CheckRecord checkFrom(const QSqlQuery &query);
    // The luminaire's latest check.
    std::optional<CheckRecord> lastCheck(const QByteArray &serialNumber);

    // Due within `days` of today, overdue included, and those whose last check they did not pass:
    // they wait for one. Bound by bindDue(), with the day given so that the caller sets the clock.
    static QString dueCondition();
    static void bindDue(QSqlQuery &query, const QDate &today, int days);
    static bool isOverdue(const LuminaireRecord &luminaire, const QDate &today);
    // Those luminaires, the ones never passed first, then by their due date.
    bool forEachDue(const QDate &today, int days,
                    const std::function<void(const LuminaireRecord &)> &visit);

    static QString editColumns();
    static FieldEdit editFrom(const QSqlQuery &query);

private:
    // Open, and the file now at the register's path.
    bool readable();
    // The failure said through the file, which sets a damaged one aside. Always false.
    bool readFailed(QSqlQuery &query);
    QList<OperationRecord> operationsFrom(QSqlQuery &query);

    RegisterFile &m_file;
};

#endif // REGISTERREADER_H
