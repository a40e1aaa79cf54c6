/*
 * Judges an operation from its log lines and its address state, and turns outcomes and log lines
 * into text and back. The outcome is worked out afresh on each call, so it follows later changes
 * to the record. Outcome names and stored log lines both rely on logKindName(), so changing a
 * kind's name there affects both.
 */
#include "operationrecord.h"
#include "texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

OperationRecord::Outcome OperationRecord::outcome() const
{
    const auto has = [this](LogKind wanted) {
        return std::any_of(entries.cbegin(), entries.cend(),
                           [wanted](const Entry &entry) { return entry.kind == wanted; });
    };
    // An unset optional does not equal false, so an operation that asked for no reset goes on to
    // its log lines.
    if (addressReset == false)
        return AddressNotReset;
    if (has(LogKind::Error))
        return Error;
    // With no entries at all this gives Success.
    return has(LogKind::Warning) ? Warning : Success;
}

QString OperationRecord::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Success:
        return logKindName(LogKind::Success);
    case Warning:
        return logKindName(LogKind::Warning);
    case Error:
        return logKindName(LogKind::Error);
    case AddressNotReset:
        return QStringLiteral("address-not-reset");
    }
    return {};
}

std::optional<OperationRecord::Outcome> OperationRecord::outcomeNamed(const QString &name)
{
    // Searches outcomeName() in reverse; an outcome left out of this list could never be read
    // back.
    for (Outcome outcome : {Success, Warning, Error, AddressNotReset}) {
        if (outcomeName(outcome) == name)
            return outcome;
    }
    return std::nullopt;
}

QString OperationRecord::outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Success:
        return Texts::Register::outcomeSuccess();
    case Warning:
        return Texts::Register::outcomeWarning();
    case Error:
        return Texts::Register::outcomeError();
    case AddressNotReset:
        return Texts::Register::outcomeAddressNotReset();
    }
    return {};
}

bool OperationRecord::succeeded() const
{
    const Outcome result = outcome();
    return result == Success || result == Warning;
}

QString OperationRecord::entriesStored(const QList<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &entry : entries)
        array.append(QJsonObject{{QStringLiteral("kind"), logKindName(entry.kind)},
                                 {QStringLiteral("text"), entry.text}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<OperationRecord::Entry> OperationRecord::entriesFromStored(const QString &stored)
{
    QList<Entry> entries;
    // Text that does not parse as a JSON array gives an empty list, not an error.
    const QJsonArray array = QJsonDocument::fromJson(stored.toUtf8()).array();
    for (const auto &value : array) {
        // An unknown kind becomes Info, so the line's text is still kept.
        const LogKind kind =
            logKindNamed(value[QLatin1String("kind")].toString()).value_or(LogKind::Info);
        entries.append({kind, value[QLatin1String("text")].toString()});
    }
    return entries;
}
