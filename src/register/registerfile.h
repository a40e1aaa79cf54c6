#ifndef REGISTERFILE_H
#define REGISTERFILE_H

#include "connectedfiles.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;
class QSqlQuery;
class ServerSetting;

// Where a register is kept and the connections to it: the SQLite file this computer records to,
// made ready as it is opened and set aside when it is found damaged, or the team's register on its
// server, read through the same queries. The other parts of the register run their statements on
// its connections and say through it why one failed.
class RegisterFile
{
public:
    // Long enough for the other program's commit, short enough that an operation never waits on
    // a register held by a stuck process for more than a moment.
    static constexpr int BusyTimeoutMs = 2000;
    // A problem in the technician's words, from the register's file and what SQLite said.
    using ProblemText = QString (*)(const QString &path, const QString &why);

    RegisterFile();
    ~RegisterFile();
    RegisterFile(const RegisterFile &) = delete;
    RegisterFile &operator=(const RegisterFile &) = delete;

    // A name beside the register for a file of it kept aside, dated to the second and numbered
    // when taken: register.sqlite.damaged-20261218-040253, …-2.
    static QString nameBeside(const QString &path, const char *why);
    // Where the window and talvera-cli keep it unless told otherwise.
    static QString defaultPath();

    // Opens the file, creating or upgrading it. A register found damaged (known as one by its id,
    // its tables or its place) is set aside under a new name and a new register is started; a
    // file that is no register is refused and left exactly as it is.
    bool open(const QString &path);
    // The file was refused for not being a register.
    bool isRefused() const { return m_refused; }
    // Another program, or another part of this one, set the file aside or put another in its
    // place: the file now at the path is opened. False when it cannot be.
    bool followReplaced();
    // Opens this computer's copy of the team's register (TeamCopy) for reading, named as `shownAs`:
    // the same queries, the team's records. A reader never writes; the records reach the server
    // through RegisterSender, and the copy through TeamCopy.
    bool openTeamCopy(const QString &path, const QString &shownAs);
    void close();
    bool isOpen() const;
    bool isServer() const { return m_server; }
    QString path() const { return m_path; }
    // Which register this is, as the window and the exports name it.
    QString source() const;

    QSqlDatabase database() const;
    // A connection of its own for the register window's models, opened read-only on first use: a
    // query kept open to fetch more rows holds a snapshot of the file, and on the recording
    // connection that snapshot would refuse the next record once talvera-cli has written. A team
    // register's reader reads on its one connection.
    QSqlDatabase readingDatabase();

    // Why records are not being kept; empty while they are.
    QString problem() const { return m_problem; }
    void clearProblem() { m_problem.clear(); }
    // Something the technician must be told once, such as a damaged file that was set aside.
    QString takeNotice();

    // Says why the query failed, in the words `text` gives, and notes whether the file is
    // damaged. Always false, for the caller to return.
    bool fail(ProblemText text, const QSqlQuery &query);
    // A read that failed, told apart from records not being kept: a damaged file is set aside and
    // a new register started at once, as a record would find it. The query that failed must be
    // done with. Always false.
    bool failReading(const QSqlError &error);
    // Why the last read failed, in the technician's words; empty after one that did not.
    QString readProblem() const { return m_readProblem; }
    void clearReadProblem() { m_readProblem.clear(); }
    // Whether SQLite found the file not, or no longer, a sound database.
    static bool isDamage(const QSqlError &error);
    // Whether the query that failed last found the file damaged.
    bool foundDamage() const { return m_damaged; }
    // A damaged register is never written over: it is kept for whoever can rescue it, and a new
    // register starts in its place.
    bool startAfresh();

private:
    QString readingConnection() const;
    bool openFile();
    // False with the problem empty when the file is damaged and should be set aside.
    bool prepare();
    // What SQLite said of damage found while preparing. Always false.
    bool noteDamage(const QSqlQuery &query);
    // Looks at a file found damaged, holding it alone, and sets it aside when it is: true when
    // the path is free for a register, or the file proved sound.
    bool setAside();
    // What could be read of the file set aside, into the register that took its place.
    void carryAside();
    static QByteArray fileIdentity(const QString &path);

    QString m_connection;
    ConnectedFiles::Mark m_mark;
    // The damaged file just set aside, until what it holds is carried over.
    QString m_aside;
    // Closed while damage could not be looked at alone: opened again at the next use.
    bool m_reopen = false;
    QString m_damage;
    // Which file was opened, to notice one put in its place.
    QByteArray m_identity;
    QString m_readProblem;
    bool m_refused = false;
    QString m_path;
    QString m_problem;
    QString m_notice;
    bool m_damaged = false;
    bool m_server = false;
    QString m_shownAs;
};

#endif // REGISTERFILE_H
