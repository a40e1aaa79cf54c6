#ifndef SENDINGMARKS_H
#define SENDINGMARKS_H

#include "outbox.h"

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

    // What waits to be sent to the team register known by its id: at most `limit` operations and
    // as many edits.
    std::optional<Outbox> waitingRecords(const QString &registerId, int limit);
    // How many records wait for the team register known by its id, or, while the id is not known
    // yet, for the one the setting reached last.
    std::optional<qint64> waitingCount(const QString &registerId, const QString &setting);
    // The server holds everything up to these local record numbers.
    bool markSent(const QString &registerId, const QString &setting, qint64 operationsThrough,
                  qint64 editsThrough);

private:
    struct Watermark
    {
        qint64 operations = 0;
        qint64 edits = 0;
    };
    std::optional<Watermark> watermark(const QString &registerId, const QString &setting);
    bool isLocal() const;

    RegisterFile &m_file;
};

#endif // SENDINGMARKS_H
