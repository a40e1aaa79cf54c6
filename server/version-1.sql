-- The team register's first schema, as the first servers were made. register.sql runs it and then
-- every upgrade after it; a server made by it alone is brought up to date by upgrade.sql.

BEGIN;

-- Which schema the tables follow, and which register this is: a tool that has sent its records
-- to this register knows it by its id, whatever address it is reached by.
CREATE TABLE register_schema (
    version integer NOT NULL,
    register_id uuid NOT NULL DEFAULT gen_random_uuid(),
    created_at timestamptz NOT NULL DEFAULT now()
);
INSERT INTO register_schema (version) VALUES (1);

-- Every luminaire anyone met, kept up to date by the triggers below from the operations and edits
-- the tools add. Times are ISO 8601 texts in UTC with milliseconds, as the tools write them, so
-- that they sort as times. Each value remembers when it was reported, so that records arriving
-- late (from a technician who was offline) never overwrite newer ones.
CREATE TABLE luminaires (
    serial_number text PRIMARY KEY,
    first_seen text,
    last_seen text,
    place text NOT NULL DEFAULT '',
    note text NOT NULL DEFAULT '',
    place_changed_at text,
    note_changed_at text,
    place_edit uuid,
    note_edit uuid,
    firmware_version text,
    firmware_version_at text,
    temperature double precision,
    temperature_at text,
    light_mode integer,
    light_mode_at text,
    last_operation text,
    last_outcome text,
    search_text text NOT NULL DEFAULT ''
);

CREATE TABLE operations (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    uuid uuid NOT NULL UNIQUE,
    started_at text NOT NULL,
    duration_ms bigint NOT NULL,
    operation text NOT NULL,
    serial_number text,
    answered integer NOT NULL,
    outcome text NOT NULL,
    previous_mode integer,
    light_mode integer,
    temperature double precision,
    firmware_version text,
    port text NOT NULL,
    host text NOT NULL,
    user_name text NOT NULL,
    entries text NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX operations_by_luminaire ON operations (serial_number, started_at);

CREATE TABLE edits (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    uuid uuid NOT NULL UNIQUE,
    serial_number text NOT NULL,
    field text NOT NULL CHECK (field IN ('place', 'note')),
    value text NOT NULL,
    changed_at text NOT NULL,
    host text NOT NULL,
    user_name text NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX edits_by_luminaire ON edits (serial_number, changed_at);

-- The search the tools run on their own register, under the same name.
CREATE FUNCTION instr(haystack text, needle text) RETURNS integer
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS 'SELECT strpos(haystack, needle)';

-- An operation the luminaire answered updates what is known of it, each value only if it is newer
-- than the one kept.
CREATE FUNCTION operation_added() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF NEW.answered = 0 OR NEW.serial_number IS NULL THEN
        RETURN NULL;
    END IF;
    INSERT INTO luminaires AS l (serial_number, first_seen, last_seen, firmware_version,
                                 firmware_version_at, temperature, temperature_at, light_mode,
                                 light_mode_at, last_operation, last_outcome)
    VALUES (NEW.serial_number, NEW.started_at, NEW.started_at, NEW.firmware_version,
            CASE WHEN NEW.firmware_version IS NOT NULL THEN NEW.started_at END,
            NEW.temperature, CASE WHEN NEW.temperature IS NOT NULL THEN NEW.started_at END,
            NEW.light_mode, CASE WHEN NEW.light_mode IS NOT NULL THEN NEW.started_at END,
            NEW.operation, NEW.outcome)
    ON CONFLICT (serial_number) DO UPDATE SET
        first_seen = LEAST(l.first_seen, excluded.first_seen),
        last_seen = GREATEST(l.last_seen, excluded.last_seen),
        firmware_version = CASE WHEN excluded.firmware_version_at > l.firmware_version_at
                                     OR l.firmware_version_at IS NULL
                                THEN COALESCE(excluded.firmware_version, l.firmware_version)
                                ELSE l.firmware_version END,
        firmware_version_at = GREATEST(l.firmware_version_at, excluded.firmware_version_at),
        temperature = CASE WHEN excluded.temperature_at > l.temperature_at
                                OR l.temperature_at IS NULL
                           THEN COALESCE(excluded.temperature, l.temperature)
                           ELSE l.temperature END,
        temperature_at = GREATEST(l.temperature_at, excluded.temperature_at),
        light_mode = CASE WHEN excluded.light_mode_at > l.light_mode_at
                               OR l.light_mode_at IS NULL
                          THEN COALESCE(excluded.light_mode, l.light_mode)
                          ELSE l.light_mode END,
        light_mode_at = GREATEST(l.light_mode_at, excluded.light_mode_at),
        last_operation = CASE WHEN l.last_seen IS NULL OR excluded.last_seen >= l.last_seen
                              THEN excluded.last_operation ELSE l.last_operation END,
        last_outcome = CASE WHEN l.last_seen IS NULL OR excluded.last_seen >= l.last_seen
                            THEN excluded.last_outcome ELSE l.last_outcome END;
    RETURN NULL;
END $$;

CREATE TRIGGER operation_added AFTER INSERT ON operations
    FOR EACH ROW EXECUTE FUNCTION operation_added();

-- Two technicians edit the same place: the later edit of each field wins, whatever order the
-- edits arrive in (the edit's id settles edits of the same millisecond). Every edit stays in edits.
CREATE FUNCTION edit_added() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    INSERT INTO luminaires (serial_number) VALUES (NEW.serial_number)
        ON CONFLICT (serial_number) DO NOTHING;
    IF NEW.field = 'place' THEN
        UPDATE luminaires SET place = NEW.value, place_changed_at = NEW.changed_at,
                              place_edit = NEW.uuid
         WHERE serial_number = NEW.serial_number
           AND (place_changed_at IS NULL OR (place_changed_at, place_edit) < (NEW.changed_at, NEW.uuid));
    ELSE
        UPDATE luminaires SET note = NEW.value, note_changed_at = NEW.changed_at,
                              note_edit = NEW.uuid
         WHERE serial_number = NEW.serial_number
           AND (note_changed_at IS NULL OR (note_changed_at, note_edit) < (NEW.changed_at, NEW.uuid));
    END IF;
    UPDATE luminaires SET search_text = lower(place || E'\n' || note)
     WHERE serial_number = NEW.serial_number;
    RETURN NULL;
END $$;

CREATE TRIGGER edit_added AFTER INSERT ON edits
    FOR EACH ROW EXECUTE FUNCTION edit_added();

-- The tools' role: reads everything, adds operations and edits, and changes places and notes only
-- through the edits it adds. Nothing it sends can alter or remove a record already kept.
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'talvera_recorder') THEN
        CREATE ROLE talvera_recorder NOLOGIN;
    END IF;
END $$;
REVOKE ALL ON register_schema, luminaires, operations, edits FROM PUBLIC;
REVOKE ALL ON FUNCTION operation_added(), edit_added() FROM PUBLIC;
GRANT SELECT ON register_schema, luminaires, operations, edits TO talvera_recorder;
GRANT INSERT (uuid, started_at, duration_ms, operation, serial_number, answered, outcome,
              previous_mode, light_mode, temperature, firmware_version, port, host, user_name,
              entries) ON operations TO talvera_recorder;
GRANT INSERT (uuid, serial_number, field, value, changed_at, host, user_name)
    ON edits TO talvera_recorder;

COMMIT;
