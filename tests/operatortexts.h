#ifndef OPERATORTEXTS_H
#define OPERATORTEXTS_H

#include <QString>

// The names the window's widgets go by.
namespace Widget {

inline constexpr char portLabel[] = "label_com_ports";
inline constexpr char portBox[] = "comboBox_com_ports";
inline constexpr char baudLabel[] = "label_baudrate";
inline constexpr char baudBox[] = "comboBox_baudrates";
inline constexpr char request[] = "pushButton_request";
inline constexpr char field[] = "lineEdit_response";
inline constexpr char off[] = "pushButton";
inline constexpr char standby[] = "pushButton_2";
inline constexpr char alarm[] = "pushButton_3";
inline constexpr char temperature[] = "pushButton_4";
inline constexpr char version[] = "pushButton_version";
inline constexpr char logView[] = "textBrowser";
inline constexpr char place[] = "lineEdit_place";
inline constexpr char note[] = "lineEdit_note";

// What the window locks while an operation runs.
inline constexpr const char *controls[] = {request,     off,     standby, alarm,
                                           temperature, version, portBox, baudBox};

// What the register keeps of the luminaire named in the field; usable only while one is named.
inline constexpr const char *registerFields[] = {place, note};

} // namespace Widget

// Every text the operator reads, written out exactly as the tool must show it.
namespace Expected {

// The form.
inline const QString windowTitle = QStringLiteral("ТАЛВЕРА Считыватель серийных номеров v. 1.2");
inline const QString portLabel = QStringLiteral("COM - порт:");
inline const QString baudLabel = QStringLiteral("Скорость:");
inline const QString baudRate = QStringLiteral("9600");
inline const QString requestButton = QStringLiteral("Запрос");
inline const QString offButton = QStringLiteral("Выкл");
inline const QString standbyButton = QStringLiteral("Дежурный");
inline const QString alarmButton = QStringLiteral("Тревога");
inline const QString temperatureButton = QStringLiteral("Температура");
inline const QString versionButton = QStringLiteral("Версия ПО");

// How an exchange ended.
inline const QString success = QStringLiteral("успешно");
inline const QString portNotOpen = QStringLiteral("порт не открыт");
inline const QString writeFailed = QStringLiteral("не удалось передать данные в порт");
inline const QString noAnswer = QStringLiteral("устройство не отвечает");
inline const QString unreadable = QStringLiteral("получен некорректный ответ");
inline const QString checksum = QStringLiteral("ошибка контрольной суммы (помехи на линии)");
inline const QString deviceError = QStringLiteral("устройство сообщило об ошибке: ");

// The luminaire's status byte, as the operator reads it.
inline QString statusText(int status)
{
    static const char *const texts[] = {"",
                                        "неверная длина",
                                        "команда зарезервирована",
                                        "команда не поддерживается",
                                        "устройство не обнаружено",
                                        "отсутствует регистр с указанным адресом",
                                        "недопустимое значение в запросе",
                                        "запрос принят, требуется время на обработку",
                                        "устройство занято",
                                        "ошибка чтения/записи",
                                        "ошибка синтаксиса",
                                        "несовпадение адреса регистра",
                                        "несовпадение данных",
                                        "запрос превышает размер буфера",
                                        "ответ превышает размер буфера",
                                        "ошибка назначения адресов"};
    if (status >= 1 && status <= 15)
        return QString::fromUtf8(texts[status]);
    return QStringLiteral("неизвестная ошибка (код %1)").arg(status);
}

// Whether a text is one of the reasons the tool gives for a failed exchange.
inline bool isReason(const QString &text)
{
    if (text == noAnswer || text == unreadable || text == checksum || text == writeFailed)
        return true;
    if (!text.startsWith(deviceError))
        return false;
    const QString status = text.mid(deviceError.size());
    for (int i = 1; i <= 15; ++i) {
        if (status == statusText(i))
            return true;
    }
    return false;
}

// Light modes.
inline const QString lightOff = QStringLiteral("Выкл");
inline const QString lightStandby = QStringLiteral("Дежурный (30%)");
inline const QString lightAlarm = QStringLiteral("Тревога (100%)");
inline const QString lightUnknown = QStringLiteral("неизвестный (%1)");

// The log.
inline const QString startHint = QStringLiteral(
    "Выберите COM-порт и нажмите «Запрос», чтобы прочитать серийный номер светильника.");
inline const QString noPortSelected = QStringLiteral("COM-порт не выбран");
inline const QString cannotOpen =
    QStringLiteral("Не удалось открыть порт %1 (отключён или занят другой программой)");

inline const QString requestTitle = QStringLiteral("Чтение серийного номера");
inline const QString serialNotRead = QStringLiteral("Не удалось прочитать серийный номер: ");
inline const QString wiringHint =
    QStringLiteral("Проверьте подключение: на линии RS-485 должен быть только один светильник.");
inline const QString serialShown = QStringLiteral("Серийный номер: ");
inline const QString noAnswerField = QStringLiteral("нет ответа");
inline const QString foundAtWorkAddress =
    QStringLiteral("Светильник найден по временному адресу 1");

inline const QString notRecognised =
    QStringLiteral("Серийный номер не распознан — сначала нажмите «Запрос»");
inline const QString noContact = QStringLiteral("Не удалось установить связь со светильником: ");
inline const QString contact = QStringLiteral("Связь со светильником установлена");
inline const QString addressReset = QStringLiteral("Адрес светильника сброшен");
inline const QString resetFailed = QStringLiteral("Не удалось сбросить адрес светильника: ");
// Where a luminaire whose reset went unconfirmed may be, and how to bring it back.
inline const QString mayBeAtWorkAddress =
    QStringLiteral("Светильник не подтвердил возврат на адрес 0 и, возможно, остался на временном "
                   "адресе 1: проверьте линию и нажмите «Запрос» — он найдёт светильник на адресе "
                   "1 и вернёт его на адрес 0");
inline QString mayBeAtWorkAddressCli(const QString &port)
{
    return QStringLiteral("talvera-cli: светильник не подтвердил возврат на адрес 0 и, возможно, "
                          "остался на временном адресе 1, где следующий светильник столкнётся с "
                          "ним: проверьте линию и выполните talvera-cli --port %1 serial — команда "
                          "найдёт его на адресе 1 и вернёт на адрес 0")
        .arg(port);
}

inline const QString modeTitle = QStringLiteral("Установка режима: ");
inline const QString modeNotSet = QStringLiteral("Режим не установлен: ");
inline const QString modeSet = QStringLiteral("Режим установлен: ");
inline const QString alreadyInMode = QStringLiteral(" (светильник уже был в этом режиме)");
inline const QString modeChanged = QStringLiteral("Режим изменён: ");
inline const QString modeArrow = QStringLiteral(" → ");

inline const QString temperatureTitle = QStringLiteral("Измерение температуры");
inline const QString notStarted = QStringLiteral("Не удалось запустить измерение: ");
inline const QString measuring = QStringLiteral("Измерение запущено, ожидание результата…");
inline const QString temperatureNotRead = QStringLiteral("Не удалось прочитать температуру: ");
inline const QString temperatureShown = QStringLiteral("Температура: %1 °C");

inline const QString versionTitle = QStringLiteral("Чтение версии прошивки");
inline const QString versionNotSupported =
    QStringLiteral("Прошивка светильника не поддерживает чтение версии (ранняя версия ПО)");
inline const QString versionNotRead = QStringLiteral("Не удалось прочитать версию: ");
inline const QString noData = QStringLiteral("нет данных");
inline const QString versionShown = QStringLiteral("Версия прошивки: ");

// The shell tool's own.
inline const QString interrupted = QStringLiteral("Операция прервана");
inline const QString serialUnknown =
    QStringLiteral("Серийный номер неизвестен: его не удалось прочитать");

// The status bar, about the luminaire in the field and what was typed for it.
inline const QString newLuminaire = QStringLiteral("Новый светильник: в реестре его ещё нет");
inline const QString knownLuminaire = QStringLiteral("В реестре: ");
inline QString placeSaved(const QString &serial)
{
    return QStringLiteral("Место сохранено: %1").arg(serial);
}
inline QString placeNotSaved(const QString &serial)
{
    return QStringLiteral("Место светильника %1 не сохранено: ").arg(serial);
}

// The buttons' keys, as their tooltips say them.
inline const QString requestTip = QStringLiteral("Прочитать серийный номер светильника (F5)");
inline const QString alarmTip = QStringLiteral("Режим «Тревога», 100% (Ctrl+3)");

// The team register's server, in the technician's words: what to do, then the server's own.
inline QString serverSentence(const QString &server, const QString &sentence)
{
    return QStringLiteral("Сервер реестра %1: %2").arg(server, sentence);
}
inline const QString wrongPassword = QStringLiteral(
    "вход не принят: неверный пароль или имя пользователя — исправьте пароль в файле паролей "
    "PostgreSQL (~/.pgpass) или имя в настройке сервера");
inline const QString noSuchRole =
    QStringLiteral("на сервере нет такой роли — проверьте имя пользователя в настройке сервера или "
                   "попросите администратора создать роль");
inline const QString noSuchDatabase =
    QStringLiteral("на сервере нет такой базы данных — проверьте её имя в настройке сервера");
inline const QString noRights = QStringLiteral(
    "у роли нет прав на реестр — попросите администратора включить её в talvera_recorder");
inline const QString noRegister = QStringLiteral(
    "на сервере нет реестра — администратору нужно выполнить на нём server/register.sql");
inline const QString otherSchema =
    QStringLiteral("на сервере реестр версии 99, а эта версия программы работает с версией 4 — "
                   "обновите программу или реестр на сервере");
inline const QString unreachable =
    QStringLiteral("сервер недоступен — проверьте, что он запущен, и адрес и порт в настройке; "
                   "записи ждут на этом компьютере");
inline const QString hostNotFound =
    QStringLiteral("имя сервера не найдено — проверьте адрес в настройке и подключение к сети; "
                   "записи ждут на этом компьютере");
inline const QString noAnswerFromServer =
    QStringLiteral("сервер недоступен: нет ответа — проверьте сеть и что сервер запущен; записи "
                   "ждут на этом компьютере");
inline const QString tlsNotOffered =
    QStringLiteral("сервер не предлагает TLS, а настройка требует его — попросите администратора "
                   "включить TLS на сервере");
inline const QString certificateRefused =
    QStringLiteral("сертификат сервера не принят — положите сертификат, которым он подписан, в "
                   "~/.postgresql/root.crt и проверьте имя сервера в настройке");

// The handover report.
inline const QString handoverTitle = QStringLiteral("Передача светильников");
inline const QString handoverHeaders[] = {
    QStringLiteral("Место"), QStringLiteral("Серийный номер"), QStringLiteral("Прошивка"),
    QStringLiteral("Режим"), QStringLiteral("Температура,"),   QStringLiteral("Примечание")};
inline QString pageOf(int page, int pages)
{
    return QStringLiteral("Страница %1 из %2").arg(page).arg(pages);
}
inline const QString resultFine = QStringLiteral("в порядке");
inline const QString resultNoAnswer = QStringLiteral("светильник не ответил — нужен осмотр");
inline const QString resultAdapterLost =
    QStringLiteral("проверка прервана не по вине светильника — её нужно повторить");
inline const QString resultNoise =
    QStringLiteral("ответ светильника искажён помехами — проверку нужно повторить");
inline const QString resultGarbled =
    QStringLiteral("ответ светильника не распознан — проверку нужно повторить");
inline const QString resultRefused =
    QStringLiteral("светильник сообщил о неисправности — нужен ремонт: ");
inline const QString resultAddressNotReset =
    QStringLiteral("работа светильника после проверки не подтверждена — нужна повторная проверка");
inline const QString resultNoVersion =
    QStringLiteral("в порядке, замечание: прошивка не сообщает версию");
inline QString handoverTotals(int luminaires, int fit, int remarks, int notFit, int notChecked,
                              int overdue, int neverChecked)
{
    return QStringLiteral("Светильников: %1. Годны: %2. Годны с замечаниями: %3. Не годны: %4. "
                          "Проверка не завершена: %5. Срок проверки истёк: %6. Не проверялись: %7.")
        .arg(luminaires)
        .arg(fit)
        .arg(remarks)
        .arg(notFit)
        .arg(notChecked)
        .arg(overdue)
        .arg(neverChecked);
}
inline const QString handedOver = QStringLiteral("Передал (техник)");
inline const QString received = QStringLiteral("Принял (заказчик)");

inline QString changedMode(const QString &from, const QString &to)
{
    return modeChanged + from + modeArrow + to;
}

inline QString keptMode(const QString &mode)
{
    return modeSet + mode + alreadyInMode;
}

// Why a text given to the tool is refused where it enters.
inline const QString placeField = QStringLiteral("Место");
inline const QString noteField = QStringLiteral("Примечание");
inline const QString technicianField = QStringLiteral("Имя техника");
inline QString refusedBlank(const QString &field)
{
    return QStringLiteral("%1: пусто — нет ни одного видимого знака").arg(field);
}
inline QString refusedCharacter(const QString &field, const QString &where, const QString &what,
                                const QString &code)
{
    return QStringLiteral("%1: в %2 %3 %4 — такие символы не принимаются")
        .arg(field, where, what, code);
}
inline QString refusedLineBreak(const QString &field, const QString &where, const QString &code)
{
    return QStringLiteral("%1 пишется в одну строку: в %2 перевод строки %3")
        .arg(field, where, code);
}
// `count` and `limit` as a Russian reader writes them, with the noun that goes with the count.
inline QString refusedLength(const QString &field, const QString &count, const QString &limit)
{
    return QStringLiteral("%1: %2, а можно не больше %3").arg(field, count, limit);
}

} // namespace Expected

#endif // OPERATORTEXTS_H
