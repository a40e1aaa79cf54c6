#ifndef OUTBOX_H
#define OUTBOX_H

#include "checkrecord.h"
#include "fieldedit.h"
#include "operationrecord.h"

#include <QList>

// How far a team register's server holds this register's records of each kind, by local record
// number.
struct Watermark
{
    qint64 operations = 0;
    qint64 edits = 0;
    qint64 checks = 0;
};

// Records not yet on a team register's server, oldest first, and how far they reach in the local
// register's record numbers.
struct Outbox
{
    QList<OperationRecord> operations;
    QList<FieldEdit> edits;
    QList<CheckRecord> checks;
    // Their local record numbers, in the same order.
    QList<qint64> operationIds;
    QList<qint64> editIds;
    QList<qint64> checkIds;
    Watermark through;
    bool isEmpty() const { return operations.isEmpty() && edits.isEmpty() && checks.isEmpty(); }
};

#endif // OUTBOX_H
