#ifndef SENDINGMARKS_H
#define SENDINGMARKS_H

#include "outbox.h"

#include <QList>
#include <QString>

#include <optional>

class RegisterFile;

// How far each team register's server holds this register's records, kept in the register beside
// them: the local record numbers up to which it has its operations and edits, and the records
// waiting past them. A mark is moved only once the server has committed what it covers.
class SendingMarks
{
public:
    explicit SendingMarks(RegisterFile &file);

    // What waits to be sent to the team register known by its id: at most `limit` records of each
    // kind.
    std::optional<Outbox> waitingRecords(const QString &registerId, int limit);
    // How many records wait for the team register known by its id, or, while the id is not known
    // yet, for the one the setting reached last.
    std::optional<qint64> waitingCount(const QString &registerId, const QString &setting);
    // The server holds everything up to these local record numbers.
    bool markSent(const QString &registerId, const QString &setting, const Watermark &through);

    enum class Kind { Operation, Edit, Check };
    static constexpr Kind kinds[] = {Kind::Operation, Kind::Edit, Kind::Check};
    static qint64 through(const Watermark &mark, Kind kind);
    // The table that keeps the kind's records, here and on the server.
    static QString tableOf(Kind kind);
    struct Refused
    {
        Kind kind;
        qint64 recordId;
        QString reason;
    };
    // The server took everything up to these record numbers but the refused ones, which are kept
    // aside with its reason: one step, so that a kill between the two sends the batch again.
    bool markSentSettingAside(const QString &registerId, const QString &setting,
                              const QList<Refused> &refused, const Watermark &through);
    struct SetAside
    {
        qint64 count = 0;
        // The server's reason for the last one.
        QString reason;
    };
    std::optional<SetAside> setAside(const QString &registerId);

    // How far the marks say the server holds this register's records.
    std::optional<Watermark> watermark(const QString &registerId, const QString &setting = {});
    // The newest record of the kind, at most the number given, that the server should hold (not
    // set aside): its number and id. Number 0 when there is none.
    std::optional<QPair<qint64, QString>> lastDelivered(const QString &registerId, Kind kind,
                                                        qint64 atMost);
    // The server holds less than the marks say (it was restored from an older backup): the mark
    // goes back so that what it lacks is sent again.
    bool markBack(const QString &registerId, Kind kind, qint64 through);

private:
    bool isLocal() const;

    RegisterFile &m_file;
};

#endif // SENDINGMARKS_H
