#include "texts.h"
#include "timeformat.h"

namespace Texts {

namespace {

// A limit or a band as the log shows a temperature, without a needless ".0" in a plan's own words.
QString degrees(double celsius)
{
    return temperature(celsius);
}

} // namespace

QString Check::firmwareStep()
{
    return QStringLiteral("Версия ПО");
}

QString Check::temperatureStep()
{
    return QStringLiteral("Температура");
}

QString Check::modeStep(int mode)
{
    return QStringLiteral("Режим «%1»").arg(Line::lightMode(mode));
}

QString Check::finalModeStep()
{
    return QStringLiteral("Режим после проверки");
}

QString Check::result(CheckResult result)
{
    switch (result) {
    case CheckResult::Fit:
        return QStringLiteral("в норме");
    case CheckResult::Marginal:
        return QStringLiteral("в норме, у границы допуска");
    case CheckResult::NotFit:
        return QStringLiteral("не в норме");
    case CheckResult::NotConfirmed:
        return QStringLiteral("не подтверждено");
    case CheckResult::NotRun:
        return QStringLiteral("не выполнено");
    }
    return {};
}

QString Check::verdict(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Fit:
        return QStringLiteral("годен");
    case Verdict::FitWithRemarks:
        return QStringLiteral("годен, есть замечания");
    case Verdict::NotFit:
        return QStringLiteral("не годен");
    case Verdict::NotChecked:
        return QStringLiteral("не проверен");
    }
    return {};
}

QString Check::anyVersion()
{
    return QStringLiteral("любая читаемая");
}

QString Check::minimumVersion(const QString &version)
{
    return QStringLiteral("не ниже %1").arg(version);
}

QString Check::allowedVersions(const QStringList &versions)
{
    return QStringLiteral("одна из: %1").arg(versions.join(QStringLiteral(", ")));
}

QString Check::temperatureLimits(double minimum, double maximum, double band)
{
    const QString window = QStringLiteral("%1…%2 °C").arg(degrees(minimum), degrees(maximum));
    if (band <= 0)
        return window;
    return QStringLiteral("%1, замечание ближе %2 °C к границе").arg(window, degrees(band));
}

QString Check::modeAnswered()
{
    return QStringLiteral("светильник подтвердил режим");
}

QString Check::confirmedByEye()
{
    return QStringLiteral("техник видит режим: «да»");
}

QString Check::asFound()
{
    return QStringLiteral("как до проверки");
}

QString Check::asFound(int mode)
{
    return QStringLiteral("как до проверки: %1").arg(Line::lightMode(mode));
}

QString Check::notRead()
{
    return QStringLiteral("не прочитано");
}

QString Check::versionUnsupported()
{
    return QStringLiteral("не читается (ранняя версия ПО)");
}

QString Check::temperatureValue(double celsius)
{
    return QStringLiteral("%1 °C").arg(temperature(celsius));
}

QString Check::answer(Answer answer)
{
    switch (answer) {
    case Answer::Yes:
        return QStringLiteral("да");
    case Answer::No:
        return QStringLiteral("нет");
    case Answer::Skip:
        return QStringLiteral("вопрос пропущен");
    }
    return {};
}

QString Check::modeSet()
{
    return QStringLiteral("установлен");
}

QString Check::modeNotSet()
{
    return QStringLiteral("не установлен");
}

QString Check::modeLeft(int mode)
{
    return QStringLiteral("оставлен: %1").arg(Line::lightMode(mode));
}

QString Check::stepLine(const QString &step, const QString &value, const QString &result,
                        const QString &limits)
{
    return QStringLiteral("%1: %2 — %3 (допуск: %4)").arg(step, value, result, limits);
}

QString Check::question(const QString &question, Answer answer)
{
    return QStringLiteral("%1 — %2").arg(question, Check::answer(answer));
}

QString Check::verdictLine(Verdict verdict, const QStringList &reasons, const QDate &nextDue)
{
    QString line = QStringLiteral("Итог проверки: ") + Check::verdict(verdict);
    if (!reasons.isEmpty())
        line += QStringLiteral(" — ") + reasons.join(QStringLiteral("; "));
    if (nextDue.isValid())
        line += QStringLiteral(". Следующая проверка — до ") + TimeFormat::shownDate(nextDue);
    return line;
}

