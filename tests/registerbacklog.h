#ifndef REGISTERBACKLOG_H
#define REGISTERBACKLOG_H

#include "operationrecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

// An operation as a bench records it: a serial number read from one of a few luminaires.
OperationRecord sampleOperation(int number, const QString &host = QStringLiteral("bench"));

// A check of one of those luminaires at the time given: a temperature measured inside the plan's
// window (fit) or outside it (not fit).
OperationRecord sampleCheck(int number, bool fit, const QDateTime &at, int intervalDays = 365,
                            const QString &host = QStringLiteral("bench"));

// Adds `count` such operations to the register file in one transaction, as days of work offline
// would leave them waiting; every `checkEvery`th of them a check, when given. False when the file
// cannot take them.
bool writeBacklog(const QString &path, int count, const QString &host = QStringLiteral("bench"),
                  int checkEvery = 0);

#endif // REGISTERBACKLOG_H
