#include "portchoice.h"
#include "settingstable.h"
#include "texts.h"

#include <QSerialPortInfo>

#include <algorithm>

PortChoice::Port PortChoice::Port::from(const QSerialPortInfo &info)
{
    Port port;
    port.name = info.portName();
    port.description = info.description();
    port.location = info.systemLocation();
    port.usb = info.hasVendorIdentifier();
    port.vendorId = info.vendorIdentifier();
    port.productId = info.productIdentifier();
    return port;
}

// Two adapters of one make share a description; their ids and device paths tell them apart.
QString PortChoice::Port::toolTip() const
{
    QStringList lines;
    if (!description.isEmpty())
        lines.append(description);
    if (usb)
        lines.append(Texts::Window::usbIds(vendorId, productId));
    if (!location.isEmpty())
        lines.append(location);
    return lines.join(QLatin1Char('\n'));
}

QString PortChoice::choose(const QList<Port> &listed, const QString &remembered,
                           const QString &current, bool typed)
{
    const auto isListed = [&listed](const QString &name) {
        return std::any_of(listed.cbegin(), listed.cend(),
                           [&name](const Port &port) { return port.name == name; });
    };
    if (!current.isEmpty() && isListed(current))
        return current;
    // Virtual ports, and ports another program held while the list was probed, never show up
    // in it: what the technician wrote stays.
    if (typed && !current.isEmpty())
        return current;
    if (!remembered.isEmpty() && isListed(remembered))
        return remembered;
    // A service laptop's built-in port is rarely the one wired to the luminaire.
    const auto usb =
        std::find_if(listed.cbegin(), listed.cend(), [](const Port &port) { return port.usb; });
    if (usb != listed.cend())
        return usb->name;
    return listed.isEmpty() ? QString() : listed.first().name;
}

QString PortChoice::remembered()
{
    return SettingsTable::value(SettingsTable::Key::Port).toString();
}

void PortChoice::remember(const QString &name)
{
    SettingsTable::setValue(SettingsTable::Key::Port, name);
}