QString Check::reason(const QString &step, const QString &value, const QString &limits)
{
    return QStringLiteral("%1: %2 (допуск: %3)").arg(step, value, limits);
}

QString Check::modeUnknownLeft(int mode)
{
    return QStringLiteral("Режим до проверки неизвестен (ответ светильника не сообщил его): "
                          "светильник оставлен в режиме «%1» — проверьте режим на месте")
        .arg(Line::lightMode(mode));
}

QString Check::planInUse(const QString &name, const QString &version)
{
    return QStringLiteral("План проверки: %1, версия %2").arg(name, version);
}

QString Check::builtInPlan()
{
    return QStringLiteral("встроенный план");
}

QString Check::planProblem(const QString &file, const QString &field, const QString &problem)
{
    return QStringLiteral("План проверки %1 не принят: поле «%2»: %3").arg(file, field, problem);
}

QString Check::planNotRead(const QString &file, const QString &why)
{
    return QStringLiteral("План проверки %1 не прочитан: %2").arg(file, why);
}

QString Check::planTooLarge(const QString &file, int kibibytes)
{
    return QStringLiteral("План проверки %1 не принят: файл больше %2 КиБ")
        .arg(file)
        .arg(kibibytes);
}

QString Check::badJson(const QString &file, int line, int column, const QString &why)
{
    return QStringLiteral("План проверки %1 не принят: строка %2, столбец %3: ошибка JSON: %4")
        .arg(file)
        .arg(line)
        .arg(column)
        .arg(why);
}

QString Check::expectedObject()
{
    return QStringLiteral("ожидается объект {…}");
}

QString Check::expectedNumber()
{
    return QStringLiteral("ожидается число");
}

QString Check::expectedInteger()
{
    return QStringLiteral("ожидается целое число");
}

QString Check::expectedText()
{
    return QStringLiteral("ожидается текст в кавычках");
}

QString Check::expectedList()
{
    return QStringLiteral("ожидается список […]");
}

QString Check::expectedFirmware()
{
    return QStringLiteral("ожидается \"any\", {\"minimum\": \"…\"} или {\"allowed\": [\"…\"]}");
}

QString Check::unknownKey()
{
    return QStringLiteral("неизвестное поле");
}

QString Check::missingKey()
{
    return QStringLiteral("обязательное поле отсутствует");
}

QString Check::unsupportedFormat(int found, int supported)
{
    return QStringLiteral("формат %1 не поддерживается: эта версия программы читает формат %2")
        .arg(found)
        .arg(supported);
}

QString Check::badText(int longest)
{
    return QStringLiteral("текст пуст, длиннее %1 знаков или содержит управляющие символы")
        .arg(longest);
}

QString Check::badVersion(const QString &version)
{
    return QStringLiteral("версия «%1» не разбирается: ожидаются числа через точку, например 1.02")
        .arg(version);
}

QString Check::minAboveMax(double minimum, double maximum)
{
    return QStringLiteral("нижняя граница %1 °C выше верхней %2 °C")
        .arg(degrees(minimum), degrees(maximum));
}

QString Check::bandTooWide(double band, double minimum, double maximum)
{
    return QStringLiteral("полоса замечаний %1 °C у каждой границы шире окна %2…%3 °C")
        .arg(degrees(band), degrees(minimum), degrees(maximum));
}

QString Check::negative()
{
    return QStringLiteral("не может быть меньше нуля");
}

QString Check::unknownMode(const QString &name, const QStringList &names)
{
    return QStringLiteral("неизвестный режим «%1» (известны: %2)")
        .arg(name, names.join(QStringLiteral(", ")));
}

QString Check::badInterval(int longest)
{
    return QStringLiteral("ожидается число дней от 1 до %1").arg(longest);
}

QString Check::emptyList()
{
    return QStringLiteral("список пуст");
}

QString Check::nothingChecked()
{
    return QStringLiteral("план ничего не проверяет: нужно хотя бы одно из firmware, "
                          "temperature, modes");
}

