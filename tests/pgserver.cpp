#include "pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Debian's server programs, newest version first.
QString serverBin()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

PgServer::PgServer(bool loopbackPort, bool tls)
    : m_bin(serverBin())
    , m_loopback(loopbackPort)
    , m_tls(tls)
{
    // Root may not run the server: the account Debian's package made for it does, or nobody.
    if (::geteuid() == 0)
        m_owner = ::getpwnam("postgres") ? QStringLiteral("postgres") : QStringLiteral("nobody");
    if (m_loopback)
        m_port = freeLoopbackPort();
    const QString passFile = m_dir.filePath(QStringLiteral("pgpass"));
    QFile file(passFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("*:*:*:*:%1\n").arg(QString::fromUtf8(Password)).toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_previousPassFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
}

PgServer::~PgServer()
{
    releaseLocks();
    if (m_running)
        stop(false);
    if (m_previousPassFile.isEmpty())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", m_previousPassFile);
}

bool PgServer::run(const QString &program, const QStringList &arguments, bool asOwner)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (asOwner && !m_owner.isEmpty()) {
        const QString runuser = QStandardPaths::findExecutable(
            QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        process.start(runuser,
                      QStringList{QStringLiteral("-u"), m_owner, QStringLiteral("--"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
    const bool ok = process.waitForFinished(60000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    m_output = QString::fromLocal8Bit(process.readAll());
    if (!ok)
        m_error =
            QStringLiteral("%1 %2: %3 %4")
                .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(), m_output);
    return ok;
}

bool PgServer::initialise()
{
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server in /usr/lib/postgresql (scripts/setup.sh "
                                 "installs it)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return false;
    }
    if (!m_owner.isEmpty()) {
        const passwd *owner = ::getpwnam(qPrintable(m_owner));
        if (!owner || ::chown(qPrintable(m_dir.path()), owner->pw_uid, owner->pw_gid) != 0) {
            m_error = QStringLiteral("cannot give %1 to %2").arg(m_dir.path(), m_owner);
            return false;
        }
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!run(m_bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("admin"),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
             true))
        return false;
    // Appended and rewritten in place, so the files stay the server account's.
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!conf.open(QIODevice::Append) || !hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot configure the cluster in %1").arg(data);
        return false;
    }
    conf.write(QStringLiteral("\nlisten_addresses = '%1'\nport = %2\n"
                              "unix_socket_directories = '%3'\nfsync = off\n"
                              "password_encryption = 'scram-sha-256'\nlc_messages = 'C'\n")
                   .arg(m_loopback ? QStringLiteral("127.0.0.1") : QString())
                   .arg(m_port)
                   .arg(m_dir.path())
                   .toUtf8());
    hba.write(QStringLiteral("local all admin trust\n"
                             "local all %1 trust\n"
                             "local all all scram-sha-256\n"
                             "host all all 127.0.0.1/32 scram-sha-256\n")
                  .arg(QLatin1String(TrustedStranger))
                  .toUtf8());
    if (m_tls) {
        // Made by the server's own account, so that the key is its own and private.
        if (!run(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-nodes"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                  QStringLiteral("-keyout"), data + QStringLiteral("/server.key"),
                  QStringLiteral("-out"), data + QStringLiteral("/server.crt")},
                 true) ||
            !run(QStringLiteral("chmod"),
                 {QStringLiteral("600"), data + QStringLiteral("/server.key")}, true))
            return false;
        conf.write("ssl = on\n");
    }
    m_initialised = true;
    return true;
}

bool PgServer::start()
{
    if (m_running)
        return true;
    if (!m_initialised && !initialise())
        return false;
    m_running =
        run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
             m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
             QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
            true);
    return m_running;
}

bool PgServer::stop(bool fast)
{
    if (!m_running)
        return true;
    const bool ok =
        run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             fast ? QStringLiteral("fast") : QStringLiteral("immediate"), QStringLiteral("-w"),
             QStringLiteral("stop")},
            true);
    m_running = !ok;
    return ok;
}

bool PgServer::admin(const QString &sql, const QString &database)
{
    return run(m_bin + QStringLiteral("/psql"),
               {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), QStringLiteral("admin"), QStringLiteral("-d"), database,
                QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql},
               false);
}

