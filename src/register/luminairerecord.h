#ifndef LUMINAIRERECORD_H
#define LUMINAIRERECORD_H

#include "operationkind.h"
#include "operationrecord.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// What the register knows of one luminaire, keyed by its serial number: where it is, and what it
// last reported.
struct LuminaireRecord
{
    QByteArray serialNumber;
    // Not set for a luminaire that was given a place or note but has not answered yet.
    QDateTime firstSeen;
    QDateTime lastSeen;
    QString place;
    QString note;
    std::optional<QString> firmwareVersion;
    std::optional<double> temperature;
    QDateTime temperatureAt;
    std::optional<int> mode;
    std::optional<OperationKind> lastOperation;
    std::optional<OperationRecord::Outcome> lastOutcome;
    // Its last check, and when it is due again: the last check it passed plus that plan's
    // interval. Not set before its first check, and the due date not before its first pass.
    QDateTime lastChecked;
    std::optional<Verdict> lastVerdict;
    QDate nextDue;
    int checkIntervalDays = 0;
};

#endif // LUMINAIRERECORD_H
