#ifndef REGISTERSCHEMA_H
#define REGISTERSCHEMA_H

class QSqlQuery;

// The register's tables: made in a new file, and an older file brought up to date step by step,
// so that this version reads a register that any earlier one wrote.
class RegisterSchema
{
public:
    // The file keeps its own in SQLite's user_version.
    static constexpr int Version = 5;

    // Runs the steps from `version` up to `to` on the query's connection, within the caller's
    // transaction. False at the first statement that fails, whose error the query then holds.
    // Stopping short of Version makes a register as an older version left it.
    static bool upgrade(QSqlQuery &query, int version, int to = Version);
};

#endif // REGISTERSCHEMA_H
