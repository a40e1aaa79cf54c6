#include "registerschema.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// A step for every change of the tables, and Version bumped with it; an older file is upgraded
// step by step. A step that has shipped is never edited: registers out there ran it as it was
// then, and only a later step reaches them.
const char *const schemaSteps[] = {
    // 1: luminaires met, operations done, and every edit of a place or a note. The register
    // window lists the luminaires in the order of any of their columns, a screenful at a time,
    // and searches them as the technician types: an index for each order, each carrying what
    // the search reads, so that neither a search nor a sort reads the whole table.
    R"(CREATE TABLE luminaires (
           serial_number TEXT PRIMARY KEY,
           first_seen TEXT,
           last_seen TEXT,
           place TEXT NOT NULL DEFAULT '',
           note TEXT NOT NULL DEFAULT '',
           place_changed_at TEXT,
           note_changed_at TEXT,
           firmware_version TEXT,
           temperature REAL,
           temperature_at TEXT,
           light_mode INTEGER,
           last_operation TEXT,
           last_outcome TEXT,
           search_text TEXT NOT NULL DEFAULT '')
       ;
       CREATE TABLE operations (
           id INTEGER PRIMARY KEY,
           uuid TEXT NOT NULL UNIQUE,
           started_at TEXT NOT NULL,
           duration_ms INTEGER NOT NULL,
           operation TEXT NOT NULL,
           serial_number TEXT,
           answered INTEGER NOT NULL,
           outcome TEXT NOT NULL,
           previous_mode INTEGER,
           light_mode INTEGER,
           temperature REAL,
           firmware_version TEXT,
           port TEXT NOT NULL,
           host TEXT NOT NULL,
           user_name TEXT NOT NULL,
           entries TEXT NOT NULL)
       ;
       CREATE INDEX operations_by_luminaire ON operations (serial_number, started_at)
       ;
       CREATE TABLE edits (
           id INTEGER PRIMARY KEY,
           uuid TEXT NOT NULL UNIQUE,
           serial_number TEXT NOT NULL,
           field TEXT NOT NULL,
           value TEXT NOT NULL,
           changed_at TEXT NOT NULL,
           host TEXT NOT NULL,
           user_name TEXT NOT NULL)
       ;
       CREATE INDEX edits_by_luminaire ON edits (serial_number, changed_at)
       ;
       CREATE INDEX luminaires_by_search ON luminaires (serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_place ON luminaires (place, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_note ON luminaires (note, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_firmware_version
           ON luminaires (firmware_version, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_temperature
           ON luminaires (temperature, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_last_operation
           ON luminaires (last_operation, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_last_outcome
           ON luminaires (last_outcome, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_last_seen ON luminaires (last_seen, serial_number, search_text))",
    // 2: how far each team register's server holds this register's operations and edits, by
    // local record number, and the setting it was last reached by.
    R"(CREATE TABLE sending (
           register_id TEXT PRIMARY KEY,
           setting TEXT NOT NULL,
           operations_through INTEGER NOT NULL DEFAULT 0,
           edits_through INTEGER NOT NULL DEFAULT 0))",
    // 3: records a team register's server refused for good (a value it cannot store, a rule it
    // enforces), by local record number, with the server's reason: kept here, past the marks, so
    // that the records after them are sent, and a later version can send them again.
    R"(CREATE TABLE set_aside (
           register_id TEXT NOT NULL,
           kind TEXT NOT NULL CHECK (kind IN ('operation', 'edit')),
           record_id INTEGER NOT NULL,
           reason TEXT NOT NULL,
           set_aside_at TEXT NOT NULL,
           PRIMARY KEY (register_id, kind, record_id)))",
    // 4: checks, each a judgement of one luminaire by a plan; each luminaire's last verdict and
    // the day its next check is due, indexed for the register window's order and what is due;
    // and how far each team register's server holds the checks.
    R"(CREATE TABLE checks (
           id INTEGER PRIMARY KEY,
           uuid TEXT NOT NULL UNIQUE,
           serial_number TEXT NOT NULL,
           checked_at TEXT NOT NULL,
           plan_name TEXT NOT NULL,
           plan_version TEXT NOT NULL,
           plan_hash TEXT NOT NULL,
           interval_days INTEGER NOT NULL,
           steps TEXT NOT NULL,
           verdict TEXT NOT NULL,
           next_due TEXT,
           technician TEXT NOT NULL,
           place TEXT NOT NULL,
           note TEXT NOT NULL,
           host TEXT NOT NULL,
           user_name TEXT NOT NULL)
       ;
       CREATE INDEX checks_by_luminaire ON checks (serial_number, checked_at)
       ;
       ALTER TABLE luminaires ADD COLUMN last_checked_at TEXT
       ;
       ALTER TABLE luminaires ADD COLUMN last_verdict TEXT
       ;
       ALTER TABLE luminaires ADD COLUMN next_due TEXT
       ;
       ALTER TABLE luminaires ADD COLUMN check_interval_days INTEGER
       ;
       CREATE INDEX luminaires_by_last_checked_at
           ON luminaires (last_checked_at, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_last_verdict
           ON luminaires (last_verdict, serial_number, search_text)
       ;
       CREATE INDEX luminaires_by_next_due ON luminaires (next_due, serial_number, search_text)
       ;
       ALTER TABLE sending ADD COLUMN checks_through INTEGER NOT NULL DEFAULT 0)",
    // 5: a check the server refuses is set aside as its other records are. A register brought to
    // 3 by an earlier version refuses that kind, and the sending stopped at the first such check;
    // some builds gave step 3 the kind. The table is made anew either way, its rows kept: SQLite
    // cannot change a CHECK in place.
    R"(CREATE TABLE set_aside_new (
           register_id TEXT NOT NULL,
           kind TEXT NOT NULL CHECK (kind IN ('operation', 'edit', 'check')),
           record_id INTEGER NOT NULL,
           reason TEXT NOT NULL,
           set_aside_at TEXT NOT NULL,
           PRIMARY KEY (register_id, kind, record_id))
       ;
       INSERT INTO set_aside_new (register_id, kind, record_id, reason, set_aside_at)
           SELECT register_id, kind, record_id, reason, set_aside_at FROM set_aside
       ;
       DROP TABLE set_aside
       ;
       ALTER TABLE set_aside_new RENAME TO set_aside)",
};
constexpr int stepCount = int(sizeof schemaSteps / sizeof *schemaSteps);
static_assert(stepCount == RegisterSchema::Version, "one step per schema version");

} // namespace

bool RegisterSchema::upgrade(QSqlQuery &query, int version, int to)
{
    for (; version < to && version < Version; ++version) {
        const QStringList statements =
            QString::fromLatin1(schemaSteps[version]).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &statement : statements) {
            if (!query.exec(statement))
                return false;
        }
    }
    return true;
}
