#include "teamcopy.h"
#include "luminaireregister.h"
#include "registerreader.h"
#include "registerserver.h"
#include "texts.h"
#include "timeformat.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <functional>

namespace {

// Where the copy has reached on the server: every row written by a transaction older than the
// horizon is in the copy. A row written since carries a newer transaction (tx), however long
// that transaction was open, so fetching from the horizon on misses nothing; what was fetched
// before is fetched again at most, and kept once.
const char horizonTable[] = "CREATE TABLE IF NOT EXISTS copy_horizon (scope TEXT PRIMARY KEY, "
                            "horizon INTEGER NOT NULL)";

// The columns of a luminaire the copy keeps beyond those its queries read.
const QLatin1String luminaireExtra("place_changed_at, note_changed_at");

// A value as this computer's register keeps it: times as texts in UTC, days as dates.
QVariant stored(const QVariant &value)
{
    const int type = value.typeId();
    if (type != QMetaType::QDateTime && type != QMetaType::QDate)
        return value;
    if (value.isNull())
        return QVariant(QMetaType::fromType<QString>());
    if (type == QMetaType::QDate)
        return TimeFormat::storedDate(value.toDate());
    return TimeFormat::stored(value.toDateTime());
}

class Updater
{
public:
    Updater(const QString &connection, const ServerSetting &setting,
            const std::function<void()> &progressed)
        : m_server(QSqlDatabase::database(connection, false))
        , m_shown(setting.shown())
        , m_progressed(progressed)
    {}

    bool open(const QString &registerId, QString &problem)
    {
        if (!m_copy.open(TeamCopy::pathFor(registerId))) {
            problem = m_copy.problem();
            return false;
        }
        QSqlQuery query(m_copy.database());
        if (!query.exec(QLatin1String(horizonTable)))
            return localFailure(query, problem);
        return true;
    }

    using Bind = std::function<void(const QSqlQuery &fetched, QSqlQuery &written)>;

    // From the horizon on, in statements of `atOnce` rows each, ordered by `key`, which the
    // select gives last.
    bool copy(const char *scope, const QString &select, const QString &key, const QString &insert,
              const Bind &bind, int atOnce, QString &problem)
    {
        qint64 horizon = 0;
        qint64 newHorizon = 0;
        if (!horizons(scope, horizon, newHorizon, problem))
            return false;
        QVariant after;
        while (true) {
            QSqlQuery fetched(m_server);
            fetched.setForwardOnly(true);
            // The server prepares the statement, and a lock on the tables already stops it there.
            if (!fetched.prepare(
                    QStringLiteral("%1 WHERE tx >= ?::text::xid8%2 ORDER BY %3 LIMIT %4")
                        .arg(select,
                             after.isValid() ? QStringLiteral(" AND %1 > ?").arg(key) : QString(),
                             key)
                        .arg(atOnce)))
                return serverFailure(fetched, problem);
            fetched.addBindValue(QString::number(horizon));
            if (after.isValid())
                fetched.addBindValue(after);
            if (!fetched.exec())
                return serverFailure(fetched, problem);
            if (m_progressed)
                m_progressed();
            QSqlQuery written(m_copy.database());
            if (!written.exec(QStringLiteral("BEGIN IMMEDIATE")))
                return localFailure(written, problem);
            if (!written.prepare(insert)) {
                localFailure(written, problem);
                QSqlQuery(m_copy.database()).exec(QStringLiteral("ROLLBACK"));
                return false;
            }
            int rows = 0;
            const int keyColumn = fetched.record().count() - 1;
            while (fetched.next()) {
                bind(fetched, written);
                if (!written.exec()) {
                    QSqlQuery(m_copy.database()).exec(QStringLiteral("ROLLBACK"));
                    return localFailure(written, problem);
                }
                after = fetched.value(keyColumn);
                ++rows;
            }
            if (!written.exec(QStringLiteral("COMMIT")))
                return localFailure(written, problem);
            if (rows < atOnce)
                break;
        }
        QSqlQuery query(m_copy.database());
        query.prepare(QStringLiteral("INSERT INTO copy_horizon (scope, horizon) VALUES (?, ?) "
                                     "ON CONFLICT (scope) DO UPDATE SET "
                                     "horizon = max(horizon, excluded.horizon)"));
        query.addBindValue(QLatin1String(scope));
        query.addBindValue(newHorizon);
        return query.exec() || localFailure(query, problem);
    }

