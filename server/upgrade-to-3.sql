-- Schema version 3, from version 2. Run by register.sql on a new server and by upgrade.sql on one
-- made before; it refuses a register of any other version and changes nothing then.
--
-- Checks: each a judgement of one luminaire by a plan, sent by the tools as they send operations,
-- kept once by its id. Each luminaire keeps its last check's verdict and the day its next check is
-- due, counted from the checks under the same rule of time as operations and edits: the check
-- that counts as later is the last, and only a check the luminaire passed moves the due day.

BEGIN;

DO $$
DECLARE
    found integer;
BEGIN
    SELECT version INTO found FROM register_schema;
    IF found IS DISTINCT FROM 2 THEN
        RAISE EXCEPTION 'upgrade-to-3.sql upgrades a register of schema version 2, not %', found;
    END IF;
END $$;

-- The steps are the tool's JSON array as it made it: each step with its value, limits and result,
-- so that a check is shown and printed again without its plan.
CREATE TABLE checks (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    uuid uuid NOT NULL UNIQUE,
    serial_number text NOT NULL,
    checked_at timestamptz NOT NULL,
    plan_name text NOT NULL,
    plan_version text NOT NULL,
    plan_hash text NOT NULL,
    interval_days integer NOT NULL,
    steps text NOT NULL,
    technician text NOT NULL,
    place text NOT NULL,
    note text NOT NULL,
    host text NOT NULL,
    user_name text NOT NULL,
    verdict text NOT NULL,
    next_due date,
    received_at timestamptz NOT NULL DEFAULT now(),
    tx xid8 NOT NULL DEFAULT pg_current_xact_id()
);
CREATE INDEX checks_by_luminaire ON checks (serial_number, checked_at);
CREATE INDEX checks_by_change ON checks (tx);

-- What the tools read of each luminaire's checks, and, for the server alone, which check set each
-- (its counted time and id), so that a check arriving late never overwrites a later one.
ALTER TABLE luminaires
    ADD COLUMN last_checked_at timestamptz,
    ADD COLUMN last_verdict text,
    ADD COLUMN next_due date,
    ADD COLUMN check_interval_days integer,
    ADD COLUMN last_check uuid,
    ADD COLUMN passed_at timestamptz,
    ADD COLUMN passed_check uuid;

CREATE FUNCTION count_check(c checks) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    at timestamptz := counted_time(c.checked_at, c.received_at);
BEGIN
    INSERT INTO luminaires (serial_number) VALUES (c.serial_number)
        ON CONFLICT (serial_number) DO NOTHING;
    UPDATE luminaires SET last_checked_at = at, last_verdict = c.verdict, last_check = c.uuid,
                          tx = pg_current_xact_id()
     WHERE serial_number = c.serial_number
       AND (last_checked_at IS NULL OR (last_checked_at, last_check) < (at, c.uuid));
    IF c.next_due IS NOT NULL THEN
        UPDATE luminaires SET next_due = c.next_due, check_interval_days = c.interval_days,
                              passed_at = at, passed_check = c.uuid, tx = pg_current_xact_id()
         WHERE serial_number = c.serial_number
           AND (passed_at IS NULL OR (passed_at, passed_check) < (at, c.uuid));
    END IF;
END $$;

CREATE FUNCTION check_added() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM count_check(NEW);
    RETURN NULL;
END $$;

CREATE TRIGGER check_added AFTER INSERT ON checks
    FOR EACH ROW EXECUTE FUNCTION check_added();

-- The tools' role adds checks and reads them; nothing it sends alters a check already kept.
REVOKE ALL ON checks FROM PUBLIC;
REVOKE ALL ON FUNCTION count_check(checks), check_added() FROM PUBLIC;
GRANT SELECT ON checks TO talvera_recorder;
GRANT INSERT (uuid, serial_number, checked_at, plan_name, plan_version, plan_hash, interval_days,
              steps, technician, place, note, host, user_name, verdict, next_due)
    ON checks TO talvera_recorder;

UPDATE register_schema SET version = 3;

COMMIT;