QString Check::certificateTitle()
{
    return QStringLiteral("Протокол проверки светильника");
}

QString Check::serialNumber()
{
    return QStringLiteral("Серийный номер");
}

QString Check::place()
{
    return QStringLiteral("Место");
}

QString Check::note()
{
    return QStringLiteral("Примечание");
}

QString Check::checkedAt()
{
    return QStringLiteral("Дата и время проверки");
}

QString Check::technician()
{
    return QStringLiteral("Техник");
}

QString Check::plan()
{
    return QStringLiteral("План проверки");
}

QString Check::planVersion(const QString &name, const QString &version)
{
    return QStringLiteral("%1, версия %2").arg(name, version);
}

QString Check::stepColumn()
{
    return QStringLiteral("Что проверено");
}

QString Check::measuredColumn()
{
    return QStringLiteral("Измерено");
}

QString Check::limitsColumn()
{
    return QStringLiteral("Допуск");
}

QString Check::resultColumn()
{
    return QStringLiteral("Результат");
}

QString Check::verdictLabel()
{
    return QStringLiteral("Итог");
}

QString Check::nextDue(const QDate &date)
{
    return QStringLiteral("Следующая проверка — до %1").arg(TimeFormat::shownDate(date));
}

QString Check::noNextDue()
{
    return QStringLiteral("Следующая проверка не назначена: светильник проверку не прошёл");
}

QString Check::checkedBy()
{
    return QStringLiteral("Проверил");
}

QString Check::acceptedBy()
{
    return QStringLiteral("Принял");
}

QString Check::signature()
{
    return QStringLiteral("подпись, фамилия");
}

QString Check::lastCheckColumn()
{
    return QStringLiteral("Последняя проверка");
}

QString Check::verdictColumn()
{
    return QStringLiteral("Итог проверки");
}

QString Check::nextDueColumn()
{
    return QStringLiteral("Следующая проверка");
}

QString Check::overdue(int days)
{
    return QStringLiteral("Просрочена на %1 дн.").arg(days);
}

QString Check::dueIn(int days)
{
    return days == 0 ? QStringLiteral("Срок — сегодня")
                     : QStringLiteral("До срока %1 дн.").arg(days);
}

QString Check::dueFilter()
{
    return QStringLiteral("Срок проверки в ближайшие");
}

QString Check::dueFilterDays()
{
    return QStringLiteral(" дн., с просроченными");
}

QString Check::menu()
{
    return QStringLiteral("&Проверка");
}

QString Check::checkAction()
{
    return QStringLiteral("Проверить светильник");
}

QString Check::planAction()
{
    return QStringLiteral("План проверки…");
}

QString Check::technicianAction()
{
    return QStringLiteral("Имя техника…");
}

QString Check::saveCertificateAction()
{
    return QStringLiteral("Сохранить протокол…");
}

QString Check::questionTitle()
{
    return QStringLiteral("Проверка светильника");
}

QString Check::yes()
{
    return QStringLiteral("Да (Y)");
}

QString Check::no()
{
    return QStringLiteral("Нет (N)");
}

QString Check::choosePlanTitle()
{
    return QStringLiteral("План проверки");
}

QString Check::planFilter()
{
    return QStringLiteral("Планы проверки (*.json)");
}

QString Check::technicianTitle()
{
    return QStringLiteral("Имя техника");
}

QString Check::technicianLabel()
{
    return QStringLiteral("Имя в протоколах проверки (пусто — имя входа в систему):");
}

QString Check::saveCertificateTitle()
{
    return QStringLiteral("Сохранить протокол проверки");
}

QString Check::certificateFileName(const QString &serialNumber, const QDate &date)
{
    return QStringLiteral("протокол-%1-%2").arg(serialNumber, TimeFormat::fileDate(date));
}

QString Check::certificateSaved(const QString &path)
{
    return QStringLiteral("Протокол проверки сохранён: ") + path;
}

QString Check::certificateNotSaved(const QString &path, const QString &why)
{
    return QStringLiteral("Протокол проверки не сохранён в %1: %2").arg(path, why);
}

