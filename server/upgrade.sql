-- Brings the team register of any earlier schema version up to the newest, one version at a time,
-- each in a transaction of its own. Run as the database's owner, with every tool of an older
-- version closed (they refuse a register of a newer schema version):
--
--   psql -v ON_ERROR_STOP=1 -d talvera -f server/upgrade.sql
--
-- A later version adds its step at the end: upgrade-to-N.sql, and the three lines that run it.

SELECT version AS schema_version FROM register_schema \gset

SELECT :schema_version < 2 AS upgrade_to_2 \gset
\if :upgrade_to_2
\ir upgrade-to-2.sql
\endif

SELECT :schema_version < 3 AS upgrade_to_3 \gset
\if :upgrade_to_3
\ir upgrade-to-3.sql
\endif

SELECT :schema_version < 4 AS upgrade_to_4 \gset
\if :upgrade_to_4
\ir upgrade-to-4.sql
\endif
