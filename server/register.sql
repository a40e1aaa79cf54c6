-- The team's luminaire register on PostgreSQL. Run once, as the database's owner, in the
-- database the technicians' tools will use:
--
--   createdb -E UTF8 --locale=C.UTF-8 -T template0 talvera
--   psql -v ON_ERROR_STOP=1 -d talvera -f server/register.sql
--
-- It creates the tables, the group role "talvera_recorder" that the tools connect as (grant it to
-- each technician's or bench's login role) and records the schema version the tools check. The
-- tools never create or alter anything here: a register made by an earlier version is brought up
-- to date by upgrade.sql.
--
-- A new register is made as the first one was and then upgraded, so that every register, however
-- old, ends up the same. A later version adds its upgrade-to-N.sql here and in upgrade.sql.

\ir version-1.sql
\ir upgrade-to-2.sql
\ir upgrade-to-3.sql
\ir upgrade-to-4.sql
