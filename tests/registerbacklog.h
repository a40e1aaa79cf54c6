#ifndef REGISTERBACKLOG_H
#define REGISTERBACKLOG_H

#include "operationrecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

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

// A register as a version of the tool with schema `version` made it: the steps up to that version
// on a new file, then the statements given, as a build of that version may have left it. Carries
// the register's id from version 3 on, when it came in. False when the file cannot take them.
bool writeOlderRegister(const QString &path, int version, const QStringList &then = {});

#endif // REGISTERBACKLOG_H
