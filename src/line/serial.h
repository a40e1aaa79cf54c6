#ifndef SERIAL_H
#define SERIAL_H

#include "frame.h"
#include "lightmode.h"
#include "serialnumber.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <limits>

QT_BEGIN_NAMESPACE
class QSerialPort;
class QSerialPortInfo;
QT_END_NAMESPACE

// Every byte on the line, for field support: off unless QT_LOGGING_RULES="talvera.line.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLine)

// The link to the luminaire: exchanges of one request and at most one answer, repeated when the
// answer does not come or cannot be read, on the protocol docs/protocol.md describes.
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
        // The attempt, counted from 1, whose window (or failed write) gave this result; 0 when
        // no request went out.
        int attempts = 0;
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

    static constexpr uchar LightOff = LightMode::Off;
    static constexpr uchar LightStandby = LightMode::Standby;
    static constexpr uchar LightAlarm = LightMode::Alarm;

    static constexpr int SerialNumberSize = SerialNumber::Size;
    // The serial number and the new address; the luminaire's reply is at least as long.
    static constexpr int SetAddressDataSize = SerialNumberSize + 1;
    static constexpr int LightStateReplySize = 1;
    static constexpr int TemperatureReplySize = 2;
    static constexpr int FirmwareVersionReplySize = 1;

    // The luminaire's time to answer, by its own clock: from when the request's last byte has
    // crossed the line.
    static constexpr int ResponseWindowMs = 500;
    static constexpr int WriteWaitMs = 500;
    static constexpr int Attempts = 3;
    // A USB adapter hands over what it received when its latency timer ticks (16 ms by default),
    // so bytes reach the tool up to that long after they were on the line.
    static constexpr int AdapterLatencyMs = 16;
    // This much silence tells the end of what the luminaire sends from a gap within it: a frame
    // still arriving through a USB adapter shows gaps of up to AdapterLatencyMs; four character
    // times at 9600 Bd (4.2 ms) and some scheduling slack on top. A request waits for it, so that
    // it never talks over a luminaire still sending on the half-duplex line, and a frame begun
    // within its window is read on past the window only while its bytes come no further apart.
    static constexpr int QuietGapMs = 25;
    // Start bit, 8 data bits, stop bit.
    static constexpr int BitsPerByte = 10;
    // A window with nothing of an answer in it is heard on this long before the repeat goes out:
    // an answer begun on the line just before the window closed may still sit in the adapter for
    // one tick, and the line has to be quiet before a request anyway. What starts arriving then
    // is that window's answer, not the repeat's.
    static constexpr int ListenOnMs = AdapterLatencyMs + QuietGapMs;
    // After an exchange that needed a repeat or got no valid answer, answers to its requests may
    // still come, some just after a window closed. The next request waits until the last window
    // and the time heard on past it have run out and the line has then been quiet this long: an
    // answer up to a whole window late is dropped, not taken for the next request's.
    static constexpr int LateAnswerGuardMs = ResponseWindowMs;
    // A line that never falls quiet holds a request for at most one window, and the request after
    // an unsettled exchange for at most one window more than the guard.
    static constexpr int QuietWaitLimitMs = ResponseWindowMs;

    // A port found busy while the ports are listed is tried once more after this.
    static constexpr int ProbeRetryMs = 10;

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

    // Before its first request, waits for the line to settle after an exchange that left it
    // unsettled. Every request that follows another on this line first waits for the line to
    // fall quiet, unless the last thing heard was the end of a whole answer.
    Result transact(uchar address, uchar command, const QByteArray &data);
    // Sleeps for ms while hearing the line: what arrives is dropped, and the silence heard counts
    // towards what the next request waits for.
    void pause(int ms);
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

signals:
    // A request is on the line and its answer awaited, or a pause has begun: time the caller's
    // thread may spend on its own work (the window repaints its log and hears the Stop key) while
    // the bytes cross the line, without delaying the luminaire's answer.
    void waiting();

private:
    // transact, with Ok downgraded to BadResponse for a payload of another size.
    Result transactExpecting(uchar address, Command command, const QByteArray &data, int minPayload,
                             int maxPayload = Frame::MaxSize);
    void settleLine();
    void waitForQuiet();
    // Drops what arrives until the line has been quiet for quietMs since sinceMs (or since the
    // last byte, if later), or until giveUpAtMs.
    void dropUntilQuiet(qint64 sinceMs, int quietMs, qint64 giveUpAtMs);
    // Waits until untilMs or until bytes come, and drops them; false once nothing can come.
    bool hearUntil(qint64 untilMs);
    void dropInput();
    void takePendingInput();
    // The size of the frame that starts the buffer, by its length byte; until that is in, the
    // largest a frame can be.
    static int declaredSize(const QByteArray &buffer);
    // When a window holding the start of a frame, heard at frameHeardMs, closes at the latest.
    qint64 lateFrameLimitMs(const QByteArray &buffer, qint64 frameHeardMs) const;
    // How long bytes take on the line at the port's speed, rounded up to whole milliseconds.
    qint64 lineMs(qsizetype bytes) const;
    // Now, rounded up to the next millisecond: silence counted in whole milliseconds from bytes
    // heard is never shorter than it claims.
    qint64 heardNowMs() const { return (clock.nsecsElapsed() + 999'999) / 1'000'000; }
    // What the line trace counts its times from.
    qint64 sinceSentMs() const { return clock.elapsed() - sentAtMs; }

    QSerialPort *port = nullptr;
    bool answered = false;
    QByteArray sentRequest;
    qint64 writtenRequests = 0;

    // Times on the line, in ms on one monotonic clock; NeverMs until something happened there.
    static constexpr qint64 NeverMs = std::numeric_limits<qint64>::min() / 4;
    QElapsedTimer clock;
    qint64 sentAtMs = NeverMs;
    qint64 lastByteMs = NeverMs;
    qint64 windowEndMs = NeverMs;
    // The last byte heard ended a whole answer: the luminaire has finished its turn.
    bool answerEnded = false;
    bool unsettled = false;
};

#endif // SERIAL_H
