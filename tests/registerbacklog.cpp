#include "registerbacklog.h"
#include "luminaireregister.h"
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

bool writeBacklog(const QString &path, int count, const QString &host)
{
    {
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
            ok = query.prepare(RegisterWriter::addOperationSql());
            for (int i = 0; ok && i < count; ++i) {
                RegisterWriter::bindOperation(query, sampleOperation(i, host));
                ok = query.exec();
            }
            ok = ok && db.commit();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
