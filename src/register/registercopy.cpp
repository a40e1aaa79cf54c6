#include "registercopy.h"
#include "connectedfiles.h"
#include "registerfile.h"
#include "registeridentity.h"
#include "registerschema.h"
#include "sqliteconnection.h"
#include "texts.h"
#include "timeformat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using Result = RegisterCopy::Result;
using Kind = RegisterIdentity::Kind;

const QString walSuffix = QStringLiteral("-wal");
const QString shmSuffix = QStringLiteral("-shm");

Result failed(const QString &message, bool refused = false)
{
    Result result;
    result.refused = refused;
    result.message = message;
    return result;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Replaces whatever stands at `to` in one step: a reader finds the old file or the new, never
// neither.
QString renameOver(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

// On the disk before it is called written, and its name with it. A file this process has a
// connection on is SQLite's to flush: a descriptor of its own would drop that connection's locks.
void sync(const QString &path)
{
#ifdef Q_OS_UNIX
    ConnectedFiles::withFile(path, [](QFile &file) {
        if (file.isOpen())
            ::fsync(file.handle());
    });
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    ConnectedFiles::withFile(path, [](QFile &file) { file.flush(); });
#endif
}

// Empty when the file is a sound register that this version reads; otherwise why not. Counts
// what it holds.
QString checkRegister(const QString &path, qint64 &luminaires, qint64 &operations, bool &newer)
{
    newer = false;
    const SqliteConnection connection(path, SqliteConnection::ReadOnly);
    if (!connection.isOpen())
        return connection.error();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
        return query.lastError().text();
    QStringList found;
    while (query.next())
        found.append(query.value(0).toString());
    if (found != QStringList{QStringLiteral("ok")})
        return found.mid(0, 3).join(QStringLiteral("; "));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError().text();
    if (query.value(0).toInt() > RegisterSchema::Version) {
        newer = true;
        return Texts::Backup::copyNewer();
    }
    if (!RegisterIdentity::hasRegisterTables(connection.database()))
        return Texts::Backup::otherProgramsTables(connection.database().tables());
    for (const auto &[table, count] :
         {std::pair{"luminaires", &luminaires}, std::pair{"operations", &operations}}) {
        if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)) ||
            !query.next())
            return query.lastError().text();
        *count = query.value(0).toLongLong();
    }
    return {};
}

// A copy of the database open on `from`, made by SQLite from one snapshot of it, written under a
// name of its own beside `near`. Empty when made; the error otherwise, with nothing left behind.
QSqlError vacuumInto(const QSqlDatabase &from, const QString &temporary)
{
    QSqlQuery query(from);
    query.prepare(QStringLiteral("VACUUM INTO ?"));
    query.addBindValue(QDir::toNativeSeparators(temporary));
    if (query.exec())
        return {};
    QSqlError error = query.lastError();
    QFile::remove(temporary);
    return error;
}

QString temporaryBeside(const QString &path, const char *what)
{
    return path + QLatin1Char('.') + QLatin1String(what) + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The register's path freed for the copy: the register there kept under a dated name with the
// journal that belongs to it, or a journal left alone there kept too. Empty when done.
QString setAsideForRestore(const QString &path, Result &result, QString &journalNotice)
{
    const QString aside = RegisterFile::nameBeside(path, "before-restore");
    if (QFileInfo::exists(path)) {
        const RegisterIdentity::Found found = RegisterIdentity::of(path);
        const bool ownPlace = RegisterIdentity::isDefaultLocation(path);
        if ((found.kind == Kind::Foreign || found.kind == Kind::Empty) && !ownPlace)
            return Texts::Backup::notARegister(path, found.what);
        if (found.kind == Kind::Register) {
            // Leaving the write-ahead journal folds it into the file, and SQLite allows it only
            // to the one connection there is: no other program has the register open.
            const SqliteConnection connection(path, SqliteConnection::ReadWrite);
            QSqlQuery query(connection.database());
            const bool left =
                query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && query.next() &&
                query.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) ==
                    0;
            if (!left && !RegisterFile::isDamage(query.lastError()))
                return Texts::Backup::registerInUse(path);
        }
        QFile current(path);
        if (!current.rename(aside))
            return Texts::Backup::notSetAside(path, current.errorString());
        result.aside = aside;
    }
    // A journal still there belongs to the register set aside, or to none: never to the copy.
    if (QFile journal(path + walSuffix); journal.exists()) {
        if (!journal.rename(aside + walSuffix))
            return Texts::Backup::notSetAside(path + walSuffix, journal.errorString());
        if (result.aside.isEmpty())
            journalNotice = Texts::Backup::journalSetAside(path + walSuffix, aside + walSuffix);
    }
    QFile::remove(path + shmSuffix);
    return {};
}

} // namespace

