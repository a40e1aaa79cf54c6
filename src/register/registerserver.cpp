/*
 * Opens named connections to the team's PostgreSQL register and writes batches of records over
 * them. open() leaves a checked connection in Qt's list of connections, and add(), addEach() and
 * holds() find it there by name, so it has to succeed before they are called. A statement that
 * fails goes two ways: problemText() words it for the user, and isRefusal() decides whether the
 * records are at fault or the failure may pass. The statements and bindings for adding records
 * come from RegisterWriter, so local and server rows are built alike.
 */
#include "registerserver.h"
#include "registerwriter.h"
#include "texts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

const QString driver = QStringLiteral("QPSQL");

// SQLSTATE codes the server answers with.
const QString insufficientPrivilege = QStringLiteral("42501");
const QString undefinedTable = QStringLiteral("42P01");

// libpq's words for a failed connection (servers answer in English unless set otherwise; other
// languages still get their own words after the dash).
using Cause = Texts::Team::Cause;

// Pairs a piece of a message with the cause it stands for; problemText() looks for the piece
// anywhere in the message, whatever its case.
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

// SQLSTATE classes of a statement refused for what it carries: data exceptions, broken
// constraints, values past the server's limits. A statement made from a record that the driver
// could not quote whole is a syntax error.
bool isRefusal(const QSqlError &error)
{
    // Classes are the first two characters of the code, so 23505 and 23514 both count as refusals.
    // The syntax error is compared whole because the rest of class 42 is not the record's doing:
    // 42501, missing rights, can be put right on the server and must stay a failure that may pass.
    // An error without a code, such as a lost connection, is no refusal either.
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")) ||
           code.startsWith(QLatin1String("54")) || code == QLatin1String("42601");
}

// Qt's driver hands libpq the statement as one C string: a NUL in a value would end it there.
bool storable(const QString &text)
{
    return !text.contains(QChar(0));
}
bool storable(const OperationRecord &operation)
{
    // Entries are tested in the text form that bindOperation() binds, since that is what ends up
    // in the statement.
    return storable(operation.port) && storable(operation.host) && storable(operation.user) &&
           storable(operation.firmwareVersion.value_or(QString())) &&
           storable(OperationRecord::entriesStored(operation.entries));
}
bool storable(const FieldEdit &edit)
{
    return storable(edit.value) && storable(edit.host) && storable(edit.user);
}
bool storable(const CheckRecord &check)
{
    return storable(check.planName) && storable(check.planVersion) && storable(check.planHash) &&
           storable(check.technician) && storable(check.place) && storable(check.note) &&
           storable(check.host) && storable(check.user) &&
           storable(CheckRecord::stepsStored(check.steps));
}
// Overloads of storable() pick the test by record type, so a new kind of record needs one of its
// own. An empty list passes.
template <typename Record> bool allStorable(const QList<Record> &records)
{
    return std::all_of(records.cbegin(), records.cend(),
                       [](const Record &record) { return storable(record); });
}

// These overloads give the three binders one name, so the generic lambdas in add() and addEach()
// can bind whichever record type they are handed.
void bind(QSqlQuery &query, const OperationRecord &operation)
{
    RegisterWriter::bindOperation(query, operation);
}
void bind(QSqlQuery &query, const FieldEdit &edit)
{
    RegisterWriter::bindEdit(query, edit);
}
void bind(QSqlQuery &query, const CheckRecord &check)
{
    RegisterWriter::bindCheck(query, check);
}

