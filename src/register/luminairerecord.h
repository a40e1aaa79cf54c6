#ifndef LUMINAIRERECORD_H
#define LUMINAIRERECORD_H

#include "operationkind.h"
#include "operationrecord.h"

#include <QByteArray>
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
};

#endif // LUMINAIRERECORD_H
