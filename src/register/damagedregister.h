#ifndef DAMAGEDREGISTER_H
#define DAMAGEDREGISTER_H

#include <QSqlDatabase>
#include <QString>

// A register that a read or a write found damaged. SQLite says so of a sound file too when another
// program changes it at the wrong moment, so nothing is trusted until a connection of its own,
// holding the file alone, finds the damage again; only then is the file set aside, and all that
// can still be read of it is carried into the register that takes its place.
class DamagedRegister
{
public:
    struct Look
    {
        enum Found {
            // SQLite finds nothing wrong with it now: it is used as it is.
            Sound,
            // Another connection, here or in another program, has it open: it cannot be looked at
            // alone now, and is left as it is.
            InUse,
            // Found damaged again, and renamed to `aside` with its journal.
            SetAside,
            // Found damaged again, but it could not be renamed.
            NotRenamed
        };
        Found found = InUse;
        QString aside;
        // What SQLite said.
        QString why;
    };
    struct Carried
    {
        qint64 luminaires = 0;
        qint64 operations = 0;
        qint64 edits = 0;
        qint64 checks = 0;
        // Every row of the file set aside was read.
        bool whole = true;
    };

    // Looks at the file at the path on a connection of its own and sets it aside when it is
    // damaged. No connection of the caller's may be open on it.
    static Look setAside(const QString &path);
    // Copies what can be read of the register set aside into the one open on `into`: luminaires,
    // their places and notes, operations, edits, checks, and what the team's server already holds,
    // so that what it does not is still sent.
    static Carried carry(const QString &aside, const QSqlDatabase &into);
};

#endif // DAMAGEDREGISTER_H
