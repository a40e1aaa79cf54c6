/*
 * Makes register files in the states tests start from: a pile of recorded operations and checks,
 * or the schema of an older version. sampleCheck() builds on sampleOperation(), and writeBacklog()
 * stores what both return through the statements of RegisterWriter. Both writers use a connection
 * of their own under a random name, work inside one transaction, and let go of the queries and the
 * database object before removing the connection.
 */
#include "registerbacklog.h"
#include "luminaireregister.h"
#include "registeridentity.h"
#include "registerschema.h"
#include "registerwriter.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

OperationRecord sampleOperation(int number, const QString &host)
{
    OperationRecord r;
    r.id = QUuid::createUuid();
    r.started = QDateTime::currentDateTimeUtc().addSecs(-number);
    r.durationMs = 30;
    r.kind = OperationKind::SerialNumber;
    // Fifty serial numbers take turns: number 53 gives 53 % 50 = 3 and so 0123456789AB0003, the
    // same luminaire as number 3.
    r.serialNumber = QByteArray::fromHex(
        QStringLiteral("%1")
            .arg(0x0123456789AB0000ULL + quint64(number % 50), 16, 16, QLatin1Char('0'))
            .toLatin1());
    r.answered = true;
    r.port = QStringLiteral("ttyUSB0");
    r.host = host;
    r.user = QStringLiteral("tech");
    r.entries = {{LogKind::Title, QStringLiteral("Чтение серийного номера")},
                 {LogKind::Success, QStringLiteral("Серийный номер: %1").arg(number)}};
    return r;
}

OperationRecord sampleCheck(int number, bool fit, const QDateTime &at, int intervalDays,
                            const QString &host)
{
    OperationRecord r = sampleOperation(number, host);
    r.kind = OperationKind::Check;
    r.started = at;
    r.entries = {{LogKind::Title, QStringLiteral("Проверка светильника")}};
    CheckRecord check;
    check.id = r.id;
    check.serialNumber = r.serialNumber;
    check.checked = at;
    check.planName = QStringLiteral("Ежемесячная проверка");
    check.planVersion = QStringLiteral("1");
    check.planHash = QStringLiteral("ab").repeated(32);
    check.intervalDays = intervalDays;
    check.technician = QStringLiteral("Иванов И. И.");
    check.host = host;
    check.user = r.user;
    CheckStep temperature;
    temperature.kind = CheckStep::Kind::Temperature;
    temperature.minimum = -20;
    temperature.maximum = 70;
    temperature.band = 5;
    // 24.5 lies inside the window of -20 to 70 and further than the band of 5 from both limits; 81
    // is above the upper one. judge() comes after the reading is in place.
    temperature.celsius = fit ? 24.5 : 81.0;
    temperature.judge();
    check.steps = {temperature};
    r.check = check;
    return r;
}

bool writeBacklog(const QString &path, int count, const QString &host, int checkEvery)
{
    {
        // Opening the register sets up its tables; it is closed again at the end of the block,
        // before the plain connection below writes to the same file.
        LuminaireRegister created;
        if (!created.open(path))
            return false;
    }
    const QString name = QStringLiteral("backlog-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open() && db.transaction()) {
            QSqlQuery query(db);
            QSqlQuery checks(db);
            ok = query.prepare(RegisterWriter::addOperationSql()) &&
                 checks.prepare(RegisterWriter::addCheckSql());
            for (int i = 0; ok && i < count; ++i) {
                // With checkEvery 5, numbers 0, 5, 10 and so on are checks, and those divisible by
                // 3, such as 0 and 15, are not fit.
                const bool isCheck = checkEvery > 0 && i % checkEvery == 0;
                const OperationRecord operation =
                    isCheck ? sampleCheck(i, i % 3 != 0, QDateTime::currentDateTimeUtc(), 365, host)
                            : sampleOperation(i, host);
                RegisterWriter::bindOperation(query, operation);
                ok = query.exec();
                if (ok && isCheck) {
                    RegisterWriter::bindCheck(checks, *operation.check);
                    ok = checks.exec();
                }
            }
            // Without the commit, closing the connection drops the whole batch, so a failure
            // leaves none of the rows behind.
            ok = ok && db.commit();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool writeOlderRegister(const QString &path, int version, const QStringList &then)
{
    const QString name = QStringLiteral("older-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open() && db.transaction()) {
            QSqlQuery query(db);
            ok = RegisterSchema::upgrade(query, 0, version);
            for (const QString &statement : then)
                ok = ok && query.exec(statement);
            ok = ok && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
            if (version >= 3)
                ok = ok && query.exec(QStringLiteral("PRAGMA application_id = %1")
                                          .arg(RegisterIdentity::ApplicationId));
            ok = db.commit() && ok;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
