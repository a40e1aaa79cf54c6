#include "luminairehistorymodel.h"
#include "luminaireregister.h"
#include "registerreader.h"
#include "serialnumber.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

LuminaireHistoryModel::LuminaireHistoryModel(LuminaireRegister *luminaireRegister, QObject *parent)
    : QSqlQueryModel(parent)
    , m_register(luminaireRegister)
{}

void LuminaireHistoryModel::letGo()
{
    // A query without a connection: one left behind on the old connection would reach for it
    // when it is cleared or deleted.
    setQuery(QSqlQuery(QSqlDatabase()));
}

void LuminaireHistoryModel::setRegister(LuminaireRegister *luminaireRegister)
{
    letGo();
    m_serialNumber.clear();
    m_register = luminaireRegister;
}

void LuminaireHistoryModel::setSerialNumber(const QByteArray &serialNumber)
{
    m_serialNumber = serialNumber;
    const QSqlDatabase db = m_register->readingDatabase();
    if (serialNumber.isEmpty() || !db.isOpen()) {
        clear();
        return;
    }
    QSqlQuery query(db);
    if (!query.prepare(RegisterReader::historySelect(m_period))) {
        clear();
        return;
    }
    RegisterReader::bindHistory(query, serialNumber, m_period);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        // Done with before a damaged file can be set aside under it.
        query = QSqlQuery(QSqlDatabase());
        clear();
        m_register->readingFailed(error);
        emit registerUnreadable(m_register->takeReadFailure());
        return;
    }
    setQuery(std::move(query));
}

OperationRecord LuminaireHistoryModel::operation(int row) const
{
    return RegisterReader::operationFrom(record(row));
}
