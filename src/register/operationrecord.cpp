#include "operationrecord.h"

#include <algorithm>

OperationRecord::Outcome OperationRecord::outcome() const
{
    const auto has = [this](LogKind kind) {
        return std::any_of(entries.cbegin(), entries.cend(),
                           [kind](const Entry &entry) { return entry.kind == kind; });
    };
    if (addressReset == false)
        return AddressNotReset;
    if (has(LogKind::Error))
        return Error;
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
        return QStringLiteral("успешно");
    case Warning:
        return QStringLiteral("с предупреждением");
    case Error:
        return QStringLiteral("ошибка");
    case AddressNotReset:
        return QStringLiteral("адрес не сброшен");
    }
    return {};
}

bool OperationRecord::succeeded() const
{
    const Outcome result = outcome();
    return result == Success || result == Warning;
}
