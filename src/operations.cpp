/*
 * Carries out the technician's operations over Serial and reports them twice: as log lines for
 * people and as signals carrying the values. A serial number is read at the default address; the
 * other operations run inside runAtWorkAddress(), which moves the luminaire to the work address,
 * calls the operation and moves it back. Failures are logged where they occur and do not travel up
 * as error codes, so the reset still follows a failed or stopped operation. The stop flag is
 * looked at between exchanges and during pauses. The text helpers at the end give log lines and
 * values one common form.
 */
#include "operations.h"
#include "serial.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cstdlib>

namespace {

QString stoppedText()
{
    return QStringLiteral("Операция прервана");
}

// The luminaire reports its temperature in sixteenths of a degree.
constexpr int SixteenthsPerDegree = 16;

} // namespace

Operations::Operations(Serial *serial, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
{}

// Without a flag nothing can be stopped, and this is false.
bool Operations::stopRequested() const
{
    return m_stopFlag && m_stopFlag->load();
}

// A directly connected receiver runs before this returns. The window's receiver also processes
// events, so other code may run inside any call to log().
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
    // The time left is taken from the clock after each slice, so slices that overrun do not add
    // up. For 25 ms the slices are 10, 10 and 5; if the first takes 12, the next are 10 and 3. A
    // stop is noticed at the next slice.
    for (qint64 left = ms; left > 0 && !stopRequested(); left = ms - timer.elapsed())
        m_serial->pause(int(std::min<qint64>(left, SliceMs)));
}

// False means that the reason is already logged and there is no port for the caller to close.
bool Operations::openPort(const QString &name, int baudRate)
{
    if (name.isEmpty()) {
        log(Error, QStringLiteral("COM-порт не выбран"));
        return false;
    }
    if (!m_serial->openComPort(name, baudRate)) {
        log(Error,
            QStringLiteral("Не удалось открыть порт %1 (отключён или занят другой программой)")
                .arg(name));
        return false;
    }
    return true;
}

// Returns an empty array on failure. The signal goes out before the log line in both cases, so the
// window's box is up to date by the time logging lets events through.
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
        // r is still the result from the default address; the outcome of the second try at the
        // work address is not shown.
        log(Error, QStringLiteral("Не удалось прочитать серийный номер: ") + Serial::describe(r));
        log(Info, QStringLiteral("Проверьте подключение: на линии RS-485 должен быть только один "
                                 "светильник."));
        return {};
    }
    emit serialNumberRead(serialNumber);
    log(Success, QStringLiteral("Серийный номер: ") + serialNumberText(serialNumber));
    return serialNumber;
}

// Returns the number even when the reset fails: the luminaire has been identified, and
// resetAddress() logs its own warning.
QByteArray Operations::findAtWorkAddress()
{
    const Serial::Result r = m_serial->readSerialNumber(Serial::WorkAddress);
    if (r.code != Serial::Ok)
        return {};
    log(Info, QStringLiteral("Светильник найден по временному адресу %1").arg(Serial::WorkAddress));
    // SetAddress carries the serial number, so the one just read is what makes the reset possible.
    resetAddress(r.payload);
    return r.payload;
}

void Operations::runAtWorkAddress(const QByteArray &serialNumber,
                                  const std::function<void(uchar)> &operation)
{
    // Taken before the first request, to tell afterwards whether anything was written out at all.
    // If the count has not moved, the luminaire cannot have changed its address and no reset is
    // sent.
    const qint64 written = m_serial->requestsWritten();
    const Serial::Result r = m_serial->setAddress(serialNumber, Serial::WorkAddress);
    if (r.code == Serial::Ok) {
        emit contactEstablished();
        log(Info, QStringLiteral("Связь со светильником установлена"));
        // A stop may cut this pause short; operation is then skipped, but the rest and the reset
        // below still follow.
        pause(AddressPauseMs);
        if (stopRequested())
            log(Error, stoppedText());
        else
            operation(Serial::WorkAddress);
        // Kept even when stopping: the luminaire gets its usual rest before the reset.
        m_serial->pause(AddressPauseMs);
        resetAddress(serialNumber);
    } else {
        log(Error,
            QStringLiteral("Не удалось установить связь со светильником: ") + Serial::describe(r));
        // Once a request has gone out and no valid answer came back, the luminaire may have taken
        // the work address all the same, and would then no longer answer at address 0. An error
        // status does not rule that out either: it may answer a repeat of a request the luminaire
        // had already carried out. An adapter lost after the first request fails the reset at
        // once, and its warning tells the operator where the luminaire may be.
        if (m_serial->requestsWritten() != written)
            resetAddress(serialNumber);
    }
}

