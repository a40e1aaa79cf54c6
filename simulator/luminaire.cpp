#include "luminaire.h"

#include "wireframe.h"

namespace {

QString modeName(quint8 mode)
{
    switch (mode) {
    case Luminaire::Off:
        return QStringLiteral("%1 (off)").arg(mode);
    case Luminaire::Standby:
        return QStringLiteral("%1 (standby)").arg(mode);
    case Luminaire::Alarm:
        return QStringLiteral("%1 (alarm)").arg(mode);
    default:
        return QString::number(mode);
    }
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString commandName(quint8 command)
{
    const QString code =
        QStringLiteral("0x%1 ").arg(QString::number(command, 16).toUpper().rightJustified(2, u'0'));
    switch (command) {
    case Luminaire::ReadSerialNumber:
        return code + QStringLiteral("read serial number");
    case Luminaire::SetLightMode:
        return code + QStringLiteral("set light mode");
    case Luminaire::StartMeasurement:
        return code + QStringLiteral("start temperature measurement");
    case Luminaire::ReadTemperature:
        return code + QStringLiteral("read temperature");
    case Luminaire::ReadFirmwareVersion:
        return code + QStringLiteral("read firmware version");
    case Luminaire::SetAddress:
        return code + QStringLiteral("set address");
    default:
        return code + QStringLiteral("unknown command");
    }
}

} // namespace

QByteArray Luminaire::defaultSerialNumber()
{
    return QByteArray::fromHex("0123456789ABCDEF");
}

QByteArray Luminaire::defaultFirmwareVersion()
{
    return QByteArray("1.04\0\0", 6);
}

void Luminaire::setSerialNumber(const QByteArray &serialNumber)
{
    m_serialNumber = serialNumber.leftJustified(8, '\0', true);
}

void Luminaire::setFirmwareVersion(const std::optional<QByteArray> &version)
{
    m_firmwareVersion = version;
    if (m_firmwareVersion)
        m_firmwareVersion->truncate(WireFrame::MaxReplyPayload);
}

bool Luminaire::isValidMode(quint8 mode)
{
    return mode == Off || mode == Standby || mode == Alarm;
}

std::optional<Luminaire::Reply> Luminaire::handle(quint8 address, quint8 command,
                                                  const QByteArray &data, qint64 nowMs)
{
    if (command == SetAddress) {
        if (address != 0 && address != m_address)
            return std::nullopt;
        // Every luminaire on the bus hears this; only the one whose serial number matches may
        // speak, or they would all answer at once.
        if (data.size() < 8 || data.left(8) != m_serialNumber)
            return std::nullopt;
        if (data.size() != 9)
            return Reply{m_address, command, WrongLength, {}};
        m_address = quint8(data.at(8));
        return Reply{m_address, command, Ok, m_serialNumber + char(m_address)};
    }

    if (address != m_address)
        return std::nullopt;

    const auto expectLength = [&](qsizetype length) { return data.size() == length; };
    Reply reply{m_address, command, Ok, {}};
    switch (command) {
    case ReadSerialNumber:
        if (!expectLength(0))
            return Reply{m_address, command, WrongLength, {}};
        reply.payload = m_serialNumber;
        return reply;
    case SetLightMode: {
        if (!expectLength(1))
            return Reply{m_address, command, WrongLength, {}};
        const quint8 mode = quint8(data.at(0));
        if (!isValidMode(mode))
            return Reply{m_address, command, InvalidValue, {}};
        reply.payload = QByteArray(1, char(m_lightMode));
        m_lightMode = mode;
        return reply;
    }
    case StartMeasurement:
        if (!expectLength(0))
            return Reply{m_address, command, WrongLength, {}};
        m_measurementDoneMs = nowMs + m_measurementMs;
        return reply;
    case ReadTemperature:
        if (!expectLength(0))
            return Reply{m_address, command, WrongLength, {}};
        if (isMeasuring(nowMs))
            return Reply{m_address, command, Busy, {}};
        reply.payload.append(char(quint16(m_temperature) & 0xFF));
        reply.payload.append(char(quint16(m_temperature) >> 8));
        return reply;
    case ReadFirmwareVersion:
        if (!m_firmwareVersion)
            return Reply{m_address, command, NotSupported, {}};
        if (!expectLength(0))
            return Reply{m_address, command, WrongLength, {}};
        reply.payload = *m_firmwareVersion;
        return reply;
    default:
        return Reply{m_address, command, NotSupported, {}};
    }
}

QString Luminaire::describeRequest(quint8 command, const QByteArray &data)
{
    QString name = commandName(command);
    if (command == SetAddress && data.size() == 9)
        return name +
               QStringLiteral(" → %1 (serial %2)").arg(quint8(data.at(8))).arg(hex(data.left(8)));
    if (command == SetLightMode && data.size() == 1)
        return name + QStringLiteral(" → ") + modeName(quint8(data.at(0)));
    if (!data.isEmpty())
        return name + QStringLiteral(" data %1").arg(hex(data));
    return name;
}

QString Luminaire::describeReply(quint8 command, quint8 status, const QByteArray &payload)
{
    const QString name = commandName(command);
    if (status != Ok) {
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
        return name + QStringLiteral(": ok, serial %1").arg(hex(payload));
    case SetAddress:
        if (payload.size() == 9)
            return name + QStringLiteral(": ok, now %1").arg(quint8(payload.at(8)));
        break;
    case SetLightMode:
        if (payload.size() == 1)
            return name + QStringLiteral(": ok, was ") + modeName(quint8(payload.at(0)));
        break;
    case ReadTemperature:
        if (payload.size() == 2) {
            const qint16 raw = qint16(quint8(payload.at(0)) | quint8(payload.at(1)) << 8);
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
    return name + QStringLiteral(": ok, %1").arg(hex(payload));
}
