#include "registerfile.h"
#include "damagedregister.h"
#include "registeridentity.h"
#include "registerschema.h"
#include "texts.h"
#include "timeformat.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// SQLite's primary result codes for a file that is not, or no longer, a sound database.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

} // namespace

RegisterFile::RegisterFile()
    : m_connection(QStringLiteral("register-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

RegisterFile::~RegisterFile()
{
    close();
}

QString RegisterFile::defaultPath()
{
    // Shared by the window and talvera-cli, whatever each calls itself.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/talvera/register.sqlite");
}

bool RegisterFile::open(const QString &path)
{
    close();
    m_server = false;
    m_path = path;
    m_problem.clear();
    m_readProblem.clear();
    m_refused = false;
    m_reopen = false;
    m_identity.clear();
    using Kind = RegisterIdentity::Kind;
    const RegisterIdentity::Found found = RegisterIdentity::of(path);
    // Only a file that is a register, by its id, its tables or its place, is ever written to or
    // set aside; any other is left exactly as it is.
    m_problem = RegisterIdentity::refusal(path, found);
    if (!m_problem.isEmpty()) {
        m_refused = true;
        return false;
    }
    if (found.kind == Kind::Unreadable) {
        m_problem = Texts::Register::notOpened(path, found.what);
        return false;
    }
    // At the register's own place an empty database is one begun and never finished, anything
    // else that is no register the register damaged beyond recognition.
    if ((found.kind == Kind::Foreign || found.kind == Kind::Damaged) && !setAside())
        return false;
    if (!openFile())
        return false;
    bool opened = prepare();
    if (!opened && m_problem.isEmpty()) {
        const bool setAsideNow = setAside();
        opened = setAsideNow && openFile() && prepare();
        if (!opened && m_problem.isEmpty())
            m_problem = Texts::Register::notRead(m_path, m_damage);
    }
    if (!opened) {
        close();
        return false;
    }
    if (!m_aside.isEmpty())
        carryAside();
    m_identity = fileIdentity(m_path);
    return true;
}

QString RegisterFile::nameBeside(const QString &path, const char *why)
{
    const QString dated = path + QLatin1Char('.') + QLatin1String(why) + QLatin1Char('-') +
                          TimeFormat::fileSecond(QDateTime::currentDateTime());
    QString name = dated;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal"));
         ++n)
        name = dated + QLatin1Char('-') + QString::number(n);
    return name;
}

bool RegisterFile::followReplaced()
{
    if (m_server)
        return isOpen();
    // Closed while damage was looked for: opened again, and looked at again when it shows.
    if (!isOpen())
        return m_reopen && open(m_path);
    if (fileIdentity(m_path) == m_identity)
        return true;
    // The notice of a file set aside here is kept for whoever reads it next.
    const QString notice = takeNotice();
    const bool opened = open(m_path);
    if (m_notice.isEmpty())
        m_notice = notice;
    return opened;
}

QByteArray RegisterFile::fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QByteArray::number(quint64(status.st_dev)) + ':' +
           QByteArray::number(quint64(status.st_ino));
#else
    // Elsewhere a file open in SQLite cannot be renamed or replaced at all.
    return QFileInfo::exists(path) ? QByteArrayLiteral("present") : QByteArray();
#endif
}

bool RegisterFile::openFile()
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_problem = Texts::Register::folderNotMade(info.absolutePath());
        return false;
    }
    m_mark = ConnectedFiles::Mark(m_path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        m_problem = Texts::Register::notOpened(m_path, db.lastError().text());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        m_mark = {};
        return false;
    }
    return true;
}

bool RegisterFile::openTeamCopy(const QString &path, const QString &shownAs)
{
    const bool opened = open(path);
    m_server = true;
    m_shownAs = shownAs;
    return opened;
}

QString RegisterFile::source() const
{
    return m_server ? m_shownAs : Texts::Register::localSource(QDir::toNativeSeparators(m_path));
}