// A failure is only a warning, since it does not undo the result of the operation before it. The
// luminaire may then still be at the work address, where findAtWorkAddress() looks for it on the
// next serial number reading.
void Operations::resetAddress(const QByteArray &serialNumber)
{
    const Serial::Result r = m_serial->setAddress(serialNumber, Serial::DefaultAddress);
    if (r.code == Serial::Ok)
        log(Info, QStringLiteral("Адрес светильника сброшен"));
    else
        log(Warning,
            QStringLiteral("Не удалось сбросить адрес светильника: ") + Serial::describe(r));
}

void Operations::setLightState(uchar address, uchar mode)
{
    const Serial::Result r = m_serial->setLightState(address, mode);
    if (r.code != Serial::Ok) {
        log(Error, QStringLiteral("Режим не установлен: ") + Serial::describe(r));
        return;
    }
    // The reply's first byte names a mode, read here as the one the luminaire was in before this
    // request. Reading it relies on Ok meaning that the payload is not empty.
    const uchar reported = uchar(r.payload.at(0));
    // An answer to a repeat may come after the first request already switched the luminaire:
    // naming the requested mode, it says nothing about where the luminaire was before.
    const int previous = r.attempts > 1 && reported == mode ? UnknownMode : reported;
    // If the reply names the requested mode, one attempt means the luminaire was already in it,
    // while two attempts give UnknownMode and the neutral message. If it names another mode, the
    // change is reported whatever the number of attempts.
    emit lightStateSet(previous, mode);
    const QString modeSet = QStringLiteral("Режим установлен: ") + Serial::lightStateText(mode);
    if (previous == UnknownMode)
        log(Success, modeSet);
    else if (previous == mode)
        log(Success, modeSet + QStringLiteral(" (светильник уже был в этом режиме)"));
    else
        log(Success, QStringLiteral("Режим изменён: ") + Serial::lightStateText(reported) +
                         QStringLiteral(" → ") + Serial::lightStateText(mode));
}

// Two exchanges with a wait between them: the first starts the measurement, the second fetches the
// result. A stop during the wait leaves the result unread.
void Operations::measureTemperature(uchar address)
{
    Serial::Result r = m_serial->startTempMeasurement(address);
    if (r.code != Serial::Ok) {
        log(Error, QStringLiteral("Не удалось запустить измерение: ") + Serial::describe(r));
        return;
    }
    log(Info, QStringLiteral("Измерение запущено, ожидание результата…"));
    pause(MeasurementMs);
    if (stopRequested()) {
        log(Error, stoppedText());
        return;
    }
    r = m_serial->readTemperature(address);
    if (r.code != Serial::Ok) {
        log(Error, QStringLiteral("Не удалось прочитать температуру: ") + Serial::describe(r));
        return;
    }
    emit temperatureMeasured(temperatureCelsius(r.payload));
    log(Success, QStringLiteral("Температура: %1 °C").arg(temperatureText(r.payload)));
}

void Operations::readFirmwareVersion(uchar address)
{
    const Serial::Result r = m_serial->readFirmwareVersion(address);
    // Tested ahead of the general failure, because this refusal is an answer in itself: the
    // luminaire works but does not know the command.
    if (r.code == Serial::DeviceError && r.deviceError == Serial::CommandNotSupported) {
        log(Warning, QStringLiteral(
                         "Прошивка светильника не поддерживает чтение версии (ранняя версия ПО)"));
    } else if (r.code != Serial::Ok) {
        log(Error, QStringLiteral("Не удалось прочитать версию: ") + Serial::describe(r));
    } else {
        const QString version = firmwareVersionText(r.payload);
        emit firmwareVersionRead(version);
        log(Success, QStringLiteral("Версия прошивки: ") + version);
    }
}

void Operations::runStep(OperationKind kind, uchar address)
{
    switch (kind) {
    // Nothing to do at the given address: readSerialNumber() does this job and picks its addresses
    // itself.
    case OperationKind::SerialNumber:
        break;
    case OperationKind::Off:
    case OperationKind::Standby:
    case OperationKind::Alarm:
        setLightState(address, lightMode(kind));
        break;
    case OperationKind::Temperature:
        measureTemperature(address);
        break;
    case OperationKind::Version:
        readFirmwareVersion(address);
        break;
    }
}

QString Operations::title(OperationKind kind)
{
    switch (kind) {
    case OperationKind::SerialNumber:
        return serialNumberTitle();
    case OperationKind::Off:
    case OperationKind::Standby:
    case OperationKind::Alarm:
        return lightStateTitle(lightMode(kind));
    case OperationKind::Temperature:
        return temperatureTitle();
    case OperationKind::Version:
        return firmwareVersionTitle();
    }
    return {};
}

