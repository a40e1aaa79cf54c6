#include "serial.h"

#include <QSerialPort>
#include <QSerialPortInfo>

Q_LOGGING_CATEGORY(lcLine, "talvera.line", QtInfoMsg)

Serial::Serial(QObject *parent)
    : QObject(parent)
    , port(new QSerialPort(this))
{}

Serial::~Serial()
{
    closePort();
}

bool Serial::openComPort(const QString &name, int baudRate)
{
    closePort();
    answered = false;
    writtenRequests = 0;
    if (name.isEmpty())
        return false;

    port->setPortName(name);
    port->setBaudRate(baudRate);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    return port->open(QIODevice::ReadWrite);
}

void Serial::closePort()
{
    if (port->isOpen())
        port->close();
}

bool Serial::isOpen() const
{
    return port->isOpen();
}

QString Serial::portName() const
{
    return port->portName();
}

bool Serial::answeredSinceOpen() const
{
    return answered;
}

QStringList Serial::findComPorts()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = openablePorts();
    for (const QSerialPortInfo &info : ports)
        names.append(info.portName());
    return names;
}

QList<QSerialPortInfo> Serial::openablePorts()
{
    QList<QSerialPortInfo> openable;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        QSerialPort probe(info);
        if (probe.open(QIODevice::ReadWrite)) {
            openable.append(info);
            probe.close();
        }
    }
    return openable;
}

Serial::Result Serial::transact(uchar address, uchar command, const QByteArray &data)
{
    Result result;
    if (!port->isOpen()) {
        result.code = PortNotOpen;
        return result;
    }

    sentRequest = buildRequest(address, command, data);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        port->clear(QSerialPort::Input);
        sentAt.start();
        port->write(sentRequest);
        qCDebug(lcLine, "sent %s", sentRequest.toHex(' ').toUpper().constData());
        if (port->bytesToWrite() > 0 && !port->waitForBytesWritten(WriteWaitMs)) {
            // A request reported as failed must never reach the luminaire later, when the
            // event loop would otherwise flush what is still queued.
            port->clear(QSerialPort::Output);
            result = Result();
            result.code = WriteFailed;
            return result;
        }
        ++writtenRequests;
        result = receiveOnce(command);
        if (result.code == Ok || result.code == DeviceError) {
            answered = true;
            break;
        }
    }
    return result;
}

Serial::Result Serial::receiveOnce(uchar command)
{
    Result result;
    QByteArray buffer;
    QByteArrayView echo = sentRequest;
    QElapsedTimer timer;
    timer.start();

    for (;;) {
        const qint64 elapsed = timer.elapsed();
        if (elapsed >= ResponseWindowMs)
            break;

        // Bytes may already sit in the port's buffer (read while the request was being
        // written); waitForReadyRead would not count them and would sleep the whole window.
        if (port->bytesAvailable() == 0) {
            port->clearError();
            const int remaining = int(qMax<qint64>(1, ResponseWindowMs - elapsed));
            if (!port->waitForReadyRead(remaining) && port->bytesAvailable() == 0) {
                // A vanished adapter fails every wait at once; nothing more can arrive, so
                // close the window now instead of spinning until it runs out.
                const auto error = port->error();
                if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                    break;
                continue;
            }
        }
        const QByteArray chunk = port->readAll();
        qCDebug(lcLine, "+%lld ms received %s", sentAt.elapsed(),
                chunk.toHex(' ').toUpper().constData());
        buffer.append(chunk);

        if (acceptResponse(buffer, command, result, echo) == Acceptance::Complete)
            return result;
    }
    qCDebug(lcLine, "+%lld ms window closed", sentAt.elapsed());

    result = Result();
    result.code = buffer.isEmpty() ? NoResponse : BadResponse;
    return result;
}

Serial::Result Serial::readSerialNumber(uchar address)
{
    Result r = transact(address, ReadSerialNumber, {});
    if (r.code == Ok && r.payload.size() != SerialNumberSize)
        r.code = BadResponse;
    return r;
}

Serial::Result Serial::setAddress(const QByteArray &serial, uchar address)
{
    QByteArray data = serial.left(SerialNumberSize);
    data.append(char(address));
    // What the luminaire puts in this reply is its own affair: only its size is checked.
    Result r = transact(DefaultAddress, SetAddress, data);
    if (r.code == Ok && r.payload.size() < SetAddressDataSize)
        r.code = BadResponse;
    return r;
}

Serial::Result Serial::setLightState(uchar address, uchar mode)
{
    Result r = transact(address, SetLightState, QByteArray(1, char(mode)));
    if (r.code == Ok && r.payload.size() < LightStateReplySize)
        r.code = BadResponse;
    return r;
}

Serial::Result Serial::startTempMeasurement(uchar address)
{
    return transact(address, StartTempMeasurement, {});
}

Serial::Result Serial::readTemperature(uchar address)
{
    Result r = transact(address, ReadTemperature, {});
    if (r.code == Ok && r.payload.size() < TemperatureReplySize)
        r.code = BadResponse;
    return r;
}

Serial::Result Serial::readFirmwareVersion(uchar address)
{
    Result r = transact(address, ReadFirmwareVersion, {});
    if (r.code == Ok && r.payload.size() < FirmwareVersionReplySize)
        r.code = BadResponse;
    return r;
}

// CRC-16/MODBUS: polynomial 0x8005 taken bit-reversed (0xA001) so that each byte is shifted in
// from its low end, initial value 0xFFFF, no final XOR.
quint16 Serial::crc16(const uchar *data, int len)
{
    constexpr quint16 ReflectedPolynomial = 0xA001;
    constexpr quint16 InitialValue = 0xFFFF;
    quint16 crc = InitialValue;
    for (int i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ ReflectedPolynomial : crc >> 1;
    }
    return crc;
}

