#include "serial.h"
#include "texts.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

Q_LOGGING_CATEGORY(lcLine, "talvera.line", QtInfoMsg)

Serial::Serial(QObject *parent)
    : QObject(parent)
    , port(new QSerialPort(this))
{
    clock.start();
}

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

    // Answers still on their way to this port arrive whether it was closed meanwhile or not.
    const QString previousName = port->portName();
    port->setPortName(name);
    if (port->portName() != previousName) {
        unsettled = false;
        sentAtMs = NeverMs;
        lastByteMs = NeverMs;
        answerEnded = false;
    }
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
        bool opened = probe.open(QIODevice::ReadWrite);
        // Another program listing the ports holds each one for a moment only; a program that
        // uses a port holds it far longer than one more try takes.
        if (!opened) {
            QThread::msleep(ProbeRetryMs);
            opened = probe.open(QIODevice::ReadWrite);
        }
        if (opened) {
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
    if (unsettled)
        settleLine();

    sentRequest = buildRequest(address, command, data);
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        if (sentAtMs != NeverMs)
            waitForQuiet();
        dropInput();
        sentAtMs = clock.elapsed();
        answerEnded = false;
        port->write(sentRequest);
        qCDebug(lcLine, "sent %s", sentRequest.toHex(' ').toUpper().constData());
        if (port->bytesToWrite() > 0 && !port->waitForBytesWritten(WriteWaitMs)) {
            // A request reported as failed must never reach the luminaire later, when the
            // event loop would otherwise flush what is still queued.
            port->clear(QSerialPort::Output);
            result = Result();
            result.code = WriteFailed;
            result.attempts = attempt;
            // Only earlier attempts can still be answered.
            unsettled = attempt > 1;
            return result;
        }
        ++writtenRequests;
        emit waiting();
        result = receiveOnce(command);
        result.attempts = attempt;
        if (result.code == Ok || result.code == DeviceError) {
            answered = true;
            break;
        }
    }
    // Only a request answered at once leaves nothing behind: an unanswered one may still be
    // answered late, and after a repeat the luminaire may answer each request it heard.
    unsettled = result.attempts > 1 || (result.code != Ok && result.code != DeviceError);
    return result;
}

