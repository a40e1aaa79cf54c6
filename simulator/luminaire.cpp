/*
 * Plays the luminaire's side of the protocol for one decoded request at a time, and puts requests
 * and replies into words for the log. handle() decides first whether this device may speak at all,
 * then whether it refuses, and changes its state only when neither stops it. No value means
 * silence on the bus, while a refusal is a real reply with an error status and no payload. The
 * clock is passed in, so a running measurement is nothing more than a stored deadline. The
 * describing functions use no device state and accept malformed data.
 */
#include "luminaire.h"

#include "wireframe.h"

#include <QtEndian>

#include <algorithm>

namespace {

const struct
{
    Luminaire::LightMode mode;
    const char *name;
} lightModes[] = {
    {Luminaire::LightOff, "off"},
    {Luminaire::LightStandby, "standby"},
    {Luminaire::LightAlarm, "alarm"},
};

// Serves the log texts only. handle() has its own switch, so a new command needs a row here as
// well as a case there.
const struct
{
    Luminaire::Command command;
    const char *name;
} commands[] = {
    {Luminaire::ReadSerialNumber, "read serial number"},
    {Luminaire::SetAddress, "set address"},
    {Luminaire::SetLightState, "set light state"},
    {Luminaire::StartTempMeasurement, "start temperature measurement"},
    {Luminaire::ReadTemperature, "read temperature"},
    {Luminaire::ReadFirmwareVersion, "read firmware version"},
};

// An empty name marks an unknown mode, which is then shown as a bare number: 30 gives "30
// (standby)", 31 gives "31".
QString modeText(quint8 mode)
{
    const QString name = Luminaire::lightModeName(mode);
    return name.isEmpty() ? QString::number(mode) : QStringLiteral("%1 (%2)").arg(mode).arg(name);
}

QString commandName(quint8 command)
{
    const auto known = std::find_if(std::begin(commands), std::end(commands),
                                    [command](const auto &c) { return c.command == command; });
    return QStringLiteral("0x%1 %2").arg(
        WireFrame::hex(QByteArray(1, char(command))),
        QLatin1String(known == std::end(commands) ? "unknown command" : known->name));
}

} // namespace

QByteArray Luminaire::defaultSerialNumber()
{
    return QByteArray::fromHex("0123456789ABCDEF");
}

QByteArray Luminaire::defaultFirmwareVersion()
{
    // The explicit length keeps the two trailing zero bytes, which a plain C string would lose.
    return QByteArray("1.04\0\0", 6);
}

void Luminaire::setSerialNumber(const QByteArray &serialNumber)
{
    // Pads with zero bytes or cuts to exactly SerialNumberSize. handle() relies on that size when
    // it takes the byte after the serial number as the new address.
    m_serialNumber = serialNumber.leftJustified(SerialNumberSize, '\0', true);
}

void Luminaire::setFirmwareVersion(const std::optional<QByteArray> &version)
{
    // Without a version the read command is refused as NotSupported. A longer one is cut to what a
    // reply frame can carry.
    m_firmwareVersion = version;
    if (m_firmwareVersion)
        m_firmwareVersion->truncate(WireFrame::MaxReplyPayload);
}

QString Luminaire::lightModeName(quint8 mode)
{
    for (const auto &m : lightModes) {
        if (m.mode == mode)
            return QLatin1String(m.name);
    }
    return {};
}

std::optional<quint8> Luminaire::lightModeNamed(const QString &nameOrValue)
{
    for (const auto &m : lightModes) {
        // The number must match as text: "30" is accepted, "030" is not.
        if (nameOrValue == QLatin1String(m.name) || nameOrValue == QString::number(m.mode))
            return m.mode;
    }
    return std::nullopt;
}

