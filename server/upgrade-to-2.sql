-- Schema version 2, from version 1. Run by register.sql on a new server and by upgrade.sql on one
-- made before; it refuses a register of any other version and changes nothing then.
--
-- Times become typed (timestamptz), compared as moments whatever offset a tool wrote them with.
-- A time counts no later than five minutes after the server received its record (counted_time),
-- so that a computer whose clock runs ahead cannot win every later edit. Each luminaire and each
-- operation carries the transaction that last wrote it (tx), so that a tool's copy of the register
-- fetches only what changed since it last looked. What is known of each luminaire is counted
-- again from every operation and edit under these rules.

BEGIN;

DO $$
DECLARE
    found integer;
BEGIN
    SELECT version INTO found FROM register_schema;
    IF found IS DISTINCT FROM 1 THEN
        RAISE EXCEPTION 'upgrade-to-2.sql upgrades a register of schema version 1, not %', found;
    END IF;
END $$;

ALTER TABLE operations
    ALTER COLUMN started_at TYPE timestamptz USING started_at::timestamptz,
    ADD COLUMN tx xid8 NOT NULL DEFAULT pg_current_xact_id();
ALTER TABLE edits
    ALTER COLUMN changed_at TYPE timestamptz USING changed_at::timestamptz;
ALTER TABLE luminaires
    ALTER COLUMN first_seen TYPE timestamptz USING first_seen::timestamptz,
    ALTER COLUMN last_seen TYPE timestamptz USING last_seen::timestamptz,
    ALTER COLUMN place_changed_at TYPE timestamptz USING place_changed_at::timestamptz,
    ALTER COLUMN note_changed_at TYPE timestamptz USING note_changed_at::timestamptz,
    ALTER COLUMN firmware_version_at TYPE timestamptz USING firmware_version_at::timestamptz,
    ALTER COLUMN temperature_at TYPE timestamptz USING temperature_at::timestamptz,
    ALTER COLUMN light_mode_at TYPE timestamptz USING light_mode_at::timestamptz,
    ADD COLUMN tx xid8 NOT NULL DEFAULT pg_current_xact_id();
CREATE INDEX operations_by_change ON operations (tx);
CREATE INDEX luminaires_by_change ON luminaires (tx);

-- The moment a record counts as made: as the computer stamped it, but never more than five
-- minutes (a clock's drift) after the server received it. A record sent late, by a computer that was
-- offline, keeps its own time; one stamped in the future counts as received.
CREATE FUNCTION counted_time(stamped timestamptz, received timestamptz) RETURNS timestamptz
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$SELECT LEAST(stamped, received + interval '5 minutes')$$;

-- An operation the luminaire answered updates what is known of it, each value only if it counts
-- as newer than the one kept.
CREATE FUNCTION count_operation(o operations) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    at timestamptz := counted_time(o.started_at, o.received_at);
BEGIN
    IF o.answered = 0 OR o.serial_number IS NULL THEN
        RETURN;
    END IF;
    INSERT INTO luminaires AS l (serial_number, first_seen, last_seen, firmware_version,
                                 firmware_version_at, temperature, temperature_at, light_mode,
                                 light_mode_at, last_operation, last_outcome)
    VALUES (o.serial_number, at, at, o.firmware_version,
            CASE WHEN o.firmware_version IS NOT NULL THEN at END,
            o.temperature, CASE WHEN o.temperature IS NOT NULL THEN at END,
            o.light_mode, CASE WHEN o.light_mode IS NOT NULL THEN at END,
            o.operation, o.outcome)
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
                            THEN excluded.last_outcome ELSE l.last_outcome END,
        tx = pg_current_xact_id();
END $$;

-- Two technicians edit the same place: the edit of each field that counts as later wins, whatever
-- order the edits arrive in (the edit's id settles edits of the same moment). Every edit stays in
-- edits with the time its computer gave it and the time the server received it.
CREATE FUNCTION count_edit(e edits) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    at timestamptz := counted_time(e.changed_at, e.received_at);
BEGIN
    INSERT INTO luminaires (serial_number) VALUES (e.serial_number)
        ON CONFLICT (serial_number) DO NOTHING;
    IF e.field = 'place' THEN
        UPDATE luminaires SET place = e.value, place_changed_at = at, place_edit = e.uuid
         WHERE serial_number = e.serial_number
           AND (place_changed_at IS NULL OR (place_changed_at, place_edit) < (at, e.uuid));
    ELSE
        UPDATE luminaires SET note = e.value, note_changed_at = at, note_edit = e.uuid
         WHERE serial_number = e.serial_number
           AND (note_changed_at IS NULL OR (note_changed_at, note_edit) < (at, e.uuid));
    END IF;
    UPDATE luminaires SET search_text = lower(place || E'\n' || note), tx = pg_current_xact_id()
     WHERE serial_number = e.serial_number;
END $$;

CREATE OR REPLACE FUNCTION operation_added() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM count_operation(NEW);
    RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION edit_added() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM count_edit(NEW);
    RETURN NULL;
END $$;

-- Only the triggers count records: the tools' role could otherwise count a record it made up.
REVOKE ALL ON FUNCTION count_operation(operations), count_edit(edits) FROM PUBLIC;

TRUNCATE luminaires;
DO $$
BEGIN
    PERFORM count_operation(o) FROM operations AS o;
    PERFORM count_edit(e) FROM edits AS e;
END $$;

UPDATE register_schema SET version = 2;

COMMIT;
