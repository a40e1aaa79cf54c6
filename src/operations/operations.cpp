#include "operations.h"
#include "firmwareversion.h"
#include "serial.h"
#include "serialnumber.h"
#include "texts.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>

namespace {

// The luminaire reports its temperature in sixteenths of a degree.
constexpr int SixteenthsPerDegree = 16;

// Without a valid answer the luminaire may not have heard the request; with an error status it
// heard it and refused.
Operations::StepEnd endOf(const Serial::Result &r)
{
    if (r.code == Serial::Ok)
        return Operations::StepEnd::Done;
    return r.code == Serial::DeviceError ? Operations::StepEnd::Refused
                                         : Operations::StepEnd::Failed;
}

} // namespace

Operations::Operations(Serial *serial, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
{}

bool Operations::stopRequested() const
{
    return m_stopFlag && m_stopFlag->load();
}

void Operations::log(LogKind kind, const QString &text)
{
    emit logged(kind, text);
}

// The link hears the line meanwhile: silence heard in a pause counts towards the quiet the next
// request waits for.
void Operations::pause(int ms)
{
    if (!m_stopFlag) {
        m_serial->pause(ms);
        return;
    }
    constexpr int SliceMs = 10;
    QElapsedTimer timer;
    timer.start();
    for (qint64 left = ms; left > 0 && !stopRequested(); left = ms - timer.elapsed())
        m_serial->pause(int(std::min<qint64>(left, SliceMs)));
}

bool Operations::openPort(const QString &name, int baudRate)
{
    if (name.isEmpty()) {
        log(LogKind::Error, Texts::Operation::portNotChosen());
        return false;
    }
    if (!m_serial->openComPort(name, baudRate)) {
        log(LogKind::Error, Texts::Operation::portNotOpened(name));
        return false;
    }
    return true;
}

QByteArray Operations::readSerialNumber()
{
    const Serial::Result r = m_serial->readSerialNumber();
    QByteArray serialNumber = r.code == Serial::Ok ? r.payload : QByteArray();
    // Silence at address 0 may be a luminaire left at the work address by an operation whose
    // reset never got through; anything else means something did answer at 0.
    if (r.code == Serial::NoResponse && !stopRequested())
        serialNumber = findAtWorkAddress();
    if (serialNumber.isEmpty()) {
        emit serialNumberRead({});
        log(LogKind::Error, Texts::Operation::serialNumberNotRead(Serial::describe(r)));
        log(LogKind::Info, Texts::Operation::oneLuminaireHint());
        return {};
    }
    emit serialNumberRead(serialNumber);
    log(LogKind::Success, Texts::Operation::serialNumberRead(SerialNumber::shown(serialNumber)));
    return serialNumber;
}

QByteArray Operations::findAtWorkAddress()
{
    const Serial::Result r = m_serial->readSerialNumber(Serial::WorkAddress);
    if (r.code != Serial::Ok)
        return {};
    log(LogKind::Info, Texts::Operation::foundAtWorkAddress(Serial::WorkAddress));
    resetAddress(r.payload);
    return r.payload;
}

void Operations::runAtWorkAddress(const QByteArray &serialNumber,
                                  const std::function<void(uchar)> &operation,
                                  const std::function<void(uchar)> &closing)
{
    const qint64 written = m_serial->requestsWritten();
    const Serial::Result r = m_serial->setAddress(serialNumber, Serial::WorkAddress);
    if (r.code == Serial::Ok) {
        emit contactEstablished();
        log(LogKind::Info, Texts::Operation::contact());
        pause(AddressPauseMs);
        if (stopRequested())
            log(LogKind::Error, Texts::Operation::stopped());
        else
            operation(Serial::WorkAddress);
        if (closing)
            closing(Serial::WorkAddress);
        // Kept even when stopping: the luminaire gets its usual rest before the reset.
        m_serial->pause(AddressPauseMs);
        resetAddress(serialNumber);
    } else {
        log(LogKind::Error, Texts::Operation::noContact(Serial::describe(r)));
        // Once a request has gone out and no valid answer came back, the luminaire may have taken
        // the work address all the same, and would then no longer answer at address 0. An error
        // status does not rule that out either: it may answer a repeat of a request the luminaire
        // had already carried out. An adapter lost after the first request fails the reset at
        // once, and its warning tells the operator where the luminaire may be.
        if (m_serial->requestsWritten() != written)
            resetAddress(serialNumber);
    }
}

void Operations::resetAddress(const QByteArray &serialNumber)
{
    const Serial::Result r = m_serial->setAddress(serialNumber, Serial::DefaultAddress);
    emit addressResetConfirmed(r.code == Serial::Ok);
    if (r.code == Serial::Ok)
        log(LogKind::Info, Texts::Operation::addressReset());
    else
        log(LogKind::Warning, Texts::Operation::resetFailed(Serial::describe(r)));
}

Operations::StepEnd Operations::setLightState(uchar address, uchar mode, int *previousMode)
{
    const Serial::Result r = m_serial->setLightState(address, mode);
    if (r.code != Serial::Ok) {
        log(LogKind::Error, Texts::Operation::modeNotSet(Serial::describe(r)));
        return endOf(r);
    }
    const uchar reported = uchar(r.payload.at(0));
    // An answer to a repeat may come after the first request already switched the luminaire:
    // naming the requested mode, it says nothing about where the luminaire was before.
    const int previous = r.attempts > 1 && reported == mode ? UnknownMode : reported;
    emit lightStateSet(previous, mode);
    if (previous == UnknownMode)
        log(LogKind::Success, Texts::Operation::modeSet(mode));
    else if (previous == mode)
        log(LogKind::Success, Texts::Operation::modeAlreadySet(mode));
    else
        log(LogKind::Success, Texts::Operation::modeChanged(previous, mode));
    if (previousMode)
        *previousMode = previous;
    return StepEnd::Done;
}

Operations::StepEnd Operations::measureTemperature(uchar address, double *measured)
{
    Serial::Result r = m_serial->startTempMeasurement(address);
    if (r.code != Serial::Ok) {
        log(LogKind::Error, Texts::Operation::measurementNotStarted(Serial::describe(r)));
        return endOf(r);
    }
    log(LogKind::Info, Texts::Operation::measuring());
    pause(MeasurementMs);
    if (stopRequested()) {
        log(LogKind::Error, Texts::Operation::stopped());
        return StepEnd::Stopped;
    }
    r = m_serial->readTemperature(address);
    if (r.code != Serial::Ok) {
        log(LogKind::Error, Texts::Operation::temperatureNotRead(Serial::describe(r)));
        return endOf(r);
    }
    const double celsius = temperatureCelsius(r.payload);
    emit temperatureMeasured(celsius);
    log(LogKind::Success, Texts::Operation::temperatureRead(celsius));
    if (measured)
        *measured = celsius;
    return StepEnd::Done;
}

Operations::StepEnd Operations::readFirmwareVersion(uchar address, QString *read, bool *readable)
{
    const Serial::Result r = m_serial->readFirmwareVersion(address);
    if (r.code == Serial::DeviceError && r.deviceError == Serial::CommandNotSupported) {
        log(LogKind::Warning, Texts::Operation::versionNotSupported());
        return StepEnd::Unsupported;
    }
    if (r.code != Serial::Ok) {
        log(LogKind::Error, Texts::Operation::versionNotRead(Serial::describe(r)));
        return endOf(r);
    }
    const QString version = firmwareVersionText(r.payload);
    emit firmwareVersionRead(version);
    log(LogKind::Success, Texts::Operation::versionRead(version));
    if (read)
        *read = version;
    if (readable)
        *readable = FirmwareVersion::readable(r.payload);
    return StepEnd::Done;
}

Answer Operations::ask(const QString &question)
{
    if (stopRequested())
        return Answer::NotAsked;
    // No one to ask at all (a run without an asker) is a skip, as a technician's would be.
    const Answer answer = m_asker ? m_asker(question) : Answer::Skip;
    log(LogKind::Info, Texts::Check::question(question, answer));
    return answer;
}

std::optional<int> Operations::askFinalMode()
{
    if (stopRequested() || !m_modeAsker)
        return std::nullopt;
    return m_modeAsker();
}

void Operations::reportStep(int index, const CheckStep &step)
{
    emit stepJudged(index, step);
    log(step.logKind(), step.line());
}

void Operations::runStep(OperationKind kind, uchar address)
{
    switch (kind) {
    case OperationKind::SerialNumber:
        break;
    case OperationKind::Off:
    case OperationKind::Standby:
    case OperationKind::Alarm:
        setLightState(address, *lightModeOf(kind));
        break;
    case OperationKind::Temperature:
        measureTemperature(address);
        break;
    case OperationKind::Version:
        readFirmwareVersion(address);
        break;
    case OperationKind::Check:
        // A check runs the steps of its plan, which the runner is given.
        break;
    }
}

static int temperatureSixteenths(const QByteArray &payload)
{
    return qint16(quint8(payload.at(0)) | quint8(payload.at(1)) << 8);
}

double Operations::temperatureCelsius(const QByteArray &payload)
{
    return temperatureSixteenths(payload) / double(SixteenthsPerDegree);
}

QString Operations::firmwareVersionText(const QByteArray &payload)
{
    QByteArray bytes = payload;
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (bytes.isEmpty())
        return Texts::Operation::noVersionData();

    const bool printable = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
        return quint8(c) >= 0x20 && quint8(c) <= 0x7E;
    });
    if (printable)
        return QString::fromLatin1(bytes).trimmed();

    QStringList numbers;
    for (char c : std::as_const(bytes))
        numbers.append(QString::number(quint8(c)));
    return numbers.join(QLatin1Char('.'));
}