Serial::Result Serial::receiveOnce(uchar command)
{
    Result result;
    QByteArray buffer;
    QByteArrayView echo = sentRequest;
    // The luminaire starts counting only once the request has crossed the line: the bytes are
    // handed to the adapter now and take their airtime on the wire.
    windowEndMs = clock.elapsed() + lineMs(sentRequest.size()) + ResponseWindowMs;
    qint64 frameHeardMs = NeverMs;

    for (;;) {
        // The window times the luminaire's answer, not the adapter's delivery of it: a frame that
        // began within it is read on while its bytes keep coming.
        const qint64 closeAtMs =
            buffer.isEmpty() ? windowEndMs + ListenOnMs
                             : qMax(windowEndMs, qMin(lastByteMs + QuietGapMs,
                                                      lateFrameLimitMs(buffer, frameHeardMs)));
        const qint64 now = clock.elapsed();
        if (now >= closeAtMs)
            break;

        // Bytes may already sit in the port's buffer (read while the request was being
        // written); waitForReadyRead would not count them and would sleep the whole window.
        if (port->bytesAvailable() == 0) {
            port->clearError();
            const int remaining = int(qMax<qint64>(1, closeAtMs - now));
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
        lastByteMs = heardNowMs();
        qCDebug(lcLine, "+%lld ms received %s", sinceSentMs(),
                chunk.toHex(' ').toUpper().constData());
        buffer.append(chunk);

        if (acceptResponse(buffer, command, result, echo) == Acceptance::Complete) {
            // Bytes after the answer may be the start of more; the answer's own end is the end
            // of the luminaire's turn.
            answerEnded = (result.code == Ok || result.code == DeviceError) &&
                          buffer.size() == declaredSize(buffer);
            return result;
        }
        if (buffer.isEmpty())
            frameHeardMs = NeverMs;
        else if (frameHeardMs == NeverMs)
            frameHeardMs = lastByteMs;
    }
    qCDebug(lcLine, "+%lld ms window closed", sinceSentMs());

    result = Result();
    result.code = buffer.isEmpty() ? NoResponse : BadResponse;
    return result;
}

int Serial::declaredSize(const QByteArray &buffer)
{
    return buffer.size() >= Frame::HeaderSize
               ? Frame::HeaderSize + quint8(buffer.at(2)) + Frame::ChecksumSize
               : Frame::MaxSize;
}

// However long a frame that started in time takes to arrive, it is on the line no longer than
// its declared length takes at line speed, and in the tool one adapter tick after that. One first
// heard while the line was heard on past the window started no later than it was heard.
qint64 Serial::lateFrameLimitMs(const QByteArray &buffer, qint64 frameHeardMs) const
{
    return qMax(windowEndMs, frameHeardMs) + lineMs(declaredSize(buffer)) + AdapterLatencyMs;
}

qint64 Serial::lineMs(qsizetype bytes) const
{
    const qint64 baudRate = qMax<qint64>(1, port->baudRate());
    return (qint64(bytes) * BitsPerByte * 1000 + baudRate - 1) / baudRate;
}

// Judged by time and the line alone: what the luminaire puts in an answer's address byte, or in
// the address command's payload, is left open, so neither can tell which request it answers.
// An answer that starts arriving while the tool still hears on past the window is that window's,
// so the silence that keeps late answers out counts from the end of that time.
void Serial::settleLine()
{
    const qint64 heardUntilMs = windowEndMs + ListenOnMs;
    dropUntilQuiet(heardUntilMs, LateAnswerGuardMs,
                   heardUntilMs + LateAnswerGuardMs + QuietWaitLimitMs);
    unsettled = false;
}

// The half-duplex line has one talker at a time: a request sent while the luminaire still sends
// garbles both.
void Serial::waitForQuiet()
{
    takePendingInput();
    if (!answerEnded)
        dropUntilQuiet(sentAtMs, QuietGapMs, clock.elapsed() + QuietWaitLimitMs);
}

void Serial::dropUntilQuiet(qint64 sinceMs, int quietMs, qint64 giveUpAtMs)
{
    // Bytes that came while nobody was reading may have come just now.
    takePendingInput();
    for (;;) {
        const qint64 untilMs = qMin(qMax(sinceMs, lastByteMs) + quietMs, giveUpAtMs);
        if (clock.elapsed() >= untilMs || !hearUntil(untilMs))
            return;
    }
}

void Serial::pause(int ms)
{
    const qint64 endMs = clock.elapsed() + ms;
    emit waiting();
    if (port->isOpen()) {
        takePendingInput();
        while (clock.elapsed() < endMs && hearUntil(endMs)) {
        }
    }
    // Nothing more can come from a vanished adapter, and its waits fail at once.
    const qint64 leftMs = endMs - clock.elapsed();
    if (leftMs > 0)
        QThread::msleep(static_cast<unsigned long>(leftMs));
}

bool Serial::hearUntil(qint64 untilMs)
{
    const qint64 leftMs = untilMs - clock.elapsed();
    if (leftMs > 0 && port->bytesAvailable() == 0) {
        port->clearError();
        if (!port->waitForReadyRead(int(leftMs)) && port->bytesAvailable() == 0) {
            const auto error = port->error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                return false;
        }
    }
    takePendingInput();
    return true;
}

// Reads and drops what has arrived, as bytes that came just now.
void Serial::takePendingInput()
{
    if (port->bytesAvailable() == 0) {
        port->waitForReadyRead(0);
        port->clearError();
    }
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return;
    lastByteMs = heardNowMs();
    answerEnded = false;
    qCDebug(lcLine, "+%lld ms dropped %s", sinceSentMs(), bytes.toHex(' ').toUpper().constData());
}

// Whatever is left from before a request cannot be its answer.
void Serial::dropInput()
{
    if (lcLine().isDebugEnabled())
        takePendingInput();
    port->clear(QSerialPort::Input);
}

Serial::Result Serial::transactExpecting(uchar address, Command command, const QByteArray &data,
                                         int minPayload, int maxPayload)
{
    Result r = transact(address, command, data);
    if (r.code == Ok && (r.payload.size() < minPayload || r.payload.size() > maxPayload))
        r.code = BadResponse;
    return r;
}

Serial::Result Serial::readSerialNumber(uchar address)
{
    return transactExpecting(address, ReadSerialNumber, {}, SerialNumberSize, SerialNumberSize);
}

Serial::Result Serial::setAddress(const QByteArray &serial, uchar address)
{
    QByteArray data = serial.left(SerialNumberSize);
    data.append(char(address));
    // What the luminaire puts in this reply is its own affair: only its size is checked.
    return transactExpecting(DefaultAddress, SetAddress, data, SetAddressDataSize);
}

Serial::Result Serial::setLightState(uchar address, uchar mode)
{
    return transactExpecting(address, SetLightState, QByteArray(1, char(mode)),
                             LightStateReplySize);
}

Serial::Result Serial::startTempMeasurement(uchar address)
{
    return transactExpecting(address, StartTempMeasurement, {}, 0);
}

Serial::Result Serial::readTemperature(uchar address)
{
    return transactExpecting(address, ReadTemperature, {}, TemperatureReplySize);
}

Serial::Result Serial::readFirmwareVersion(uchar address)
{
    return transactExpecting(address, ReadFirmwareVersion, {}, FirmwareVersionReplySize);
}

quint16 Serial::crc16(const uchar *data, int len)
{
    return Frame::crc16(data, len);
}

QByteArray Serial::buildRequest(uchar address, uchar command, const QByteArray &data)
{
    return Frame(address, command, data).requestBytes();
}

Serial::Acceptance Serial::acceptResponse(QByteArray &buffer, uchar command, Result &result)
{
    QByteArrayView noEcho;
    return acceptResponse(buffer, command, result, noEcho);
}

Serial::Acceptance Serial::acceptResponse(QByteArray &buffer, uchar command, Result &result,
                                          QByteArrayView &echo)
{
    Frame response;
    const Frame::Verdict verdict = Frame::takeResponse(buffer, command, response, echo);
    result = Result();
    switch (verdict) {
    case Frame::Verdict::NeedMore:
        return Acceptance::NeedMore;
    case Frame::Verdict::Malformed:
        result.code = BadResponse;
        break;
    case Frame::Verdict::ChecksumError:
        result.code = ChecksumError;
        break;
    case Frame::Verdict::DeviceError:
        result.code = DeviceError;
        result.deviceError = response.status();
        break;
    case Frame::Verdict::Ok:
        result.code = Ok;
        result.payload = response.data();
        break;
    }
    return Acceptance::Complete;
}

QString Serial::describe(const Result &r)
{
    if (r.code == DeviceError)
        return Texts::Line::exchangeResult(r.code) + deviceErrorText(r.deviceError);
    return Texts::Line::exchangeResult(r.code);
}

QString Serial::deviceErrorText(uchar status)
{
    return Texts::Line::deviceStatus(status);
}

QString Serial::lightStateText(uchar mode)
{
    return Texts::Line::lightMode(mode);
}
