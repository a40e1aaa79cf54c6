#ifndef SERVERSETTING_H
#define SERVERSETTING_H

#include <QList>
#include <QPair>
#include <QString>

// Where the team's register is, as the technician gave it: a libpq connection URI
// (postgresql://user@host:port/dbname?sslmode=require, or postgres://…) or libpq's keyword=value
// pairs (service=NAME, host=… dbname=…). A secret (a password, a key's passphrase) is refused:
// libpq's password file or service file holds it, never the tool's settings or its command line.
class ServerSetting
{
public:
    using Keywords = QList<QPair<QString, QString>>;

    // Connects within this many seconds or gives up (libpq's connect_timeout) unless told other.
    static constexpr int ConnectTimeoutS = 5;
    // How long a server that stopped answering mid-query may keep a send waiting: libpq's TCP
    // user timeout and keepalives, unless told other.
    static constexpr int TcpUserTimeoutMs = 10000;
    // How long the server may work on one statement, and wait for a lock another session holds
    // (a migration, a stuck transaction), before it gives up on it: nothing the tool asks of the
    // server waits longer than a few seconds.
    static constexpr int StatementTimeoutMs = 5000;
    static constexpr int LockTimeoutMs = 3000;

    // The keywords whose values are secrets: every one libpq itself hides as a password, and
    // those of libpq versions newer than the one built against.
    static QStringList secretKeywords();

    ServerSetting() = default;
    explicit ServerSetting(const QString &text);

    // Whether the text names a server rather than a register file.
    static bool namesServer(const QString &text);

    bool isEmpty() const { return m_text.trimmed().isEmpty(); }
    bool isValid() const { return !isEmpty() && m_problem.isEmpty(); }
    // Refused for holding a secret: a text that must not be kept anywhere.
    bool holdsSecret() const { return m_secret; }
    // Why the text cannot be used; empty when it can.
    QString problem() const { return m_problem; }
    QString text() const { return m_text; }
    const Keywords &keywords() const { return m_keywords; }
    QString value(const QString &keyword) const;

    // What QPSQL hands to libpq: every keyword as given, each value quoted, and the defaults.
    QString connectOptions() const;
    // How the window and the exports name the server: host and database, or the service.
    QString shown() const;

private:
    void parseUri(const QString &text);
    void parseKeywords(const QString &text);
    void add(const QString &keyword, const QString &value);
    void refuseSecrets();
    void check();

    QString m_text;
    Keywords m_keywords;
    QString m_problem;
    bool m_secret = false;
};

#endif // SERVERSETTING_H