std::optional<Luminaire::Reply> Luminaire::handle(quint8 address, quint8 command,
                                                  const QByteArray &data, qint64 nowMs)
{
    const auto refuse = [&](Status status) { return Reply{m_address, command, status, {}}; };
    if (command == SetAddress) {
        // Address 0 is accepted here whatever the device's own address is. For the other commands
        // it has to equal m_address like any other address.
        if (address != 0 && address != m_address)
            return std::nullopt;
        // Every luminaire on the bus hears this; only the one whose serial number matches may
        // speak, or they would all answer at once.
        if (!data.startsWith(m_serialNumber))
            return std::nullopt;
        // Checked after the serial number, so that only the device meant complains. Data shorter
        // than a serial number never matches and stays unanswered.
        if (data.size() != SerialNumberSize + 1)
            return refuse(WrongLength);
        // Stored before the reply is built, so the reply already carries the new address, both in
        // its address field and as the last payload byte.
        m_address = quint8(data.at(SerialNumberSize));
        return Reply{m_address, command, Ok, m_serialNumber + char(m_address)};
    }

    if (address != m_address)
        return std::nullopt;

    Reply reply{m_address, command, Ok, {}};
    switch (command) {
    case ReadSerialNumber:
        if (!data.isEmpty())
            return refuse(WrongLength);
        reply.payload = m_serialNumber;
        return reply;
    case SetLightState: {
        if (data.size() != 1)
            return refuse(WrongLength);
        const quint8 mode = quint8(data.at(0));
        if (lightModeName(mode).isEmpty())
            return refuse(InvalidValue);
        // The reply holds the previous mode, so it must be filled in before m_lightMode is
        // overwritten.
        reply.payload = QByteArray(1, char(m_lightMode));
        m_lightMode = mode;
        return reply;
    }
    case StartTempMeasurement:
        if (!data.isEmpty())
            return refuse(WrongLength);
        // Starting again while measuring moves the deadline. With the default 750 ms, a start at
        // 1000 keeps the device busy until 1749 and ready from 1750.
        m_measurementDoneMs = nowMs + m_measurementMs;
        return reply;
    case ReadTemperature:
        if (!data.isEmpty())
            return refuse(WrongLength);
        if (isMeasuring(nowMs))
            return refuse(Busy);
        reply.payload.resize(2);
        // Low byte first: the default 0x0190 goes out as 90 01.
        qToLittleEndian(m_temperature, reply.payload.data());
        return reply;
    case ReadFirmwareVersion:
        if (!m_firmwareVersion)
            return refuse(NotSupported);
        if (!data.isEmpty())
            return refuse(WrongLength);
        reply.payload = *m_firmwareVersion;
        return reply;
    default:
        return refuse(NotSupported);
    }
}

QString Luminaire::describeRequest(quint8 command, const QByteArray &data)
{
    QString name = commandName(command);
    if (command == SetAddress && data.size() == SerialNumberSize + 1)
        return name + QStringLiteral(" → %1 (serial %2)")
                          .arg(quint8(data.at(SerialNumberSize)))
                          .arg(WireFrame::hex(data.left(SerialNumberSize)));
    if (command == SetLightState && data.size() == 1)
        return name + QStringLiteral(" → ") + modeText(quint8(data.at(0)));
    if (!data.isEmpty())
        return name + QStringLiteral(" data %1").arg(WireFrame::hex(data));
    return name;
}

QString Luminaire::describeReply(quint8 command, quint8 status, const QByteArray &payload)
{
    const QString name = commandName(command);
    if (status != Ok) {
        // Indexed by the status value, with empty strings for values that have no name. Values
        // past the end are shown as a number only.
        static const char *const names[] = {"ok", "wrong length",  "", "not supported", "",
                                            "",   "invalid value", "", "busy"};
        const char *statusName = status < std::size(names) ? names[status] : "";
        QString text = name + QStringLiteral(": status %1").arg(status);
        if (*statusName)
            text += QStringLiteral(" (%1)").arg(QLatin1String(statusName));
        return text;
    }
    switch (command) {
    case ReadSerialNumber:
        return name + QStringLiteral(": ok, serial %1").arg(WireFrame::hex(payload));
    case SetAddress:
        if (payload.size() == SerialNumberSize + 1)
            return name + QStringLiteral(": ok, now %1").arg(quint8(payload.at(SerialNumberSize)));
        // A payload of unexpected size falls through to the plain hex text below.
        break;
    case SetLightState:
        if (payload.size() == 1)
            return name + QStringLiteral(": ok, was ") + modeText(quint8(payload.at(0)));
        break;
    case ReadTemperature:
        if (payload.size() == 2) {
            const auto raw = qFromLittleEndian<qint16>(payload.constData());
            // The raw value counts sixteenths of a degree: 0x0190 is 400, shown as 25.00.
            return name + QStringLiteral(": ok, %1 °C").arg(raw / 16.0, 0, 'f', 2);
        }
        break;
    case ReadFirmwareVersion:
        return name +
               QStringLiteral(": ok, \"%1\"").arg(QString::fromLatin1(payload).remove(QChar(0)));
    default:
        break;
    }
    if (payload.isEmpty())
        return name + QStringLiteral(": ok");
    return name + QStringLiteral(": ok, %1").arg(WireFrame::hex(payload));
}
