#ifndef LUMINAIREREGISTER_H
#define LUMINAIREREGISTER_H

#include "operationrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QSqlQuery;
class QSqlRecord;

// The technician's record, kept on disk: every luminaire met, keyed by its serial number, and every
// operation done, with its log lines. One SQLite file that the window and talvera-cli share; each
// record is committed before the operation after it can start.
class LuminaireRegister
{
public:
    struct Luminaire
    {
        QByteArray serialNumber;
        // Not set for a luminaire that was given a place or note but has not answered yet.
        QDateTime firstSeen;
        QDateTime lastSeen;
        QString place;
        QString note;
        std::optional<QString> firmwareVersion;
        std::optional<double> temperature;
        QDateTime temperatureAt;
        std::optional<int> mode;
        std::optional<OperationKind> lastOperation;
        std::optional<OperationRecord::Outcome> lastOutcome;
    };
    enum class Field { Place, Note };

    static constexpr int SchemaVersion = 1;
    // Long enough for the other program's commit, short enough that an operation never waits on
    // a register held by a stuck process for more than a moment.
    static constexpr int BusyTimeoutMs = 2000;

    LuminaireRegister();
    ~LuminaireRegister();
    LuminaireRegister(const LuminaireRegister &) = delete;
    LuminaireRegister &operator=(const LuminaireRegister &) = delete;

    // Where the window and talvera-cli keep it unless told otherwise.
    static QString defaultPath();

    // Opens the file, creating or upgrading it. A file that is not a database, or is damaged, is
    // set aside under a new name and a new register is started.
    bool open(const QString &path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    // Why records are not being kept; empty while they are.
    QString problem() const { return m_problem; }
    // Something the technician must be told once, such as a damaged file that was set aside.
    QString takeNotice();

    bool record(const OperationRecord &operation);
    std::optional<Luminaire> luminaire(const QByteArray &serialNumber);
    bool setField(const QByteArray &serialNumber, Field field, const QString &value,
                  const QString &host, const QString &user);

    // Luminaires whose serial number, place or note holds the text (all of them when it is
    // empty), by serial number.
    QList<Luminaire> luminaires(const QString &search = {});
    bool forEachLuminaire(const QString &search,
                          const std::function<void(const Luminaire &)> &visit);
    // The luminaire's operations, newest first.
    QList<OperationRecord> history(const QByteArray &serialNumber);

    // What a spreadsheet set to Russian opens by double-click: UTF-8 with a byte-order mark, ';'
    // between fields.
    bool exportLuminairesCsv(QIODevice *out, const QString &search = {});
    bool exportHistoryCsv(QIODevice *out, const QList<QByteArray> &serialNumbers);

    // For the models of the register window, which read it lazily.
    QSqlDatabase database() const;
    // A connection of their own, opened read-only on first use: a query kept open to fetch more
    // rows holds a snapshot of the file, and on the recording connection that snapshot would
    // refuse the next record once talvera-cli has written.
    QSqlDatabase readingDatabase();
    static QString searchCondition();
    static QString searchPattern(const QString &search);
    // What the search reads of a place and a note, kept beside them: SQLite lowers only ASCII.
    static QString searchText(const QString &place, const QString &note);
    // Binds what searchCondition() names: the serial number with or without spaces, in any case,
    // and the place and note in lower case.
    static void bindSearch(QSqlQuery &query, const QString &search);
    // Every column of a Luminaire, as luminaireFrom() reads them, without WHERE or ORDER BY.
    static QString luminaireSelect();
    static Luminaire luminaireFrom(const QSqlRecord &record);
    // One luminaire's operations, newest first; its serial number is bound as the one value.
    static QString historySelect();
    static OperationRecord operationFrom(const QSqlRecord &record);
    // A temperature as the log shows it, in tenths of a degree.
    static QString temperatureText(double celsius);

    static QString storedTime(const QDateTime &time);
    static QDateTime timeFromStored(const QVariant &stored);
    static QString storedSerialNumber(const QByteArray &serialNumber);
    static QString fieldName(Field field);

private:
    QString readingConnection() const;
    bool openFile();
    bool prepareSchema();
    bool setAside();
    bool fail(const QString &what, const QSqlQuery &query);
    bool isDamage(const QSqlQuery &query) const;
    bool writeRecord(const OperationRecord &operation);

    QString m_connection;
    QString m_path;
    QString m_problem;
    QString m_notice;
};

#endif // LUMINAIREREGISTER_H