QString PgServer::value(const QString &sql, const QString &database)
{
    if (!run(m_bin + QStringLiteral("/psql"),
             {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
              QStringLiteral("-U"), QStringLiteral("admin"), QStringLiteral("-d"), database,
              QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
              QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
              QStringLiteral("-c"), sql},
             false))
        return {};
    return m_output.trimmed();
}

bool PgServer::createRegister(const QString &database)
{
    return admin(QStringLiteral("CREATE DATABASE \"%1\" STRATEGY FILE_COPY").arg(database)) &&
           run(m_bin + QStringLiteral("/psql"),
               {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), QStringLiteral("admin"), QStringLiteral("-d"), database,
                QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"),
                QStringLiteral(REGISTER_SQL)},
               false);
}

bool PgServer::createRegisterOfVersion(const QString &database, int version)
{
    if (!admin(QStringLiteral("CREATE DATABASE \"%1\" STRATEGY FILE_COPY").arg(database)) ||
        !runScript(database, QStringLiteral("version-1.sql")))
        return false;
    for (int step = 2; step <= version; ++step) {
        if (!runScript(database, QStringLiteral("upgrade-to-%1.sql").arg(step)))
            return false;
    }
    return true;
}

bool PgServer::runScript(const QString &database, const QString &script)
{
    return run(m_bin + QStringLiteral("/psql"),
               {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), QStringLiteral("admin"), QStringLiteral("-d"), database,
                QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"),
                QStringLiteral(SERVER_DIR "/") + script},
               false);
}

bool PgServer::dump(const QString &database, const QString &file)
{
    return run(m_bin + QStringLiteral("/pg_dump"),
               {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), QStringLiteral("admin"), QStringLiteral("-Fc"),
                QStringLiteral("-f"), file, database},
               false);
}

bool PgServer::restore(const QString &database, const QString &file)
{
    return run(m_bin + QStringLiteral("/pg_restore"),
               {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), QStringLiteral("admin"), QStringLiteral("-d"), database,
                QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                QStringLiteral("--exit-on-error"), file},
               false);
}

QString PgServer::schema(const QString &database)
{
    if (!run(m_bin + QStringLiteral("/pg_dump"),
             {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
              QStringLiteral("-U"), QStringLiteral("admin"), QStringLiteral("--schema-only"),
              database},
             false))
        return {};
    // Newer pg_dump guards its output with a key of its own each time.
    QStringList lines = m_output.split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) {
        return line.startsWith(QLatin1String("\\restrict")) ||
               line.startsWith(QLatin1String("\\unrestrict"));
    });
    return lines.join(QLatin1Char('\n'));
}

bool PgServer::holdLock(const QString &database, const QString &tables)
{
    releaseLocks();
    m_locker = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("locker"));
    m_locker->setProcessEnvironment(environment);
    m_locker->start(m_bin + QStringLiteral("/psql"),
                    {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"),
                     QString::number(m_port), QStringLiteral("-U"), QStringLiteral("admin"),
                     QStringLiteral("-d"), database, QStringLiteral("-X"), QStringLiteral("-q"),
                     QStringLiteral("-c"),
                     QStringLiteral("BEGIN; LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE; "
                                    "SELECT pg_sleep(600)")
                         .arg(tables)});
    // Held once the session waits in its sleep, its locks taken.
    for (int i = 0; i < 500; ++i) {
        if (value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                 "'locker' AND query LIKE '%pg_sleep%' AND wait_event = "
                                 "'PgSleep'"),
                  database) == QLatin1String("1"))
            return true;
        QThread::msleep(20);
    }
    return false;
}

bool PgServer::releaseLocks()
{
    if (!m_locker)
        return true;
    // The server ends the session: a client gone does not wake a sleeping one.
    const bool ended =
        !m_running || admin(QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                           "pg_stat_activity WHERE application_name = 'locker'"));
    m_locker->waitForFinished(10000);
    m_locker.reset();
    return ended;
}

bool PgServer::createRole(const QString &role, bool recorder)
{
    return admin(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2' %3")
                     .arg(role, QString::fromUtf8(Password),
                          recorder ? QStringLiteral("IN ROLE talvera_recorder") : QString()));
}

QString PgServer::setting(const QString &role, const QString &database) const
{
    return QStringLiteral("host='%1' port=%2 dbname=%3 user=%4")
        .arg(m_dir.path())
        .arg(m_port)
        .arg(database, role);
}

QString PgServer::loopbackSetting(const QString &role, const QString &database) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(role).arg(m_port).arg(database);
}
