#ifndef LUMINAIREREGISTER_H
#define LUMINAIREREGISTER_H

#include "fieldedit.h"
#include "luminairerecord.h"
#include "operationrecord.h"
#include "outbox.h"
#include "registercsv.h"
#include "registerfile.h"
#include "registeridentity.h"
#include "registerreader.h"
#include "registerschema.h"
#include "registerwriter.h"
#include "sendingmarks.h"
#include "serversetting.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// The technician's record, kept on disk: every luminaire met, keyed by its serial number, and every
// operation done, with its log lines. One SQLite file that the window and talvera-cli share; each
// record is committed before the operation after it can start.
//
// The one object its callers hold. Each job is a part of its own: RegisterFile opens the file (or
// the team's server) and sets a damaged one aside, RegisterSchema holds the tables, RegisterWriter
// records, RegisterReader reads, SendingMarks keeps what the team's server holds, RegisterCsv
// exports.
class LuminaireRegister
{
public:
    // What the register keeps, by the names its callers use.
    using Luminaire = LuminaireRecord;
    using Field = FieldEdit::Field;
    using Edit = FieldEdit;
    using Outbox = ::Outbox;

    static constexpr int SchemaVersion = RegisterSchema::Version;

    LuminaireRegister() = default;
    LuminaireRegister(const LuminaireRegister &) = delete;
    LuminaireRegister &operator=(const LuminaireRegister &) = delete;

    static QString defaultPath() { return RegisterFile::defaultPath(); }

    // Opens the file, creating or upgrading it. A file that is not a database, or is damaged, is
    // set aside under a new name and a new register is started.
    bool open(const QString &path) { return m_file.open(path); }
    // Opens this computer's copy of the team's register for reading: the same queries, the team's
    // records, named as `shownAs`.
    bool openTeamCopy(const QString &path, const QString &shownAs)
    {
        return m_file.openTeamCopy(path, shownAs);
    }
    void close() { m_file.close(); }
    bool isOpen() const { return m_file.isOpen(); }
    bool isServer() const { return m_file.isServer(); }
    QString path() const { return m_file.path(); }
    // Which register this is, as the window and the exports name it.
    QString source() const { return m_file.source(); }
    // Why records are not being kept; empty while they are.
    QString problem() const { return m_file.problem(); }
    // Something the technician must be told once, such as a damaged file that was set aside.
    QString takeNotice() { return m_file.takeNotice(); }
    // The file was refused for not being a register, and left as it was.
    bool isRefused() const { return m_file.isRefused(); }
    // Why the last read failed (a search, an export, a luminaire looked up); empty after one
    // that did not. A damaged file found so is set aside, and takeNotice() says so.
    QString readProblem() const { return m_file.readProblem(); }
    // What a model's own query found: said, and a damaged file set aside, as any read does.
    bool readingFailed(const QSqlError &error) { return m_file.failReading(error); }
    // What the technician is told when a read failed: the damage and where the file went, or
    // why it failed; empty when nothing is known. The damage is told once.
    QString takeReadFailure()
    {
        const QString notice = m_file.takeNotice();
        return notice.isEmpty() ? m_file.readProblem() : notice;
    }

    bool record(const OperationRecord &operation) { return m_writer.record(operation); }
    // A check without its place and note takes those the register holds as it is written.
    bool record(OperationRecord &operation) { return m_writer.record(operation); }
    std::optional<Luminaire> luminaire(const QByteArray &serialNumber)
    {
        return m_reader.luminaire(serialNumber);
    }
    bool setField(const QByteArray &serialNumber, Field field, const QString &value,
                  const QString &host, const QString &user)
    {
        return m_writer.setField(serialNumber, field, value, host, user);
    }

    // Luminaires whose serial number, place or note holds the text (all of them when it is
    // empty), by serial number.
    QList<Luminaire> luminaires(const QString &search = {}) { return m_reader.luminaires(search); }
    bool forEachLuminaire(const QString &search,
                          const std::function<void(const Luminaire &)> &visit)
    {
        return m_reader.forEachLuminaire(search, visit);
    }
    // The luminaire's operations, newest first.
    QList<OperationRecord> history(const QByteArray &serialNumber)
    {
        return m_reader.history(serialNumber);
    }
    // The luminaire's latest check, as the certificate is made again from it.
    std::optional<CheckRecord> lastCheck(const QByteArray &serialNumber)
    {
        return m_reader.lastCheck(serialNumber);
    }
    // Overdue or due within `days` of today, or not passed at their last check.
    bool forEachDue(const QDate &today, int days,
                    const std::function<void(const Luminaire &)> &visit)
    {
        return m_reader.forEachDue(today, days, visit);
    }
    // The latest operations of every luminaire, and of none, newest first.
    QList<OperationRecord> recentOperations(int limit) { return m_reader.recentOperations(limit); }

    // What waits to be sent to the team register known by its id (by the setting it was reached
    // with while the id is not known yet): at most `limit` operations and as many edits.
    std::optional<Outbox> waitingRecords(const QString &registerId, int limit)
    {
        return m_marks.waitingRecords(registerId, limit);
    }
    std::optional<qint64> waitingCount(const QString &registerId, const QString &setting)
    {
        return m_marks.waitingCount(registerId, setting);
    }
    // The server holds everything up to these local record numbers.
    bool markSent(const QString &registerId, const QString &setting, const Watermark &through)
    {
        return m_marks.markSent(registerId, setting, through);
    }

    // What the team register's sender keeps here besides: records set aside, the marks checked
    // against what the server holds.
    SendingMarks &sendingMarks() { return m_marks; }

    // What a spreadsheet set to Russian opens by double-click. False when the register could not
    // be read whole: takeReadFailure() says why.
    bool exportLuminairesCsv(QIODevice *out, const QString &search = {}, const Period &period = {})
    {
        return m_csv.exportLuminaires(out, search, period);
    }
    bool exportHistoryCsv(QIODevice *out, const QList<QByteArray> &serialNumbers,
                          const Period &period = {})
    {
        return m_csv.exportHistory(out, serialNumbers, period);
    }
    // The luminaire's newest operation it answered in: what it last came to.
    std::optional<OperationRecord> lastAnswered(const QByteArray &serialNumber)
    {
        return m_reader.lastAnswered(serialNumber);
    }

    // For the models of the register window, which read it lazily, on a connection of their own.
    QSqlDatabase database() const { return m_file.database(); }
    QSqlDatabase readingDatabase() { return m_file.readingDatabase(); }

private:
    RegisterFile m_file;
    RegisterReader m_reader{m_file};
    RegisterWriter m_writer{m_file};
    SendingMarks m_marks{m_file};
    RegisterCsv m_csv{m_reader};
};

#endif // LUMINAIREREGISTER_H
