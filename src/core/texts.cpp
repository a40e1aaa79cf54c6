/*
 * Words what an exchange with the luminaire gave and what an operation did, from codes, modes and
 * readings. The Line functions turn numbers into phrases, and Operation functions put such phrases
 * behind their own opening words, so one log line can be built from several calls. usbId and
 * temperature format bare numbers for use inside other texts. The results depend on the arguments
 * alone.
 */
#include "texts.h"
#include "lightmode.h"

#include <cmath>

namespace Texts {

// An unknown code gives an empty string, unlike deviceStatus and lightMode, which show the number.
QString Line::exchangeResult(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("успешно");
    case 1:
        return QStringLiteral("порт не открыт");
    case 2:
        return QStringLiteral("не удалось передать данные в порт");
    case 3:
        return QStringLiteral("устройство не отвечает");
    case 4:
        return QStringLiteral("получен некорректный ответ");
    case 5:
        return QStringLiteral("ошибка контрольной суммы (помехи на линии)");
    case 6:
        // Ends in a colon and a space because deviceStatus is to be added behind it. Code 6 with
        // status 8 becomes устройство сообщило об ошибке: устройство занято, which noContact can
        // then take as its reason.
        return QStringLiteral("устройство сообщило об ошибке: ");
    }
    return {};
}

QString Line::deviceStatus(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("неверная длина");
    case 2:
        return QStringLiteral("команда зарезервирована");
    case 3:
        return QStringLiteral("команда не поддерживается");
    case 4:
        return QStringLiteral("устройство не обнаружено");
    case 5:
        return QStringLiteral("отсутствует регистр с указанным адресом");
    case 6:
        return QStringLiteral("недопустимое значение в запросе");
    case 7:
        return QStringLiteral("запрос принят, требуется время на обработку");
    case 8:
        return QStringLiteral("устройство занято");
    case 9:
        return QStringLiteral("ошибка чтения/записи");
    case 10:
        return QStringLiteral("ошибка синтаксиса");
    case 11:
        return QStringLiteral("несовпадение адреса регистра");
    case 12:
        return QStringLiteral("несовпадение данных");
    case 13:
        return QStringLiteral("запрос превышает размер буфера");
    case 14:
        return QStringLiteral("ответ превышает размер буфера");
    case 15:
        return QStringLiteral("ошибка назначения адресов");
    // The number is kept in the text, so 42 reads неизвестная ошибка (код 42). Status 0 lands here
    // too, as the phrases start at 1.
    default:
        return QStringLiteral("неизвестная ошибка (код %1)").arg(status);
    }
}

// Two of the phrases hold percent signs, so the functions below join them with + and do not use
// them as a pattern for arg.
QString Line::lightMode(int mode)
{
    switch (mode) {
    case LightMode::Off:
        return QStringLiteral("Выкл");
    case LightMode::Standby:
        return QStringLiteral("Дежурный (30%)");
    case LightMode::Alarm:
        return QStringLiteral("Тревога (100%)");
    default:
        return QStringLiteral("неизвестный (%1)").arg(mode);
    }
}

QString Operation::title(OperationKind kind)
{
    switch (kind) {
    case OperationKind::SerialNumber:
        return QStringLiteral("Чтение серийного номера");
    case OperationKind::Off:
    case OperationKind::Standby:
    case OperationKind::Alarm:
        // The dereference holds because lightModeOf has a value for these three kinds. A kind
        // added to these labels needs a mode there too, or an empty optional is read.
        return QStringLiteral("Установка режима: ") + Line::lightMode(*lightModeOf(kind));
    case OperationKind::Temperature:
        return QStringLiteral("Измерение температуры");
    case OperationKind::Version:
        return QStringLiteral("Чтение версии прошивки");
    case OperationKind::Check:
        return QStringLiteral("Проверка светильника");
    }
    // Reached only by a value outside the enum, as every kind has a case above.
    return {};
}

QString Operation::startHint()
{
    return QStringLiteral("Выберите COM-порт и нажмите «Запрос», чтобы прочитать серийный номер "
                          "светильника.");
}

QString Operation::portNotChosen()
{
    return QStringLiteral("COM-порт не выбран");
}

QString Operation::portNotOpened(const QString &port)
{
    return QStringLiteral("Не удалось открыть порт %1 (отключён или занят другой программой)")
        .arg(port);
}

