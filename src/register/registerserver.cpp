#include "registerserver.h"
#include "luminaireregister.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString driver = QStringLiteral("QPSQL");

// SQLSTATE codes the server answers with.
const QString insufficientPrivilege = QStringLiteral("42501");
const QString undefinedTable = QStringLiteral("42P01");

// libpq's words for a failed connection (servers answer in English unless set otherwise; other
// languages still get their own words after the dash).
struct Cause
{
    const char *libpqText;
    const char *cause;
};
const Cause causes[] = {
    {"password authentication failed", "неверный пароль"},
    {"no password supplied", "нужен пароль: запишите его в файл паролей PostgreSQL (~/.pgpass)"},
    {"does not exist", "нет такой базы данных или роли"},
    {"permission denied", "у роли нет прав на реестр (её нужно включить в talvera_recorder)"},
    {"no pg_hba.conf entry", "сервер не принимает эту роль с этого компьютера (pg_hba.conf)"},
    {"server does not support SSL", "сервер не предлагает TLS, а настройка требует его"},
    {"certificate", "сертификат сервера не принят"},
    {"Connection refused", "сервер недоступен"},
    {"No such file or directory", "сервер недоступен"},
    {"could not translate host name", "сервер недоступен: имя не найдено"},
    {"timeout expired", "сервер недоступен: нет ответа"},
    {"Network is unreachable", "сервер недоступен: нет сети"},
    {"No route to host", "сервер недоступен: нет сети"},
    {"server closed the connection", "связь с сервером прервана"},
    {"terminating connection", "связь с сервером прервана"},
    {"no connection to the server", "связь с сервером прервана"},
    {"connection to server was lost", "связь с сервером прервана"},
    {"could not send data", "связь с сервером прервана"},
    {"could not receive data", "связь с сервером прервана"},
};

QString oneLine(const QString &text)
{
    return text.simplified();
}

bool failed(const QString &server, const QSqlError &error, QString &problem)
{
    problem = RegisterServer::problemText(server, error);
    return false;
}

} // namespace

QString RegisterServer::problemText(const QString &server, const QSqlError &error)
{
    const QString said =
        oneLine(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    QString cause = QStringLiteral("ошибка сервера");
    if (error.nativeErrorCode() == insufficientPrivilege)
        cause = QString::fromUtf8(causes[3].cause);
    else if (error.nativeErrorCode() == undefinedTable)
        cause = QStringLiteral("на сервере нет реестра: выполните на нём server/register.sql");
    else if (said.contains(QLatin1String("database \"")) &&
             said.contains(QLatin1String("does not exist")))
        cause = QStringLiteral("нет такой базы данных");
    else if (said.contains(QLatin1String("role \"")) &&
             said.contains(QLatin1String("does not exist")))
        cause = QStringLiteral("нет такой роли");
    else {
        for (const Cause &c : causes) {
            if (said.contains(QLatin1String(c.libpqText), Qt::CaseInsensitive)) {
                cause = QString::fromUtf8(c.cause);
                break;
            }
        }
    }
    return QStringLiteral("Сервер реестра %1: %2 — %3").arg(server, cause, said);
}

QString RegisterServer::open(const QString &connection, const ServerSetting &setting, Use use,
                             QString &problem)
{
    close(connection);
    if (!setting.isValid()) {
        problem = QStringLiteral("Сервер реестра: %1").arg(setting.problem());
        return {};
    }
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        problem = QStringLiteral("Сервер реестра %1: нет драйвера PostgreSQL для Qt (пакет "
                                 "libqt6sql6-psql)")
                      .arg(setting.shown());
        return {};
    }
    const QString server = setting.shown();
    QString registerId;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
        // Everything goes through the options, quoted: QPSQL would take the rest one by one.
        db.setConnectOptions(setting.connectOptions());
        const auto fail = [&](const QSqlError &error) {
            failed(server, error, problem);
            return QString();
        };
        if (!db.open()) {
            fail(db.lastError());
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT version, register_id FROM register_schema")) ||
                !query.next()) {
                fail(query.lastError());
            } else if (const int version = query.value(0).toInt(); version != SchemaVersion) {
                problem = QStringLiteral("Сервер реестра %1: схема реестра версии %2, а эта версия "
                                         "программы работает с версией %3")
                              .arg(server)
                              .arg(version)
                              .arg(SchemaVersion);
            } else {
                registerId = query.value(1).toString();
                const char *check = use == Adding
                                        ? "SELECT has_table_privilege('luminaires', 'SELECT') AND "
                                          "has_any_column_privilege('operations', 'INSERT') AND "
                                          "has_any_column_privilege('edits', 'INSERT')"
                                        : "SELECT has_table_privilege('luminaires', 'SELECT') AND "
                                          "has_table_privilege('operations', 'SELECT')";
                if (!query.exec(QLatin1String(check)) || !query.next()) {
                    fail(query.lastError());
                    registerId.clear();
                } else if (!query.value(0).toBool()) {
                    problem = QStringLiteral("Сервер реестра %1: %2")
                                  .arg(server, QString::fromUtf8(causes[3].cause));
                    registerId.clear();
                }
            }
        }
    }
    if (registerId.isEmpty())
        close(connection);
    return registerId;
}

void RegisterServer::close(const QString &connection)
{
    if (!QSqlDatabase::contains(connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

bool RegisterServer::add(const QString &connection, const QString &server, const Outbox &records,
                         QString &problem)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const auto fail = [&](const QSqlError &error) {
        problem = problemText(server, error);
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    QSqlQuery query(db);
    const QString onlyOnce = QStringLiteral(" ON CONFLICT (uuid) DO NOTHING");
    if (!records.operations.isEmpty() &&
        !query.prepare(LuminaireRegister::addOperationSql() + onlyOnce))
        return fail(query.lastError());
    for (const OperationRecord &operation : records.operations) {
        LuminaireRegister::bindOperation(query, operation);
        if (!query.exec())
            return fail(query.lastError());
    }
    if (!records.edits.isEmpty() && !query.prepare(LuminaireRegister::addEditSql() + onlyOnce))
        return fail(query.lastError());
    for (const FieldEdit &edit : records.edits) {
        LuminaireRegister::bindEdit(query, edit);
        if (!query.exec())
            return fail(query.lastError());
    }
    if (!db.commit())
        return fail(db.lastError());
    return true;
}
