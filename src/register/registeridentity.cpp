/*
 * Tells what the file at a path is, so that callers know whether they may use it, must refuse it
 * or should set it aside. The cheapest evidence comes first: whether the file exists, then its
 * first bytes, and a read-only SQLite connection when those do not settle it. An application id
 * other than zero decides at once; zero leaves the decision to the table names. The refusal then
 * weighs that finding against the register's own place, where a file that is no register is not
 * refused.
 */
#include "registeridentity.h"
#include "connectedfiles.h"
#include "registerfile.h"
#include "sqliteconnection.h"
#include "texts.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringList>

namespace {

// The start of every SQLite database, and where its header keeps the application id.
const QByteArray sqliteMagic("SQLite format 3\0", 16);
constexpr int HeaderSize = 100;
constexpr int ApplicationIdAt = 68;

// Reads four bytes from the given position, which must all lie inside the array. Going through
// uchar stops bytes of 0x80 and above from being sign-extended: 00 00 01 02 gives 258.
qint32 bigEndian(const QByteArray &bytes, int at)
{
    return qint32((quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16) |
                  (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3])));
}

// What a file that is no SQLite database is, by its first bytes.
QString notSqlite(const QByteArray &start)
{
    if (start.startsWith("%PDF-"))
        return Texts::Backup::pdfFile();
    if (start.startsWith("PK\x03\x04"))
        return Texts::Backup::zipFile();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(start);
    // A character cut at the end of what was read is still text.
    const bool cut = utf8.hasError() && start.size() == 4096;
    if (!start.isEmpty() && !start.contains('\0') && (!utf8.hasError() || cut))
        return Texts::Backup::textFile();
    return Texts::Backup::unknownFile();
}

// Shows the id both as eight hex digits and as the four characters many programs spell with it:
// 0x47504b47 reads «GPKG». Bytes outside printable ASCII become question marks.
QString otherProgram(qint32 applicationId)
{
    QString name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((quint32(applicationId) >> shift) & 0xFF);
        name += c >= 0x20 && c < 0x7F ? QLatin1Char(c) : QLatin1Char('?');
    }
    return Texts::Backup::otherProgramsDatabase(
        QStringLiteral("0x%1 «%2»").arg(quint32(applicationId), 8, 16, QLatin1Char('0')).arg(name));
}

} // namespace

RegisterIdentity::Found RegisterIdentity::of(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {Kind::Unreadable, Texts::Backup::folder()};
    // A missing file and one of zero bytes are alike here: either can become a new register
    // without losing anything.
    if (!info.exists() || info.size() == 0)
        return {Kind::New, {}};
    QByteArray start;
    QString unreadable;
    // On Unix, closing a file by hand drops the locks SQLite holds on it elsewhere in the same
    // process, so the bytes are read through ConnectedFiles. When it declines, start stays empty
    // and must not be judged.
    const bool looked = ConnectedFiles::withFile(path, [&](QFile &file) {
        if (file.isOpen())
            start = file.read(4096);
        else
            unreadable = file.errorString();
    });
    if (!unreadable.isEmpty())
        return {Kind::Unreadable, unreadable};
    if (looked) {
        // The length is checked before the id at bytes 68 to 71 is read. A file cut short after
        // the SQLite magic also ends here, and the zero byte in that magic keeps it from being
        // called text.
        if (start.size() < HeaderSize || !start.startsWith(sqliteMagic))
            return {Kind::Foreign, notSqlite(start)};
        const qint32 applicationId = bigEndian(start, ApplicationIdAt);
        if (applicationId == ApplicationId)
            return {Kind::Register, {}};
        if (applicationId != 0)
            return {Kind::Foreign, otherProgram(applicationId)};
    }

    // An older register, another program's database that carries no id, or a file this process
    // has connections on, which only SQLite may read now: its id and its tables tell. SQLite also
    // reads what a journal beside the file still holds.
    const SqliteConnection connection(path, SqliteConnection::ReadOnly);
    if (!connection.isOpen())
        return {Kind::Unreadable, connection.error()};
    // Declared after the connection, so the query is destroyed before the connection it runs on.
    QSqlQuery query(connection.database());
    if (!looked) {
        if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next()) {
            // Damage is kept apart from other failures, such as a lock held too long, because a
            // damaged file at the register's own place may be set aside while an unreadable one is
            // left there.
            const QSqlError error = query.lastError();
            return {RegisterFile::isDamage(error) ? Kind::Damaged : Kind::Unreadable, error.text()};
        }
        const qint32 applicationId = query.value(0).toInt();
        if (applicationId == ApplicationId)
            return {Kind::Register, {}};
        if (applicationId != 0)
            return {Kind::Foreign, otherProgram(applicationId)};
    }
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "ORDER BY name"))) {
        const QSqlError error = query.lastError();
        return {RegisterFile::isDamage(error) ? Kind::Damaged : Kind::Unreadable, error.text()};
    }
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    query.finish();
    if (tables.isEmpty())
        return {Kind::Empty, Texts::Backup::emptyDatabase()};
    if (hasRegisterTables(connection.database()))
        return {Kind::Register, {}};
    return {Kind::Foreign, Texts::Backup::otherProgramsTables(tables)};
}

// An empty answer means no refusal, not that the file is usable: an unreadable file passes here
// too, and the caller has to look at the kind for that.
QString RegisterIdentity::refusal(const QString &path, const Found &found)
{
    switch (found.kind) {
    case Kind::New:
    case Kind::Register:
    case Kind::Unreadable:
        return {};
    case Kind::Empty:
    case Kind::Foreign:
    case Kind::Damaged:
        break;
    }
    if (isDefaultLocation(path))
        return {};
    return Texts::Backup::notARegister(
        path, found.kind == Kind::Damaged ? Texts::Backup::damagedUnknown(found.what) : found.what);
}

// All three tables must be there, and further ones do no harm: luminaires and operations without
// edits is no register.
bool RegisterIdentity::hasRegisterTables(const QSqlDatabase &database)
{
    const QStringList tables = database.tables();
    for (const char *table : {"luminaires", "operations", "edits"}) {
        if (!tables.contains(QLatin1String(table)))
            return false;
    }
    return true;
}

bool RegisterIdentity::isDefaultLocation(const QString &path)
{
    const QFileInfo given(path);
    const QFileInfo standard(RegisterFile::defaultPath());
    // Canonical paths see through symbolic links, but Qt returns an empty one for a missing file.
    // Without the existence check two different missing files would compare equal, so absolute
    // paths are compared when either is absent.
    if (given.exists() && standard.exists())
        return given.canonicalFilePath() == standard.canonicalFilePath();
    return given.absoluteFilePath() == standard.absoluteFilePath();
}
