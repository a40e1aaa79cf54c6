#include "registerserver.h"
#include "registerwriter.h"
#include "texts.h"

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
using Cause = Texts::Team::Cause;

struct LibpqCause
{
    const char *libpqText;
    Cause cause;
};
// In order: the first that fits names the cause. A missing certificate file "does not exist"
// too, so certificates come first.
const LibpqCause causes[] = {
    {"certificate", Cause::CertificateRefused},
    {"password authentication failed", Cause::WrongPassword},
    {"no password supplied", Cause::PasswordNeeded},
    {"does not exist", Cause::NoSuchDatabaseOrRole},
    {"permission denied", Cause::NoRights},
    {"no pg_hba.conf entry", Cause::HostNotAccepted},
    {"server does not support SSL", Cause::TlsNotOffered},
    {"Connection refused", Cause::Unreachable},
    {"No such file or directory", Cause::Unreachable},
    {"could not translate host name", Cause::HostNotFound},
    {"timeout expired", Cause::NoAnswer},
    {"Network is unreachable", Cause::NoNetwork},
    {"No route to host", Cause::NoNetwork},
    {"server closed the connection", Cause::ConnectionLost},
    {"terminating connection", Cause::ConnectionLost},
    {"no connection to the server", Cause::ConnectionLost},
    {"connection to server was lost", Cause::ConnectionLost},
    {"could not send data", Cause::ConnectionLost},
    {"could not receive data", Cause::ConnectionLost},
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
    Cause cause = Cause::ServerError;
    if (error.nativeErrorCode() == insufficientPrivilege)
        cause = Cause::NoRights;
    else if (error.nativeErrorCode() == undefinedTable)
        cause = Cause::NoRegister;
    else if (said.contains(QLatin1String("database \"")) &&
             said.contains(QLatin1String("does not exist")))
        cause = Cause::NoSuchDatabase;
    else if (said.contains(QLatin1String("role \"")) &&
             said.contains(QLatin1String("does not exist")))
        cause = Cause::NoSuchRole;
    else {
        for (const LibpqCause &c : causes) {
            if (said.contains(QLatin1String(c.libpqText), Qt::CaseInsensitive)) {
                cause = c.cause;
                break;
            }
        }
    }
    return Texts::Team::serverProblem(server, Texts::Team::cause(cause), said);
}

QString RegisterServer::open(const QString &connection, const ServerSetting &setting, Use use,
                             QString &problem)
{
    close(connection);
    if (!setting.isValid()) {
        problem = Texts::Team::settingProblem(setting.problem());
        return {};
    }
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        problem = Texts::Team::serverProblem(setting.shown(), Texts::Team::cause(Cause::NoDriver));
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
                problem = Texts::Team::serverProblem(
                    server, Texts::Team::schemaVersion(version, SchemaVersion));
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
                    problem =
                        Texts::Team::serverProblem(server, Texts::Team::cause(Cause::NoRights));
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
        !query.prepare(RegisterWriter::addOperationSql() + onlyOnce))
        return fail(query.lastError());
    for (const OperationRecord &operation : records.operations) {
        RegisterWriter::bindOperation(query, operation);
        if (!query.exec())
            return fail(query.lastError());
    }
    if (!records.edits.isEmpty() && !query.prepare(RegisterWriter::addEditSql() + onlyOnce))
        return fail(query.lastError());
    for (const FieldEdit &edit : records.edits) {
        RegisterWriter::bindEdit(query, edit);
        if (!query.exec())
            return fail(query.lastError());
    }
    if (!db.commit())
        return fail(db.lastError());
    return true;
}