Result RegisterCopy::backup(const QString &registerPath, const QString &target)
{
    const auto refuse = [&target](const QString &why) {
        return failed(Texts::Backup::backupNotWritten(target, why), true);
    };
    if (sameFile(target, registerPath))
        return refuse(Texts::Backup::targetIsRegister());
    if (QFileInfo::exists(target + walSuffix))
        return refuse(Texts::Backup::targetHasJournal(target + walSuffix));
    if (RegisterIdentity::of(registerPath).kind == Kind::New)
        return failed(
            Texts::Backup::backupNotWritten(target, Texts::Backup::noRegisterYet(registerPath)));

    // Opened as every program opens it: a damaged register is set aside here as anywhere.
    RegisterFile file;
    if (!file.open(registerPath)) {
        const QString notice = file.takeNotice();
        return failed(
            Texts::Backup::backupNotWritten(target, notice.isEmpty() ? file.problem() : notice),
            file.isRefused());
    }
    const QString temporary = temporaryBeside(target, "part");
    // One read transaction: writers go on committing to the journal meanwhile.
    const QSqlError error = vacuumInto(file.database(), temporary);
    if (error.isValid()) {
        QString why = error.text();
        if (RegisterFile::isDamage(error)) {
            file.failReading(error);
            why = file.takeNotice();
        }
        return failed(Texts::Backup::backupNotWritten(target, why));
    }
    file.close();

    qint64 luminaires = 0;
    qint64 operations = 0;
    bool newer = false;
    if (const QString wrong = checkRegister(temporary, luminaires, operations, newer);
        !wrong.isEmpty()) {
        QFile::remove(temporary);
        return failed(
            Texts::Backup::backupNotWritten(target, Texts::Backup::copyNotChecked(wrong)));
    }
    sync(temporary);
    if (const QString why = renameOver(temporary, target); !why.isEmpty()) {
        QFile::remove(temporary);
        return failed(Texts::Backup::backupNotWritten(target, why));
    }
    sync(target);
    Result result;
    result.ok = true;
    result.message = Texts::Backup::backupWritten(target, luminaires, operations);
    return result;
}

Result RegisterCopy::restoreRefusal(const QString &copy, const QString &registerPath)
{
    const auto refuse = [&copy](const QString &why, bool refused) {
        return failed(Texts::Backup::restoreRefused(copy, why), refused);
    };
    if (!QFileInfo(copy).isFile())
        return refuse(Texts::Backup::copyMissing(), true);
    if (sameFile(copy, registerPath))
        return refuse(Texts::Backup::copyIsRegister(), true);
    const RegisterIdentity::Found found = RegisterIdentity::of(copy);
    switch (found.kind) {
    case Kind::Register:
        break;
    case Kind::New:
        return refuse(Texts::Backup::notARegister(copy, Texts::Backup::emptyFile()), true);
    case Kind::Empty:
    case Kind::Foreign:
        return refuse(Texts::Backup::notARegister(copy, found.what), true);
    case Kind::Damaged:
        return refuse(Texts::Backup::copyDamaged(found.what), false);
    case Kind::Unreadable:
        return refuse(found.what, false);
    }
    Result result;
    result.ok = true;
    return result;
}

Result RegisterCopy::restore(const QString &copy, const QString &registerPath)
{
    const auto refuse = [&copy](const QString &why, bool refused) {
        return failed(Texts::Backup::restoreRefused(copy, why), refused);
    };
    if (Result refusal = restoreRefusal(copy, registerPath); !refusal.ok)
        return refusal;
    qint64 luminaires = 0;
    qint64 operations = 0;
    bool newer = false;
    if (const QString wrong = checkRegister(copy, luminaires, operations, newer); !wrong.isEmpty())
        return refuse(newer ? wrong : Texts::Backup::copyDamaged(wrong), false);

    // Made beside the register, from the copy and whatever journal of its own it has, so that
    // the file put in place holds everything in itself.
    const QString folder = QFileInfo(registerPath).absolutePath();
    if (!QDir().mkpath(folder))
        return refuse(Texts::Register::folderNotMade(folder), false);
    const QString temporary = temporaryBeside(registerPath, "restoring");
    {
        const SqliteConnection source(copy, SqliteConnection::ReadOnly);
        if (!source.isOpen())
            return refuse(source.error(), false);
        if (const QSqlError error = vacuumInto(source.database(), temporary); error.isValid())
            return refuse(error.text(), false);
    }
    {
        // A copy an older version wrote is known as a register from now on.
        const SqliteConnection made(temporary, SqliteConnection::ReadWrite);
        QSqlQuery query(made.database());
        if (!query.exec(QStringLiteral("PRAGMA application_id = %1")
                            .arg(RegisterIdentity::ApplicationId))) {
            const QString why = query.lastError().text();
            query.finish();
            QFile::remove(temporary);
            return refuse(why, false);
        }
    }
    sync(temporary);

    Result result;
    QString journalNotice;
    if (const QString why = setAsideForRestore(registerPath, result, journalNotice);
        !why.isEmpty()) {
        QFile::remove(temporary);
        return refuse(why, false);
    }
    if (const QString why = renameOver(temporary, registerPath); !why.isEmpty()) {
        QFile::remove(temporary);
        return refuse(why, false);
    }
    sync(registerPath);
    // Opened as the tools will open it: upgraded, in its journal mode, ready to record.
    RegisterFile restored;
    if (!restored.open(registerPath))
        return refuse(restored.problem(), false);
    restored.close();
    result.ok = true;
    result.message = Texts::Backup::restored(copy, result.aside);
    if (!journalNotice.isEmpty())
        result.message += QStringLiteral("; ") + journalNotice;
    return result;
}