// Any kind but Standby and Alarm gives LightOff, even one that sets no light, so callers sort out
// the light kinds first, as title() and runStep() do.
uchar Operations::lightMode(OperationKind kind)
{
    switch (kind) {
    case OperationKind::Standby:
        return Serial::LightStandby;
    case OperationKind::Alarm:
        return Serial::LightAlarm;
    default:
        return Serial::LightOff;
    }
}

QString Operations::serialNumberTitle()
{
    return QStringLiteral("Чтение серийного номера");
}

QString Operations::lightStateTitle(uchar mode)
{
    return QStringLiteral("Установка режима: ") + Serial::lightStateText(mode);
}

QString Operations::temperatureTitle()
{
    return QStringLiteral("Измерение температуры");
}

QString Operations::firmwareVersionTitle()
{
    return QStringLiteral("Чтение версии прошивки");
}

// Upper-case hex in groups of four digits: the bytes 0A 1B 2C become "0A1B 2C", the last group
// taking what is left.
QString Operations::serialNumberText(const QByteArray &serial)
{
    const QString hex = QString::fromLatin1(serial.toHex().toUpper());
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups.append(hex.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

bool Operations::serialNumberFromText(const QString &text, QByteArray &serial)
{
    // Anchored at both ends, so that the whole text must be hex digits, two for each byte; a
    // longer text holding a valid number is refused. The pattern is static and built once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{%1}").arg(2 * Serial::SerialNumberSize)));
    QString digits = text;
    // Undoes the grouping of serialNumberText(). Only the plain space is dropped: a tab or any
    // other separator makes the match fail.
    digits.remove(QLatin1Char(' '));
    if (!pattern.match(digits).hasMatch())
        return false;
    serial = QByteArray::fromHex(digits.toLatin1());
    return true;
}

// Low byte first, as a signed 16-bit number; the payload must hold two bytes. 90 01 gives 0x0190 =
// 400, which is 25 degrees, and F8 FF gives -8, which is -0.5. The quint8 casts keep a byte above
// 7F from extending its sign over the other one.
static int temperatureSixteenths(const QByteArray &payload)
{
    return qint16(quint8(payload.at(0)) | quint8(payload.at(1)) << 8);
}

double Operations::temperatureCelsius(const QByteArray &payload)
{
    return temperatureSixteenths(payload) / double(SixteenthsPerDegree);
}

QString Operations::temperatureText(const QByteArray &payload)
{
    const int sixteenths = temperatureSixteenths(payload);
    // Rounded in whole tenths so that halves go away from zero and no "-0.0" can appear.
    const int magnitude =
        (std::abs(sixteenths) * 10 + SixteenthsPerDegree / 2) / SixteenthsPerDegree;
    const int tenths = sixteenths < 0 ? -magnitude : magnitude;
    return QString::number(tenths / 10.0, 'f', 1);
}

// Accepts a version sent as text or as plain numbers. Zero bytes at the end count as padding in
// both forms: 31 2E 32 00 reads "1.2", and so does 01 02 00. Zeros further in are kept, so 01 00
// 02 reads "1.0.2".
QString Operations::firmwareVersionText(const QByteArray &payload)
{
    QByteArray bytes = payload;
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (bytes.isEmpty())
        return QStringLiteral("нет данных");

    const bool printable = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
        return quint8(c) >= 0x20 && quint8(c) <= 0x7E;
    });
    if (printable)
        return QString::fromLatin1(bytes).trimmed();

    // One byte outside printable ASCII turns the whole payload into numbers. Each is converted as
    // unsigned, so that C8 shows as 200 and not as -56.
    QStringList numbers;
    for (char c : std::as_const(bytes))
        numbers.append(QString::number(quint8(c)));
    return numbers.join(QLatin1Char('.'));
}

QString Operations::titleTime(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

// A title has no mark and gives an empty string; it stands out by its time instead.
QString Operations::mark(LogKind kind)
{
    switch (kind) {
    case Title:
        break;
    case Info:
        return QStringLiteral("·");
    case Success:
        return QStringLiteral("✓");
    case Warning:
        return QStringLiteral("!");
    case Error:
        return QStringLiteral("✗");
    }
    return {};
}

QString Operations::kindName(LogKind kind)
{
    switch (kind) {
    case Title:
        return QStringLiteral("title");
    case Info:
        return QStringLiteral("info");
    case Success:
        return QStringLiteral("success");
    case Warning:
        return QStringLiteral("warning");
    case Error:
        return QStringLiteral("error");
    }
    return {};
}

// The plain-text counterpart of the window's log line, built from the same titleTime() and mark().
// time is used for a title only; other lines are indented beneath it by four spaces.
QString Operations::plainLine(LogKind kind, const QString &text, const QTime &time)
{
    if (kind == Title)
        return titleTime(time) + QStringLiteral("  ") + text;
    return QStringLiteral("    ") + mark(kind) + QLatin1Char(' ') + text;
}
