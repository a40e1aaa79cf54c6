#ifndef REGISTERWRITER_H
#define REGISTERWRITER_H

#include "fieldedit.h"
#include "operationrecord.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QSqlQuery;
class RegisterFile;

// Writes to the register: each operation with what the luminaire reported, and each place or note
// typed for a luminaire, every one committed before the call returns. Nothing is written to a
// team register read from its server.
class RegisterWriter
{
public:
    explicit RegisterWriter(RegisterFile &file);

    // Damage found while writing sets the file aside, and the record or edit starts a new
    // register.
    bool record(const OperationRecord &operation);
    // The same, and a check that does not say where the luminaire hangs takes the place and note
    // the register holds for it as it is written: what its certificate then says.
    bool record(OperationRecord &operation);
    bool setField(const QByteArray &serialNumber, FieldEdit::Field field, const QString &value,
                  const QString &host, const QString &user);

    // The same record added to this register or to the team's: its columns, its bound values.
    static QString addOperationSql();
    static void bindOperation(QSqlQuery &query, const OperationRecord &operation);
    static QString addCheckSql();
    static void bindCheck(QSqlQuery &query, const CheckRecord &check);
    static QString addEditSql();
    static void bindEdit(QSqlQuery &query, const FieldEdit &edit);

private:
    // To the file now at the register's path; once more to a new register when the file is
    // found damaged.
    bool writeSafely(const std::function<bool()> &write);
    // The writes as one transaction; false, with the problem said, when any of them fails.
    bool writeTogether(const std::function<bool(QSqlQuery &)> &writes);
    bool writeRecord(OperationRecord &operation);
    bool writeEdit(const FieldEdit &edit);
    static bool placeCheck(QSqlQuery &query, CheckRecord &check, const QString &serial);
    static bool writeCheck(QSqlQuery &query, const CheckRecord &check);

    RegisterFile &m_file;
};

#endif // REGISTERWRITER_H