QString oneLine(const QString &text)
{
    // Runs of spaces and line breaks become single spaces. The message then fits on the one line
    // it gets under the advice, and a phrase broken across lines is still found by the searches in
    // problemText().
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
    // The server's own text is preferred; Qt's general text stands in when the driver gave none.
    const QString said =
        oneLine(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    Cause cause = Cause::ServerError;
    // The code is looked at before the words: a missing table is also reported as something that
    // "does not exist", which the search below would take for a missing database or role. The
    // quoted forms come next for the same reason, so that database "x" does not exist gives
    // NoSuchDatabase and not the vaguer NoSuchDatabaseOrRole. What matches nothing stays
    // ServerError, with the server's words still shown.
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
    // A connection left under this name is dropped first, so that the settings given now are the
    // ones used.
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
        // This block ends the life of the database handle and the queries before close() runs
        // below: Qt wants no copies or queries left when a connection is removed.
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
                // With SchemaVersion 4, a server at 3 gets the text for an older schema and one at
                // 5 the general mismatch text. Neither is used, not even for reading.
                problem = Texts::Team::serverProblem(
                    server, version < SchemaVersion
                                ? Texts::Team::olderSchema(version, SchemaVersion)
                                : Texts::Team::schemaVersion(version, SchemaVersion));
            } else {
                registerId = query.value(1).toString();
                // Rights are asked for up front, so a role lacking them is told at opening and not
                // at its first batch. For adding, INSERT on some columns is enough to pass, as
                // has_any_column_privilege() also accepts a grant limited to columns.
                const char *check = use == Adding
                                        ? "SELECT has_table_privilege('luminaires', 'SELECT') AND "
                                          "has_any_column_privilege('operations', 'INSERT') AND "
                                          "has_any_column_privilege('edits', 'INSERT') AND "
                                          "has_any_column_privilege('checks', 'INSERT')"
                                        : "SELECT has_table_privilege('luminaires', 'SELECT') AND "
                                          "has_table_privilege('operations', 'SELECT') AND "
                                          "has_table_privilege('checks', 'SELECT')";
                if (!query.exec(QLatin1String(check)) || !query.next()) {
                    fail(query.lastError());
                    registerId.clear();
                } else if (!query.value(0).toBool()) {
                    problem =
                        Texts::Team::serverProblem(server, Texts::Team::cause(Cause::NoRights));
                    // An empty id is what marks failure: it makes the code below close the
                    // connection and tells the caller that opening failed.
                    registerId.clear();
                }
            }
        }
    }
    // The connection stays open only when an id is returned; the caller then owns it and ends it
    // with close().
    if (registerId.isEmpty())
        close(connection);
    return registerId;
}