void RegisterFile::close()
{
    for (const QString &name : {readingConnection(), m_connection}) {
        if (!QSqlDatabase::contains(name))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_mark = {};
}

bool RegisterFile::isOpen() const
{
    return QSqlDatabase::contains(m_connection) &&
           QSqlDatabase::database(m_connection, false).isOpen();
}

QSqlDatabase RegisterFile::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

QSqlDatabase RegisterFile::readingDatabase()
{
    // A server's reader never writes, and the server gives every query its own snapshot.
    if (m_server)
        return database();
    const QString name = readingConnection();
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    if (!isOpen())
        return {};
    QSqlDatabase db = QSqlDatabase::cloneDatabase(m_connection, name);
    db.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_READONLY").arg(BusyTimeoutMs));
    db.open();
    return db;
}

QString RegisterFile::readingConnection() const
{
    return m_connection + QStringLiteral("-reading");
}

QString RegisterFile::takeNotice()
{
    QString notice;
    notice.swap(m_notice);
    return notice;
}

bool RegisterFile::prepare()
{
    QSqlQuery query(database());
    // A damaged file shows itself at the first read.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return isDamage(query.lastError()) ? noteDamage(query)
                                           : fail(Texts::Register::notRead, query);
    int version = query.value(0).toInt();
    if (version > RegisterSchema::Version) {
        m_problem = Texts::Register::writtenByNewerVersion(m_path);
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next())
        return isDamage(query.lastError()) ? noteDamage(query)
                                           : fail(Texts::Register::notRead, query);
    const bool identified = query.value(0).toInt() == RegisterIdentity::ApplicationId;
    // A new file carries the id from its first page on, so that even one left half-made is
    // known as a register.
    if (!identified && version == 0 && database().tables().isEmpty() &&
        !query.exec(
            QStringLiteral("PRAGMA application_id = %1").arg(RegisterIdentity::ApplicationId)))
        return isDamage(query.lastError()) ? noteDamage(query)
                                           : fail(Texts::Register::notWritten, query);
    // The journal mode stays with the file once set. Setting it needs the file to itself, which a
    // second program opening a new register at the same moment does not grant, and SQLite does
    // not wait for that: try again within the busy time.
    QElapsedTimer waited;
    waited.start();
    while (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        if (isDamage(query.lastError()))
            return noteDamage(query);
        if (waited.hasExpired(BusyTimeoutMs))
            return fail(Texts::Register::notConfigured, query);
        QThread::msleep(10);
    }
    // Durable once committed: a kill or a power cut after the commit keeps the record.
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return isDamage(query.lastError()) ? noteDamage(query)
                                           : fail(Texts::Register::notConfigured, query);
    if (version == RegisterSchema::Version && identified)
        return true;

    // The window and talvera-cli may both be first: the second one finds the work done.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(Texts::Register::notWritten, query);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fail(Texts::Register::notRead, query);
    version = query.value(0).toInt();
    // A register an older version made is given the id with its upgrade.
    if (!RegisterSchema::upgrade(query, version) ||
        !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(RegisterSchema::Version)) ||
        !query.exec(
            QStringLiteral("PRAGMA application_id = %1").arg(RegisterIdentity::ApplicationId)) ||
        !query.exec(QStringLiteral("COMMIT"))) {
        fail(Texts::Register::notUpgraded, query);
        QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool RegisterFile::isDamage(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == SqliteCorrupt || code == SqliteNotADatabase;
}

bool RegisterFile::noteDamage(const QSqlQuery &query)
{
    m_damage = query.lastError().text();
    return false;
}

bool RegisterFile::fail(ProblemText text, const QSqlQuery &query)
{
    m_damaged = isDamage(query.lastError());
    m_problem = text(m_path, query.lastError().text());
    return false;
}

bool RegisterFile::failReading(const QSqlError &error)
{
    m_readProblem = Texts::Register::notRead(m_path, error.text());
    m_damaged = !m_server && isDamage(error);
    if (m_damaged)
        startAfresh();
    return false;
}

bool RegisterFile::startAfresh()
{
    if (!setAside())
        return false;
    if (!openFile() || !prepare())
        return false;
    if (!m_aside.isEmpty())
        carryAside();
    m_identity = fileIdentity(m_path);
    return true;
}

bool RegisterFile::setAside()
{
    close();
    m_aside.clear();
    const DamagedRegister::Look look = DamagedRegister::setAside(m_path);
    switch (look.found) {
    case DamagedRegister::Look::Sound:
        // What looked like damage was another program at work: the file is used as it is.
        m_damaged = false;
        m_problem.clear();
        return true;
    case DamagedRegister::Look::InUse:
        // Kept as it is; looked at again at the next record or read, when the others may have
        // let go of it.
        m_reopen = true;
        m_problem = Texts::Register::damagedInUse(m_path, look.why);
        return false;
    case DamagedRegister::Look::NotRenamed:
        m_problem = Texts::Register::damagedNotRenamed(m_path);
        return false;
    case DamagedRegister::Look::SetAside:
        break;
    }
    m_aside = look.aside;
    return true;
}

void RegisterFile::carryAside()
{
    const DamagedRegister::Carried carried = DamagedRegister::carry(m_aside, database());
    m_notice = Texts::Register::damagedSetAside(m_path, m_aside, carried.luminaires,
                                                carried.operations + carried.edits, carried.checks,
                                                carried.whole);
    m_aside.clear();
}
