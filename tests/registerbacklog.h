#ifndef REGISTERBACKLOG_H
#define REGISTERBACKLOG_H

#include "operationrecord.h"

#include <QList>
#include <QString>

// An operation as a bench records it: a serial number read from one of a few luminaires.
OperationRecord sampleOperation(int number, const QString &host = QStringLiteral("bench"));

// Adds `count` such operations to the register file in one transaction, as days of work offline
// would leave them waiting. False when the file cannot take them.
bool writeBacklog(const QString &path, int count, const QString &host = QStringLiteral("bench"));

#endif // REGISTERBACKLOG_H