void RegisterServer::close(const QString &connection)
{
    if (!QSqlDatabase::contains(connection))
        return;
    {
        // False keeps Qt from opening the connection just to close it. The handle has to go out of
        // scope before removeDatabase(), hence the inner block.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

RegisterServer::Sent RegisterServer::add(const QString &connection, const QString &server,
                                         const Outbox &records, QString &problem)
{
    // Tested before the transaction begins, so a NUL costs no trip to the server. `problem` is
    // left as it was in this case; addEach() is what names the record and the reason.
    if (!allStorable(records.operations) || !allStorable(records.edits) ||
        !allStorable(records.checks))
        return Sent::Refused;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // The error is turned into text before the rollback, which may replace the connection's last
    // error. One bad record undoes the whole batch here.
    const auto fail = [&](const QSqlError &error) {
        problem = problemText(server, error);
        db.rollback();
        return isRefusal(error) ? Sent::Refused : Sent::Failed;
    };
    if (!db.transaction())
        return fail(db.lastError());
    QSqlQuery query(db);
    const auto addAll = [&](SendingMarks::Kind kind, const auto &list) {
        if (list.isEmpty())
            return true;
        if (!query.prepare(addSql(kind)))
            return false;
        // The statement is prepared once for each kind and run for each record; exec() restarts
        // the positional binding, so the next record's values replace the last one's.
        for (const auto &record : list) {
            bind(query, record);
            if (!query.exec())
                return false;
        }
        return true;
    };
    if (!addAll(SendingMarks::Kind::Operation, records.operations) ||
        !addAll(SendingMarks::Kind::Edit, records.edits) ||
        !addAll(SendingMarks::Kind::Check, records.checks))
        return fail(query.lastError());
    // When the line drops during the commit, the server may or may not have kept the batch.
    // Sending it again does no harm, as rows already there are skipped by their uuid.
    if (!db.commit())
        return fail(db.lastError());
    return Sent::Taken;
}

QString RegisterServer::addSql(SendingMarks::Kind kind)
{
    // A record the server already holds counts as added: the statement succeeds and changes no
    // row. This is what makes repeated sending harmless.
    const QString onlyOnce = QStringLiteral(" ON CONFLICT (uuid) DO NOTHING");
    switch (kind) {
    case SendingMarks::Kind::Operation:
        return RegisterWriter::addOperationSql() + onlyOnce;
    case SendingMarks::Kind::Edit:
        return RegisterWriter::addEditSql() + onlyOnce;
    case SendingMarks::Kind::Check:
        break;
    }
    return RegisterWriter::addCheckSql() + onlyOnce;
}

bool RegisterServer::addEach(const QString &connection, const QString &server,
                             const Outbox &records, QList<SendingMarks::Refused> &refused,
                             QString &problem)
{
    refused.clear();
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const auto fail = [&](const QSqlError &error) {
        problem = problemText(server, error);
        db.rollback();
        // After a rollback nothing was added, so no record may be reported as refused either: the
        // caller would see a verdict on a batch that has still to be sent.
        refused.clear();
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    QSqlQuery query(db);
    // Savepoints run on a query of their own, because running other SQL on `query` would discard
    // its prepared insert.
    QSqlQuery mark(db);
    // Each record under a savepoint of its own: one refused leaves the others in the transaction.
    const auto addOne = [&](SendingMarks::Kind kind, qint64 recordId, bool canStore,
                            const auto &bind) {
        if (!canStore) {
            refused.append({kind, recordId, Texts::Team::nulNotStored()});
            return true;
        }
        // PostgreSQL rejects further statements in a transaction after an error until it is rolled
        // back, at least to a savepoint. With records A, B and C where B breaks a constraint, B is
        // noted in `refused` and undone alone, C goes in under a new savepoint, and the commit
        // keeps A and C.
        if (!mark.exec(QStringLiteral("SAVEPOINT record")))
            return false;
        bind();
        if (query.exec())
            return mark.exec(QStringLiteral("RELEASE SAVEPOINT record"));
        // Anything but a refusal ends the whole attempt: a lost connection says nothing about this
        // record.
        if (!isRefusal(query.lastError()))
            return false;
        refused.append({kind, recordId, problemText(server, query.lastError())});
        return mark.exec(QStringLiteral("ROLLBACK TO SAVEPOINT record"));
    };
    const auto addList = [&](SendingMarks::Kind kind, const auto &list, const QList<qint64> &ids) {
        if (list.isEmpty())
            return true;
        if (!query.prepare(addSql(kind)))
            return false;
        // The ids run parallel to the records and are the local ones, by which a refusal is
        // reported.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const auto &record = list.at(i);
            if (!addOne(kind, ids.value(i), storable(record), [&] { bind(query, record); }))
                return false;
        }
        return true;
    };
    // `mark` is asked first: `query` may still hold the error of a record refused earlier, while a
    // successful savepoint statement clears the error in `mark`.
    if (!addList(SendingMarks::Kind::Operation, records.operations, records.operationIds) ||
        !addList(SendingMarks::Kind::Edit, records.edits, records.editIds) ||
        !addList(SendingMarks::Kind::Check, records.checks, records.checkIds))
        return fail(mark.lastError().isValid() ? mark.lastError() : query.lastError());
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

std::optional<bool> RegisterServer::holds(const QString &connection, const QString &server,
                                          SendingMarks::Kind kind, const QString &id,
                                          QString &problem)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    // The table is named by the kind, never by anything given; the id is bound.
    query.prepare(QStringLiteral("SELECT EXISTS (SELECT FROM %1 WHERE uuid = ?)")
                      .arg(SendingMarks::tableOf(kind)));
    query.addBindValue(id);
    // No answer is not the same as "not held": nullopt means the server could not be asked, false
    // that it looked and found nothing.
    if (!query.exec() || !query.next()) {
        problem = problemText(server, query.lastError());
        return std::nullopt;
    }
    return query.value(0).toBool();
}
