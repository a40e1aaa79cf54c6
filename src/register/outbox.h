#ifndef OUTBOX_H
#define OUTBOX_H

#include "fieldedit.h"
#include "operationrecord.h"

#include <QList>

// Records not yet on a team register's server, oldest first, and how far they reach in the local
// register's record numbers.
struct Outbox
{
    QList<OperationRecord> operations;
    QList<FieldEdit> edits;
    // Their local record numbers, in the same order.
    QList<qint64> operationIds;
    QList<qint64> editIds;
    qint64 operationsThrough = 0;
    qint64 editsThrough = 0;
    bool isEmpty() const { return operations.isEmpty() && edits.isEmpty(); }
};

#endif // OUTBOX_H
