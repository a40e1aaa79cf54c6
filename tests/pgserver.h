#ifndef PGSERVER_H
#define PGSERVER_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A throwaway PostgreSQL cluster for one test or bench run: made in a temporary folder, run by an
// unprivileged account (PostgreSQL refuses root, and CI runs as root), reached over a Unix socket
// in that folder and, when asked, on a loopback port; stopped and removed when the object goes.
// Its superuser "admin" is trusted on the socket; every other role logs in with a password from
// the password file the object writes and names in PGPASSFILE.
class PgServer
{
public:
    static constexpr char Password[] = "secret-Пароль";

    // loopbackPort: also listen on 127.0.0.1 at a free port; tls: offer TLS with a certificate of
    // its own, which no client trusts.
    explicit PgServer(bool loopbackPort = false, bool tls = false);
    // A role the server trusts without a password, and which does not exist: what a server says of
    // a role it does not know, when it does not first ask for a password.
    static constexpr char TrustedStranger[] = "ghost";
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Creates the cluster on the first call. Waits until it takes connections.
    bool start();
    // fast: the clients are told and the server shuts down cleanly; otherwise it is killed as a
    // crash would, and recovers at the next start.
    bool stop(bool fast = true);
    bool isRunning() const { return m_running; }
    // What went wrong, with the tool's output.
    QString error() const { return m_error; }

    QString socketDirectory() const { return m_dir.path(); }
    int port() const { return m_port; }

    // Runs SQL as the superuser.
    bool admin(const QString &sql, const QString &database = QStringLiteral("postgres"));
    // A new database holding the register, made by server/register.sql as its owner would.
    bool createRegister(const QString &database);
    // A register of an older schema version, as servers made before the next one hold: the first
    // schema and the upgrades up to that version.
    bool createRegisterOfVersion(const QString &database, int version);
    // Runs an SQL file of server/ (upgrade.sql, …) as the superuser, as its owner would.
    bool runScript(const QString &database, const QString &script);
    // The database saved (pg_dump's own format) and put back over itself from such a file, as an
    // administrator restoring a backup would.
    bool dump(const QString &database, const QString &file);
    bool restore(const QString &database, const QString &file);
    // The database's tables, functions and grants as pg_dump writes them, to compare two.
    QString schema(const QString &database);
    // A session of the superuser that holds the tables locked, as a long migration would, until
    // releaseLocks(); true once the lock is held.
    bool holdLock(const QString &database, const QString &tables);
    bool releaseLocks();
    // A login role with the password above, a member of the tools' role unless told otherwise.
    bool createRole(const QString &role, bool recorder = true);

    // Settings that reach the database as the role over the socket, or over loopback.
    QString setting(const QString &role, const QString &database) const;
    QString loopbackSetting(const QString &role, const QString &database) const;
    // SELECT's single value, as the superuser; empty when it fails.
    QString value(const QString &sql, const QString &database);

private:
    bool run(const QString &program, const QStringList &arguments, bool asOwner);
    bool initialise();

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_owner;
    int m_port = 5432;
    bool m_loopback = false;
    bool m_tls = false;
    // A second server in a test leaves the first one's password file in use when it goes.
    QByteArray m_previousPassFile;
    bool m_initialised = false;
    bool m_running = false;
    QString m_error;
    QString m_output;
    std::unique_ptr<QProcess> m_locker;
};

#endif // PGSERVER_H
