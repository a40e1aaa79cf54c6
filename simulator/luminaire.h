#ifndef LUMINAIRE_H
#define LUMINAIRE_H

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>

// What a luminaire does with each command of docs/protocol.md. Where the protocol leaves the
// device open (the reply's address byte, the set-address reply's payload, answers to repeats),
// the choices made here are this simulator's own, and the tool relies on none of them.
class Luminaire
{
public:
    static constexpr int SerialNumberSize = 8;

    enum Command : quint8 {
        ReadSerialNumber = 0x33,
        SetAddress = 0xAD,
        SetLightState = 0x65,
        StartTempMeasurement = 0x66,
        ReadTemperature = 0x67,
        ReadFirmwareVersion = 0x6E,
    };
    enum Status : quint8 {
        Ok = 0,
        WrongLength = 1,
        NotSupported = 3,
        InvalidValue = 6,
        Busy = 8,
    };
    enum LightMode : quint8 {
        LightOff = 0,
        LightStandby = 30,
        LightAlarm = 100,
    };

    struct Reply
    {
        quint8 address = 0;
        quint8 command = 0;
        quint8 status = Ok;
        QByteArray payload;
    };

    static QByteArray defaultSerialNumber();
    static QByteArray defaultFirmwareVersion();
    // "off", "standby" or "alarm"; empty for a byte that is no light mode.
    static QString lightModeName(quint8 mode);
    // Takes a light mode's name or its value.
    static std::optional<quint8> lightModeNamed(const QString &nameOrValue);

    std::optional<Reply> handle(quint8 address, quint8 command, const QByteArray &data,
                                qint64 nowMs);

    QByteArray serialNumber() const { return m_serialNumber; }
    void setSerialNumber(const QByteArray &serialNumber);
    quint8 address() const { return m_address; }
    void setAddress(quint8 address) { m_address = address; }
    quint8 lightMode() const { return m_lightMode; }
    void setLightMode(quint8 mode) { m_lightMode = mode; }
    qint16 temperature() const { return m_temperature; }
    void setTemperature(qint16 sixteenths) { m_temperature = sixteenths; }
    void setFirmwareVersion(const std::optional<QByteArray> &version);
    void setMeasurementMs(int ms) { m_measurementMs = ms; }
    bool isMeasuring(qint64 nowMs) const { return nowMs < m_measurementDoneMs; }

    static QString describeRequest(quint8 command, const QByteArray &data);
    static QString describeReply(quint8 command, quint8 status, const QByteArray &payload);

private:
    QByteArray m_serialNumber = defaultSerialNumber();
    quint8 m_address = 0;
    quint8 m_lightMode = LightOff;
    qint16 m_temperature = 0x0190;
    std::optional<QByteArray> m_firmwareVersion = defaultFirmwareVersion();
    int m_measurementMs = 750;
    qint64 m_measurementDoneMs = std::numeric_limits<qint64>::min();
};

#endif // LUMINAIRE_H