QString Operation::serialNumberUnrecognised()
{
    return QStringLiteral("Серийный номер не распознан — сначала нажмите «Запрос»");
}

QString Operation::serialNumberUnknown()
{
    return QStringLiteral("Серийный номер неизвестен: его не удалось прочитать");
}

// The reason is joined with +, so whatever it contains, percent signs included, appears as given.
QString Operation::serialNumberNotRead(const QString &reason)
{
    return QStringLiteral("Не удалось прочитать серийный номер: ") + reason;
}

QString Operation::oneLuminaireHint()
{
    return QStringLiteral(
        "Проверьте подключение: на линии RS-485 должен быть только один светильник.");
}

QString Operation::serialNumberRead(const QString &shown)
{
    return QStringLiteral("Серийный номер: ") + shown;
}

QString Operation::foundAtWorkAddress(int address)
{
    return QStringLiteral("Светильник найден по временному адресу %1").arg(address);
}

QString Operation::contact()
{
    return QStringLiteral("Связь со светильником установлена");
}

QString Operation::noContact(const QString &reason)
{
    return QStringLiteral("Не удалось установить связь со светильником: ") + reason;
}

QString Operation::stopped()
{
    return QStringLiteral("Операция прервана");
}

QString Operation::addressReset()
{
    return QStringLiteral("Адрес светильника сброшен");
}

QString Operation::resetFailed(const QString &reason)
{
    return QStringLiteral("Не удалось сбросить адрес светильника: ") + reason;
}

QString Operation::modeNotSet(const QString &reason)
{
    return QStringLiteral("Режим не установлен: ") + reason;
}

QString Operation::modeSet(int mode)
{
    return QStringLiteral("Режим установлен: ") + Line::lightMode(mode);
}

QString Operation::modeAlreadySet(int mode)
{
    // Starts from modeSet, so rewording that line changes this one as well.
    return modeSet(mode) + QStringLiteral(" (светильник уже был в этом режиме)");
}

QString Operation::modeChanged(int from, int to)
{
    return QStringLiteral("Режим изменён: ") + Line::lightMode(from) + QStringLiteral(" → ") +
           Line::lightMode(to);
}

QString Operation::measurementNotStarted(const QString &reason)
{
    return QStringLiteral("Не удалось запустить измерение: ") + reason;
}

QString Operation::measuring()
{
    return QStringLiteral("Измерение запущено, ожидание результата…");
}

QString Operation::temperatureNotRead(const QString &reason)
{
    return QStringLiteral("Не удалось прочитать температуру: ") + reason;
}

// decimalComma is left at its default, so 21.5 gives Температура: 21.5 °C with a point.
QString Operation::temperatureRead(double celsius)
{
    return QStringLiteral("Температура: %1 °C").arg(temperature(celsius));
}

QString Operation::versionNotSupported()
{
    return QStringLiteral("Прошивка светильника не поддерживает чтение версии (ранняя версия ПО)");
}

QString Operation::versionNotRead(const QString &reason)
{
    return QStringLiteral("Не удалось прочитать версию: ") + reason;
}

QString Operation::versionRead(const QString &version)
{
    return QStringLiteral("Версия прошивки: ") + version;
}

// Fits versionRead as its argument, giving Версия прошивки: нет данных.
QString Operation::noVersionData()
{
    return QStringLiteral("нет данных");
}

// Base 16, padded with zeros to four places, then put in upper case: 0x403 gives 0403 and 0x1A86
// gives 1A86. A quint16 never needs a fifth digit.
QString usbId(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

QString temperature(double celsius, bool decimalComma)
{
    // In whole tenths, so that halves go away from zero and no "-0.0" can appear; a luminaire's
    // sixteenths of a degree times ten are exact in a double.
    const auto tenths = static_cast<long long>(std::round(celsius * 10));
    // The sign is taken off because integer division loses it below one degree: -5 tenths divided
    // by 10 is 0. Printed separately, it keeps -0.5 as -0.5, while -0.04 rounds to 0 tenths and
    // reads 0.0.
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    // 20.25 makes 203 tenths: an empty sign, 20, the separator and 3, so 20.3, or 20,3 with
    // decimalComma.
    return QStringLiteral("%1%2%3%4")
        .arg(tenths < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10)
        .arg(decimalComma ? QLatin1Char(',') : QLatin1Char('.'))
        .arg(magnitude % 10);
}

} // namespace Texts
