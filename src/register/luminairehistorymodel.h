#ifndef LUMINAIREHISTORYMODEL_H
#define LUMINAIREHISTORYMODEL_H

#include "operationrecord.h"
#include "period.h"

#include <QByteArray>
#include <QSqlQueryModel>

class LuminaireRegister;

// One luminaire's operations, newest first, read from the register as they are shown.
class LuminaireHistoryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit LuminaireHistoryModel(LuminaireRegister *luminaireRegister, QObject *parent = nullptr);

    // Reads another register from now on, showing nothing until a serial number is set again;
    // the one read before may go once this returns.
    void setRegister(LuminaireRegister *luminaireRegister);
    // Holds nothing of the register read, so that it may go.
    void letGo();

    // An empty serial number shows nothing.
    void setSerialNumber(const QByteArray &serialNumber);
    QByteArray serialNumber() const { return m_serialNumber; }
    // Only the operations in the period, from the next serial number set on.
    void setPeriod(const Period &period) { m_period = period; }
    OperationRecord operation(int row) const;

signals:
    // The history could not be read, for the reason given (a damaged file set aside says so).
    void registerUnreadable(const QString &why);

private:
    LuminaireRegister *m_register;
    QByteArray m_serialNumber;
    Period m_period;
};

#endif // LUMINAIREHISTORYMODEL_H
