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
    // The latest operations of every luminaire, and of none, newest first.
    QList<OperationRecord> recentOperations(int limit);

    // What a spreadsheet set to Russian opens by double-click: UTF-8 with a byte-order mark, ';'
    // between fields.
    bool exportLuminairesCsv(QIODevice *out, const QString &search = {});
    bool exportHistoryCsv(QIODevice *out, const QList<QByteArray> &serialNumbers);

    // For the models of the register window, which read it lazily.
    QSqlDatabase database() const;
    static QString searchCondition();
    static QString searchPattern(const QString &search);

    static QString storedTime(const QDateTime &time);
    static QDateTime timeFromStored(const QVariant &stored);
    static QString storedSerialNumber(const QByteArray &serialNumber);
    static QString fieldName(Field field);

private:
    bool openFile();
    bool prepareSchema();
    bool setAside();
    bool fail(const QString &what, const QSqlQuery &query);
    bool isDamage(const QSqlQuery &query) const;
    bool writeRecord(const OperationRecord &operation);
    QList<OperationRecord> operationsFrom(QSqlQuery &query);

    QString m_connection;
    QString m_path;
    QString m_problem;
    QString m_notice;
    bool m_damaged = false;
};

#endif // LUMINAIREREGISTER_H
