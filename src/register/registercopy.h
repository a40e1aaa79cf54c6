#ifndef REGISTERCOPY_H
#define REGISTERCOPY_H

#include <QMetaType>
#include <QString>

// Copies of the register that stand on their own, for safe keeping and for moving the register to
// another computer: a backup written while other programs go on recording, and such a copy made the
// register again. Neither trusts a file by its name: each is checked as SQLite checks a database,
// and as a register. Each opens connections of its own, so it may run on any thread.
class RegisterCopy
{
public:
    struct Result
    {
        bool ok = false;
        // The file given was refused for what it is (not a register, not there, the register
        // itself) and left as it was.
        bool refused = false;
        // What the technician is told: what was done, or why not.
        QString message;
        // Where the register before a restore now is; empty when there was none.
        QString aside;
    };

    // One consistent copy of the register at registerPath, as it stood at one moment, written
    // whole to target (or not at all) and read back before it is called a backup. Other
    // programs record meanwhile.
    static Result backup(const QString &registerPath, const QString &target);
    // Makes a copy the register at registerPath: the copy is checked and left as it is; the
    // register there before is kept beside it under a dated name, with its own journal, and no
    // journal that is not the copy's own is ever replayed into it. Refused while another program
    // has the register open.
    static Result restore(const QString &copy, const QString &registerPath);
    // Why the file cannot be restored at all, found from what it is without opening it as a
    // database: not there, the register itself, or no register. A failed result when so, for the
    // technician to read before being asked to replace the register with it; ok otherwise.
    static Result restoreRefusal(const QString &copy, const QString &registerPath);
};

Q_DECLARE_METATYPE(RegisterCopy::Result)

#endif // REGISTERCOPY_H
