/*
 * Words what the program says about a check plan: which plan is in use and why one was refused.
 * Messages that name the file are whole sentences, while the lower-case ones naming neither file
 * nor field are fragments, in the shape of the last argument of planProblem or planNotRead. Limits
 * and lists of known names mostly come in as arguments, so the wording follows the values the
 * caller enforces. Nothing is validated or remembered here.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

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
    // One arg call fills all three markers together, so percent signs in a file name or in a field
    // taken from the plan are not read as markers.
    return QStringLiteral("План проверки %1 не принят: поле «%2»: %3").arg(file, field, problem);
}

QString Check::planNotRead(const QString &file, const QString &why)
{
    return QStringLiteral("План проверки %1 не прочитан: %2").arg(file, why);
}

QString Check::planTooLarge(const QString &file, int kibibytes)
{
    // The limit is printed as passed and labelled КиБ, so it must already be in kibibytes: 64
    // stands for 65536 bytes.
    return QStringLiteral("План проверки %1 не принят: файл больше %2 КиБ")
        .arg(file)
        .arg(kibibytes);
}

QString Check::badJson(const QString &file, int line, int column, const QString &why)
{
    // Line and column are printed as passed, with no offset added; a caller counting from 0 has to
    // add 1 first.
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
    // These accepted forms are written out by hand, so a change to what the plan reader takes for
    // firmware must be made here too.
    return QStringLiteral("ожидается \"any\", {\"any\": true}, {\"minimum\": \"…\"} или "
                          "{\"allowed\": [\"…\"]}, с \"unreadable\" и \"early\" или без них");
}

QString Check::expectedJudgement(const QStringList &names)
{
    // The caller supplies the accepted names, so the message can't drift from them: "a" and "b"
    // give "ожидается одно из: a, b".
    return QStringLiteral("ожидается одно из: %1").arg(names.join(QStringLiteral(", ")));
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
    // Each arg call replaces the lowest-numbered marker left, so found must come before supported.
    // Chaining works here because a number can't bring in a new marker: 2 and 1 read as format 2
    // refused, format 1 supported.
    return QStringLiteral("формат %1 не поддерживается: эта версия программы читает формат %2")
        .arg(found)
        .arg(supported);
}

QString Check::badText(int longest)
{
    // One message covers three causes: empty, too long, or holding control characters. It
    // therefore quotes the length limit even when length was not the problem.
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
        .arg(temperature(minimum), temperature(maximum));
}

QString Check::bandTooWide(double band, double minimum, double maximum)
{
    // The band comes first, then the window: 12, 10 and 20 read as a 12 °C band at each limit
    // against a window of 10…20 °C.
    return QStringLiteral("полоса замечаний %1 °C у каждой границы шире окна %2…%3 °C")
        .arg(temperature(band), temperature(minimum), temperature(maximum));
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
    // The lower bound of 1 is fixed in the text, while the upper one is the caller's; a change to
    // the minimum must be made here by hand.
    return QStringLiteral("ожидается число дней от 1 до %1").arg(longest);
}

QString Check::dueBeyondCalendar(const QDate &lastDay)
{
    // The wording counts the interval from today, so the same number of days may fit before
    // lastDay now and reach past it later.
    return QStringLiteral("проверка, пройденная сегодня, была бы действительна дольше %1 — "
                          "такой даты в реестре быть не может")
        .arg(TimeFormat::shownDate(lastDay));
}

QString Check::limitsOverflow()
{
    // Limits that are finite on their own can still overflow together: 1e308 minus -1e308 is
    // 2e308, beyond the largest double of about 1.8e308, and becomes infinite. No value is quoted,
    // since such a sum or difference can't be shown as a number.
    return QStringLiteral("границы и полоса так велики, что их разность или сумма не "
                          "выражается числом");
}

QString Check::duplicateKey()
{
    return QStringLiteral("поле задано дважды: непонятно, какое из значений имелось в виду");
}

QString Check::planIsFolder()
{
    return QStringLiteral("это папка, а не файл");
}

QString Check::planNotAFile()
{
    return QStringLiteral("это не обычный файл (канал, устройство или сокет)");
}

QString Check::emptyList()
{
    return QStringLiteral("список пуст");
}

QString Check::nothingChecked()
{
    // The three words are the plan's own field names, left untranslated so that they can be typed
    // into the JSON as shown.
    return QStringLiteral("план ничего не проверяет: нужно хотя бы одно из firmware, "
                          "temperature, modes");
}

} // namespace Texts
