#ifndef OPERATIONRECORD_H
#define OPERATIONRECORD_H

#include "checkrecord.h"
#include "logkind.h"
#include "operationkind.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One operation as the register keeps it: what was asked, of which luminaire, what it reported and
// every log line exactly as the technician saw it.
struct OperationRecord
{
    // An operation whose luminaire was not heard taking address 0 again ends in doubt, whatever
    // else happened: the luminaire may still be at the work address, where the next luminaire's
    // assignment would collide with it.
    enum Outcome { Success, Warning, Error, AddressNotReset };

    struct Entry
    {
        LogKind kind;
        QString text;
        bool operator==(const Entry &other) const
        {
            return kind == other.kind && text == other.text;
        }
    };

    // Made where the operation ran, so that a record copied twice is still one record.
    QUuid id;
    QDateTime started;
    qint64 durationMs = 0;
    OperationKind kind = OperationKind::SerialNumber;
    // Empty when no serial number was read or given.
    QByteArray serialNumber;
    // Whether the luminaire answered: only then was it met.
    bool answered = false;
    // Not set when not reported, or when the luminaire's answer cannot tell it.
    std::optional<int> previousMode;
    std::optional<int> mode;
    std::optional<double> temperature;
    std::optional<QString> firmwareVersion;
    // Whether the luminaire confirmed every return to address 0 it was asked for; not set when
    // none was asked.
    std::optional<bool> addressReset;
    QString port;
    QString host;
    QString user;
    QList<Entry> entries;
    // A check's judgement of the luminaire, for an operation that checked it.
    std::optional<CheckRecord> check;

    Outcome outcome() const;
    // Done, with or without warnings, and the luminaire back at address 0 if it was moved.
    bool succeeded() const;
    static QString outcomeName(Outcome outcome);
    // How a person reads it: in the register window, the exports and the report.
    static QString outcomeText(Outcome outcome);
    static std::optional<Outcome> outcomeNamed(const QString &name);
    // The log lines as the register keeps them, here and on the team's server: a JSON array of
    // each line's kind and text.
    static QString entriesStored(const QList<Entry> &entries);
    static QList<Entry> entriesFromStored(const QString &stored);
};

#endif // OPERATIONRECORD_H
