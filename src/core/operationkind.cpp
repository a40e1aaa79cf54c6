/*
 * Ties each operation kind to its name and to what other code needs to know of it. Both lookups
 * and the list of names walk one table, so a name given by operationKindName reads back through
 * operationKindNamed as the same kind.
 */
#include "operationkind.h"
#include "lightmode.h"

namespace {

struct KindName
{
    OperationKind kind;
    const char *name;
};

// A new kind needs a row here: without one its name is empty and it cannot be found by name.
// operationKindNames keeps the order of the rows.
const KindName kindNames[] = {
    {OperationKind::SerialNumber, "serial"},
    {OperationKind::Off, "off"},
    {OperationKind::Standby, "standby"},
    {OperationKind::Alarm, "alarm"},
    {OperationKind::Temperature, "temperature"},
    {OperationKind::Version, "version"},
    {OperationKind::Check, "check"},
};

} // namespace

QString operationKindName(OperationKind kind)
{
    for (const KindName &entry : kindNames) {
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    }
    return {};
}

std::optional<OperationKind> operationKindNamed(const QString &name)
{
    for (const KindName &entry : kindNames) {
        if (name == QLatin1String(entry.name))
            return entry.kind;
    }
    return std::nullopt;
}

QStringList operationKindNames()
{
    QStringList names;
    for (const KindName &entry : kindNames)
        names.append(QLatin1String(entry.name));
    return names;
}

bool isAddressed(OperationKind kind)
{
    return kind != OperationKind::SerialNumber;
}

std::optional<uchar> lightModeOf(OperationKind kind)
{
    switch (kind) {
    case OperationKind::Off:
        return LightMode::Off;
    case OperationKind::Standby:
        return LightMode::Standby;
    case OperationKind::Alarm:
        return LightMode::Alarm;
    default:
        return std::nullopt;
    }
}
