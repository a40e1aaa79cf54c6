-- Schema version 4, from version 3. Run by register.sql on a new server and by upgrade.sql on one
-- made before; it refuses a register of any other version and changes nothing then.
--
-- The server judges every check it is sent instead of keeping what a computer says of it: the
-- verdict is one of the four the tools give, the serial number is one a luminaire can have, the
-- interval is at least a day, and a check the luminaire did not pass carries no due day. The due
-- day of a pass is the server's own: the day the check counts as made (counted_time, so a
-- computer whose clock runs ahead gets the day the server received it) plus the interval. Checks
-- kept before, which it would now refuse, stay as they were sent and count for nothing; the others
-- get the due day the server gives, and every luminaire's last check and due day are counted again.

BEGIN;

DO $$
DECLARE
    found integer;
BEGIN
    SELECT version INTO found FROM register_schema;
    IF found IS DISTINCT FROM 3 THEN
        RAISE EXCEPTION 'upgrade-to-4.sql upgrades a register of schema version 3, not %', found;
    END IF;
END $$;

-- Why a check cannot be kept, in the server's words; NULL when it can. The values are quoted
-- short: whoever sent a megabyte of verdict gets it back no longer than a line.
CREATE FUNCTION check_fault(c checks) RETURNS text
    LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF c.verdict NOT IN ('fit', 'fit-with-remarks', 'not-fit', 'not-checked') THEN
        RETURN format('verdict %L is none of fit, fit-with-remarks, not-fit, not-checked',
                      left(c.verdict, 40));
    END IF;
    IF c.serial_number !~ '^[0-9A-F]{16}$' THEN
        RETURN format('serial number %L is not 16 hexadecimal digits (0-9, A-F)',
                      left(c.serial_number, 40));
    END IF;
    IF c.interval_days < 1 THEN
        RETURN format('an interval of %s days: a pass lasts at least a day', c.interval_days);
    END IF;
    RETURN NULL;
END $$;

-- The day a pass lasts until: the day the check counts as made, plus its interval, and never after
-- the last day the tools keep as a date. The day the computer gave is kept when it is that day in
-- some time zone (within a day of the day in UTC), so that the computer's register and the team's
-- agree. A check the luminaire did not pass is due on no day.
CREATE FUNCTION judged_due(c checks) RETURNS date
    LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    day date := (counted_time(c.checked_at, c.received_at) AT TIME ZONE 'UTC')::date;
    last_day constant date := '9999-12-31';
BEGIN
    IF c.verdict NOT IN ('fit', 'fit-with-remarks') THEN
        RETURN NULL;
    END IF;
    IF c.next_due BETWEEN LEAST(day - 1 + c.interval_days, last_day)
                      AND LEAST(day + 1 + c.interval_days, last_day) THEN
        RETURN c.next_due;
    END IF;
    RETURN LEAST(day + c.interval_days, last_day);
END $$;

-- Before a check is kept: refused for good (a broken rule, which the tools set aside with the
-- reason) or given the server's due day.
CREATE FUNCTION check_judged() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    fault text := check_fault(NEW);
BEGIN
    IF fault IS NULL AND NEW.verdict IN ('not-fit', 'not-checked') AND NEW.next_due IS NOT NULL THEN
        fault := format('a check with verdict %s moves no due day, yet it names %s', NEW.verdict,
                        NEW.next_due);
    END IF;
    IF fault IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'check_violation', MESSAGE = 'check refused: ' || fault;
    END IF;
    NEW.next_due := judged_due(NEW);
    RETURN NEW;
END $$;

CREATE TRIGGER check_judged BEFORE INSERT ON checks
    FOR EACH ROW EXECUTE FUNCTION check_judged();

CREATE OR REPLACE FUNCTION count_check(c checks) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    at timestamptz := counted_time(c.checked_at, c.received_at);
BEGIN
    -- Kept before the server judged checks, and refused now: it says nothing to count on.
    IF check_fault(c) IS NOT NULL THEN
        RETURN;
    END IF;
    INSERT INTO luminaires (serial_number) VALUES (c.serial_number)
        ON CONFLICT (serial_number) DO NOTHING;
    UPDATE luminaires SET last_checked_at = at, last_verdict = c.verdict, last_check = c.uuid,
                          tx = pg_current_xact_id()
     WHERE serial_number = c.serial_number
       AND (last_checked_at IS NULL OR (last_checked_at, last_check) < (at, c.uuid));
    IF c.verdict IN ('fit', 'fit-with-remarks') AND c.next_due IS NOT NULL THEN
        UPDATE luminaires SET next_due = c.next_due, check_interval_days = c.interval_days,
                              passed_at = at, passed_check = c.uuid, tx = pg_current_xact_id()
         WHERE serial_number = c.serial_number
           AND (passed_at IS NULL OR (passed_at, passed_check) < (at, c.uuid));
    END IF;
END $$;

REVOKE ALL ON FUNCTION check_fault(checks), judged_due(checks), check_judged() FROM PUBLIC;

-- The checks kept so far get the due day a new one would; the luminaires are counted again from
-- them, and the tools' copies of the register fetch each luminaire anew.
UPDATE checks AS c SET next_due = judged_due(c)
 WHERE check_fault(c) IS NULL AND c.next_due IS DISTINCT FROM judged_due(c);
UPDATE luminaires SET last_checked_at = NULL, last_verdict = NULL, next_due = NULL,
                      check_interval_days = NULL, last_check = NULL, passed_at = NULL,
                      passed_check = NULL, tx = pg_current_xact_id()
 WHERE last_check IS NOT NULL OR passed_check IS NOT NULL;
DO $$
BEGIN
    PERFORM count_check(c) FROM checks AS c;
END $$;

UPDATE register_schema SET version = 4;

COMMIT;
