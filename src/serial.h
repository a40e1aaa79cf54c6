#ifndef SERIAL_H
#define SERIAL_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QSerialPort;
class QSerialPortInfo;
QT_END_NAMESPACE

// Every byte on the line, for field support: off unless QT_LOGGING_RULES="talvera.line.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLine)

class Serial : public QObject
{
    Q_OBJECT

public:
    enum ResultCode : qint32 {
        Ok = 0,
        PortNotOpen = 1,
        WriteFailed = 2,
        NoResponse = 3,
        BadResponse = 4,
        ChecksumError = 5,
        DeviceError = 6
    };
    Q_ENUM(ResultCode)

    struct Result
    {
        ResultCode code = NoResponse;
        quint8 deviceError = 0;
        QByteArray payload;
    };

    // The luminaire's commands, by the code that names each on the line.
    enum Command : uchar {
        ReadSerialNumber = 0x33,
        SetAddress = 0xAD,
        SetLightState = 0x65,
        StartTempMeasurement = 0x66,
        ReadTemperature = 0x67,
        ReadFirmwareVersion = 0x6E
    };

    // The status byte of an answer: anything else than NoDeviceError is the luminaire's refusal.
    enum DeviceStatus : uchar {
        NoDeviceError = 0,
        WrongLength = 1,
        CommandReserved = 2,
        CommandNotSupported = 3,
        DeviceNotFound = 4,
        NoSuchRegister = 5,
        InvalidValue = 6,
        RequestAccepted = 7,
        DeviceBusy = 8,
        ReadWriteError = 9,
        SyntaxError = 10,
        RegisterAddressMismatch = 11,
        DataMismatch = 12,
        RequestTooLarge = 13,
        ResponseTooLarge = 14,
        AddressAssignmentError = 15
    };

    // Where a response stands after the bytes collected so far.
    enum class Acceptance { NeedMore, Complete };

    static constexpr uchar DefaultAddress = 0;
    static constexpr uchar WorkAddress = 1;

    static constexpr uchar LightOff = 0;
    static constexpr uchar LightStandby = 30;
    static constexpr uchar LightAlarm = 100;

    static constexpr int SerialNumberSize = 8;
    // The serial number and the new address; the luminaire's reply is at least as long.
    static constexpr int SetAddressDataSize = SerialNumberSize + 1;
    static constexpr int LightStateReplySize = 1;
    static constexpr int TemperatureReplySize = 2;
    static constexpr int FirmwareVersionReplySize = 1;

    static constexpr int StartByte = 0x3A;
    static constexpr int MaxFrameSize = 64;
    static constexpr int ResponseWindowMs = 500;
    static constexpr int WriteWaitMs = 500;
    static constexpr int Attempts = 3;

    explicit Serial(QObject *parent = nullptr);
    ~Serial() override;

    bool openComPort(const QString &name, int baudRate);
    void closePort();
    bool isOpen() const;
    QString portName() const;
    // Whether a luminaire answered (a valid frame, whatever its status) since the port was opened.
    bool answeredSinceOpen() const;
    static QStringList findComPorts();
    static QList<QSerialPortInfo> openablePorts();

    Result transact(uchar address, uchar command, const QByteArray &data);
    // Requests written out whole since the port was opened: when an exchange leaves it unchanged,
    // nothing of that exchange can have reached the luminaire.
    qint64 requestsWritten() const { return writtenRequests; }
    Result receiveOnce(uchar command);

    Result readSerialNumber(uchar address = DefaultAddress);
    Result setAddress(const QByteArray &serial, uchar address);
    Result setLightState(uchar address, uchar mode);
    Result startTempMeasurement(uchar address);
    Result readTemperature(uchar address);
    Result readFirmwareVersion(uchar address);

    static quint16 crc16(const uchar *data, int len);
    static QByteArray buildRequest(uchar address, uchar command, const QByteArray &data);
    static Acceptance acceptResponse(QByteArray &buffer, uchar command, Result &result);
    // echo: the request as the adapter may hand it back; emptied once that copy has been dropped.
    static Acceptance acceptResponse(QByteArray &buffer, uchar command, Result &result,
                                     QByteArrayView &echo);
    static QString describe(const Result &r);
    static QString deviceErrorText(uchar status);
    static QString lightStateText(uchar mode);

private:
    QSerialPort *port = nullptr;
    bool answered = false;
    QByteArray sentRequest;
    QElapsedTimer sentAt;
    qint64 writtenRequests = 0;
};

#endif // SERIAL_H