    QString path() const { return m_copy.path(); }

private:
    // The horizon reached, and the one this update reaches: the oldest transaction still open on
    // the server now. A server whose transactions are numbered below the horizon is another one
    // (the register restored on a new cluster): the copy starts again.
    bool horizons(const char *scope, qint64 &horizon, qint64 &newHorizon, QString &problem)
    {
        QSqlQuery server(m_server);
        if (!server.exec(QStringLiteral("SELECT pg_snapshot_xmin(pg_current_snapshot())::text, "
                                        "pg_snapshot_xmax(pg_current_snapshot())::text")) ||
            !server.next())
            return serverFailure(server, problem);
        newHorizon = server.value(0).toLongLong();
        const qint64 next = server.value(1).toLongLong();
        QSqlQuery query(m_copy.database());
        query.prepare(QStringLiteral("SELECT horizon FROM copy_horizon WHERE scope = ?"));
        query.addBindValue(QLatin1String(scope));
        if (!query.exec())
            return localFailure(query, problem);
        horizon = query.next() ? query.value(0).toLongLong() : 0;
        if (horizon > next) {
            horizon = 0;
            // The scope names the table, never anything given.
            if (!query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(scope))))
                return localFailure(query, problem);
        }
        return true;
    }

    bool serverFailure(const QSqlQuery &query, QString &problem)
    {
        problem = RegisterServer::problemText(m_shown, query.lastError());
        return false;
    }

    bool localFailure(const QSqlQuery &query, QString &problem)
    {
        problem = Texts::Register::notWritten(m_copy.path(), query.lastError().text());
        return false;
    }

    QSqlDatabase m_server;
    const QString m_shown;
    const std::function<void()> &m_progressed;
    LuminaireRegister m_copy;
};

int columnCount(const QString &columns)
{
    return int(columns.count(QLatin1Char(',')) + 1);
}

QString placeholders(int count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

} // namespace

QString TeamCopy::pathFor(const QString &registerId)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/talvera/team-%1.sqlite").arg(registerId);
}

TeamCopy::Result TeamCopy::update(const QString &connection, const ServerSetting &setting,
                                  Scope scope, const std::function<void()> &progressed)
{
    Result result;
    const QString registerId =
        RegisterServer::open(connection, setting, RegisterServer::Reading, result.problem);
    if (registerId.isEmpty())
        return result;
    if (progressed)
        progressed();
    bool copied = false;
    {
        Updater updater(connection, setting, progressed);
        const QString luminaireColumns =
            RegisterReader::luminaireColumns() + QStringLiteral(", ") + luminaireExtra;
        const QString operationColumns = RegisterReader::operationColumns();
        const QString checkColumns = RegisterReader::checkColumns();
        const auto bindAll = [](int count) {
            return [count](const QSqlQuery &fetched, QSqlQuery &written) {
                for (int i = 0; i < count; ++i)
                    written.addBindValue(stored(fetched.value(i)));
            };
        };
        // A kind of record by its table: each kept once by its id, fetched in the order of its
        // number on the server.
        const auto copyRecords = [&](const char *table, const QString &columns) {
            return updater.copy(
                table, QStringLiteral("SELECT %1, id FROM %2").arg(columns, QLatin1String(table)),
                QStringLiteral("id"),
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) "
                               "ON CONFLICT (uuid) DO NOTHING")
                    .arg(QLatin1String(table), columns, placeholders(columnCount(columns))),
                bindAll(columnCount(columns)), RecordsAtOnce, result.problem);
        };
        const int luminaireCount = columnCount(luminaireColumns);
        const auto bindLuminaire = [&](const QSqlQuery &fetched, QSqlQuery &written) {
            bindAll(luminaireCount)(fetched, written);
            // What the search reads, made as this computer's register makes it.
            written.addBindValue(RegisterReader::searchText(fetched.value(3).toString(),
                                                            fetched.value(4).toString()));
        };
        copied =
            updater.open(registerId, result.problem) &&
            updater.copy(
                "luminaires",
                QStringLiteral("SELECT %1, serial_number FROM luminaires").arg(luminaireColumns),
                QStringLiteral("serial_number"),
                QStringLiteral("INSERT OR REPLACE INTO luminaires (%1, search_text) "
                               "VALUES (%2)")
                    .arg(luminaireColumns, placeholders(luminaireCount + 1)),
                bindLuminaire, LuminairesAtOnce, result.problem) &&
            (scope == Scope::Luminaires ||
             (copyRecords("operations", operationColumns) && copyRecords("checks", checkColumns)));
        if (copied) {
            result.path = updater.path();
            result.readAt = QDateTime::currentDateTime();
        }
    }
    RegisterServer::close(connection);
    return result;
}