QByteArray Serial::buildRequest(uchar address, uchar command, const QByteArray &data)
{
    QByteArray frame;
    frame.reserve(data.size() + 6);
    frame.append(char(StartByte));
    frame.append(char(address));
    frame.append(char((data.size() + 1) & 0xFF));
    frame.append(char(command));
    frame.append(data);
    const quint16 crc =
        crc16(reinterpret_cast<const uchar *>(frame.constData()), int(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

Serial::Acceptance Serial::acceptResponse(QByteArray &buffer, uchar command, Result &result)
{
    QByteArrayView noEcho;
    return acceptResponse(buffer, command, result, noEcho);
}

// Works on the bytes of one response window as they accumulate. Noise ahead of the first
// start byte is dropped; once a start byte leads the buffer the response is judged from it
// alone, never from a later one.
//
// A half-duplex adapter that keeps its receiver on hands the request back ahead of the reply.
// No request of this tool is a valid reply to itself, so a complete copy of it, first in the
// window, is the adapter's and is dropped once. While only part of it has arrived, its length
// byte already has the frame wait for the rest; anything that departs from the request is
// judged as a reply.
Serial::Acceptance Serial::acceptResponse(QByteArray &buffer, uchar command, Result &result,
                                          QByteArrayView &echo)
{
    const qsizetype start = buffer.indexOf(char(StartByte));
    if (start < 0) {
        buffer.clear();
        return Acceptance::NeedMore;
    }
    if (start > 0)
        buffer.remove(0, start);
    if (!echo.isEmpty() && QByteArrayView(buffer).startsWith(echo)) {
        buffer.remove(0, echo.size());
        echo = {};
        return acceptResponse(buffer, command, result, echo);
    }
    if (buffer.size() <= 2)
        return Acceptance::NeedMore;

    const auto *bytes = reinterpret_cast<const uchar *>(buffer.constData());
    const int length = bytes[2];
    const int expected = length + 5;
    result = Result();
    if (expected > MaxFrameSize) {
        result.code = BadResponse;
        return Acceptance::Complete;
    }
    if (buffer.size() < expected)
        return Acceptance::NeedMore;

    if (length < 2) {
        result.code = BadResponse;
        return Acceptance::Complete;
    }
    const quint16 crc = crc16(bytes, expected - 2);
    if (bytes[expected - 2] != (crc & 0xFF) || bytes[expected - 1] != (crc >> 8)) {
        result.code = ChecksumError;
        return Acceptance::Complete;
    }
    if (bytes[3] != command) {
        result.code = BadResponse;
        return Acceptance::Complete;
    }
    if (bytes[4] != NoDeviceError) {
        result.code = DeviceError;
        result.deviceError = bytes[4];
        return Acceptance::Complete;
    }
    result.code = Ok;
    result.payload = buffer.mid(5, length - 2);
    return Acceptance::Complete;
}

QString Serial::describe(const Result &r)
{
    switch (r.code) {
    case Ok:
        return QStringLiteral("успешно");
    case PortNotOpen:
        return QStringLiteral("порт не открыт");
    case WriteFailed:
        return QStringLiteral("не удалось передать данные в порт");
    case NoResponse:
        return QStringLiteral("устройство не отвечает");
    case BadResponse:
        return QStringLiteral("получен некорректный ответ");
    case ChecksumError:
        return QStringLiteral("ошибка контрольной суммы (помехи на линии)");
    case DeviceError:
        return QStringLiteral("устройство сообщило об ошибке: ") + deviceErrorText(r.deviceError);
    }
    return QString();
}

QString Serial::deviceErrorText(uchar status)
{
    switch (status) {
    case WrongLength:
        return QStringLiteral("неверная длина");
    case CommandReserved:
        return QStringLiteral("команда зарезервирована");
    case CommandNotSupported:
        return QStringLiteral("команда не поддерживается");
    case DeviceNotFound:
        return QStringLiteral("устройство не обнаружено");
    case NoSuchRegister:
        return QStringLiteral("отсутствует регистр с указанным адресом");
    case InvalidValue:
        return QStringLiteral("недопустимое значение в запросе");
    case RequestAccepted:
        return QStringLiteral("запрос принят, требуется время на обработку");
    case DeviceBusy:
        return QStringLiteral("устройство занято");
    case ReadWriteError:
        return QStringLiteral("ошибка чтения/записи");
    case SyntaxError:
        return QStringLiteral("ошибка синтаксиса");
    case RegisterAddressMismatch:
        return QStringLiteral("несовпадение адреса регистра");
    case DataMismatch:
        return QStringLiteral("несовпадение данных");
    case RequestTooLarge:
        return QStringLiteral("запрос превышает размер буфера");
    case ResponseTooLarge:
        return QStringLiteral("ответ превышает размер буфера");
    case AddressAssignmentError:
        return QStringLiteral("ошибка назначения адресов");
    default:
        return QStringLiteral("неизвестная ошибка (код %1)").arg(status);
    }
}

QString Serial::lightStateText(uchar mode)
{
    switch (mode) {
    case LightOff:
        return QStringLiteral("Выкл");
    case LightStandby:
        return QStringLiteral("Дежурный (30%)");
    case LightAlarm:
        return QStringLiteral("Тревога (100%)");
    default:
        return QStringLiteral("неизвестный (%1)").arg(mode);
    }
}
