#ifndef REGISTERIDENTITY_H
#define REGISTERIDENTITY_H

#include <QString>

class QSqlDatabase;

// What a file is, found before the tool writes a byte to it: nothing yet, a register (this tool's
// SQLite file, known by its application id, or by its tables in a file an older version made),
// or something else, said in the technician's words. Looking changes nothing in the file.
class RegisterIdentity
{
public:
    // SQLite's application_id of a register, "TLVR", set when the file is made.
    static constexpr qint32 ApplicationId = 0x544C5652;

    enum class Kind {
        // No file, or one with nothing in it yet.
        New,
        Register,
        // An SQLite database with no tables at all.
        Empty,
        // Not an SQLite database, or another program's.
        Foreign,
        // An SQLite database that SQLite finds damaged before its tables can be read.
        Damaged,
        // One that cannot be read now (no permission, held by another program).
        Unreadable
    };
    struct Found
    {
        Kind kind = Kind::New;
        // What the file is, for Foreign and Empty; why it could not be read, for Damaged and
        // Unreadable.
        QString what;
    };

    static Found of(const QString &path);
    // Why the file at the path must not be used as a register nor set aside as one: it is no
    // register, and not at the register's own place. Empty when it may be (a register, nothing
    // yet, anything at the register's own place, a file that cannot be read now).
    static QString refusal(const QString &path, const Found &found);
    static QString refusal(const QString &path) { return refusal(path, of(path)); }
    // Whether the database holds the tables every register has had since its first version.
    static bool hasRegisterTables(const QSqlDatabase &database);
    // Whether the path names the register the tools keep unless told otherwise, the one file
    // that is a register by where it is.
    static bool isDefaultLocation(const QString &path);
};

#endif // REGISTERIDENTITY_H