QString Check::certificatesButton()
{
    return QStringLiteral("Протоколы проверки (PDF)");
}

QString Check::saveCertificatesTitle()
{
    return QStringLiteral("Сохранить протоколы проверки");
}

QString Check::certificatesFileName(const QDate &date)
{
    return QStringLiteral("протоколы-проверки-") + TimeFormat::fileDate(date);
}

QString Check::certificatesSaved(const QString &source, const QString &path)
{
    return QStringLiteral("Протоколы проверки из реестра (%1) сохранены: %2").arg(source, path);
}

QString Check::noChecks()
{
    return QStringLiteral("У выбранных светильников нет проверок: протоколы не сохранены");
}

QString Check::planOption()
{
    return QStringLiteral("With check: the check plan, a JSON file (the built-in default plan "
                          "without it).");
}

QString Check::confirmOption()
{
    return QStringLiteral("With check: answer every question of the plan yes, no or skip instead "
                          "of asking on the terminal.");
}

QString Check::certificateOption()
{
    return QStringLiteral("With check: write a PDF certificate for each checked luminaire into "
                          "DIR, named by serial number and date; never overwrites a file.");
}

QString Check::technicianOption()
{
    return QStringLiteral("With check: the technician named in the record and the certificate "
                          "(the login without it).");
}

QString Check::dueOption()
{
    return QStringLiteral("List the luminaires whose check is overdue or due within DAYS (a "
                          "number after the option, 30 without it), or whose last check was not "
                          "passed; with --json as objects. No port is opened.");
}

QString Check::helpTail()
{
    return QStringLiteral(R"(
The check, one run on one luminaire: reads the serial number unless --serial gives it, gives the
luminaire address 1 once, runs every step of the plan (firmware version, temperature, light
modes with their questions), sets the final mode, puts it back at address 0 once, and judges it:
"годен" (fit), "годен, есть замечания" (fit with remarks), "не годен" (not fit) or "не
проверен" (not checked). Questions are asked on the terminal; without one, give --confirm.
  talvera-cli --port ttyUSB0 --confirm yes --certificate protocols check
  talvera-cli --port ttyUSB0 --plan /usr/share/talvera/plans/monthly.json --json check
  talvera-cli --due 30
Exit codes of a check: 0 fit (with or without remarks), 6 not fit, 1 not checked; 5, 4, 130 and
2, 3 as below.
)");
}

QString Check::checkOptionsAlone()
{
    return QStringLiteral("--plan, --confirm, --certificate and --technician go with the check "
                          "command");
}

QString Check::badConfirm(const QString &given)
{
    return QStringLiteral("--confirm \"%1\": give yes, no or skip").arg(given);
}

QString Check::confirmNeeded()
{
    return QStringLiteral("the plan asks the technician questions and standard input is not a "
                          "terminal: give --confirm yes, --confirm no or --confirm skip");
}

QString Check::dueAlone()
{
    return QStringLiteral("--due takes no port, commands, --place, --note or --export-register, "
                          "and at most one number of days");
}

QString Check::badDueDays(const QString &given)
{
    return QStringLiteral("--due \"%1\": give a number of days from 0 to 3660").arg(given);
}

QString Check::prompt(const QString &question)
{
    return QStringLiteral("? %1 [y — да, n — нет, s — пропустить]").arg(question);
}

QString Check::promptAgain()
{
    return QStringLiteral("  ответьте y (да), n (нет) или s (пропустить)");
}

QString Check::certificateWritten(const QString &path)
{
    return QStringLiteral("протокол проверки сохранён: ") + path;
}

QString Check::certificateNotWritten(const QString &path, const QString &why)
{
    return QStringLiteral("протокол проверки не сохранён в %1: %2").arg(path, why);
}

QString Check::dueLine(const QString &place, const QString &serialNumber, const QString &verdict,
                       const QDate &due, bool overdue)
{
    QString when = due.isValid() ? TimeFormat::shownDate(due) : QStringLiteral("—");
    if (overdue)
        when += QStringLiteral(" (просрочена)");
    return QStringLiteral("%1\t%2\t%3\t%4").arg(place, serialNumber, verdict, when);
}

} // namespace Texts
