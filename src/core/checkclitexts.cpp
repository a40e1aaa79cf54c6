/*
 * Supplies the Russian wording for the check command at the command line: option help, refusals of
 * bad arguments, terminal questions and the list of due checks. Each function builds a new string
 * from its arguments and keeps no state, so they can be called in any order. None of them tests
 * the values it names; a range or default quoted in a message has to match the code that parses
 * the option. The due list is the one place where two functions must agree, since the header and
 * the rows share one column layout.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

QString Check::planOption()
{
    return QStringLiteral("Для check: план проверки, файл JSON (без него — встроенный план).");
}

QString Check::confirmOption()
{
    return QStringLiteral("Для check: отвечать на все вопросы плана yes (да), no (нет) или skip "
                          "(пропустить), не спрашивая в терминале.");
}

QString Check::certificateOption()
{
    return QStringLiteral("Для check: сохранить протокол проверки (PDF) каждого проверенного "
                          "светильника в папку DIR, с серийным номером и датой в имени; "
                          "существующий файл не заменяется.");
}

QString Check::technicianOption()
{
    return QStringLiteral("Для check: техник, указываемый в записи и протоколе (без него — имя "
                          "пользователя).");
}

QString Check::dueOption()
{
    // The 30 is plain text, not a shared constant: if the default period changes, this sentence
    // has to be edited with it.
    return QStringLiteral("Показать светильники, проверка которых просрочена или предстоит в "
                          "ближайшие DAYS дней (число после параметра, без него 30), и те, что "
                          "не прошли последнюю проверку; с --json — объектами. Порт не "
                          "открывается.");
}

QString Check::helpTail()
{
    // A raw literal keeps its line breaks and leading spaces, including the newline right after
    // the opening parenthesis, so indenting these lines to match the code would indent the printed
    // help. The closing words "как выше" rely on the other exit codes having been explained before
    // this text.
    return QStringLiteral(R"(
Проверка — один запуск на одном светильнике: читает серийный номер, если он не указан в
--serial, один раз даёт светильнику адрес 1, выполняет все шаги плана (версия прошивки,
температура, режимы света с вопросами), устанавливает конечный режим, один раз возвращает
светильник на адрес 0 и выносит итог: «годен», «годен, есть замечания», «не годен» или
«не проверен» (проверка не завершена). Вопросы задаются в терминале; без терминала укажите
--confirm.
  talvera-cli --port ttyUSB0 --confirm yes --certificate protocols check
  talvera-cli --port ttyUSB0 --plan /usr/share/talvera/plans/monthly.json --json check
  talvera-cli --due 30
Коды выхода проверки: 0 — годен (с замечаниями или без), 6 — не годен, 1 — не проверен,
8 — протокол не сохранён; 5, 4, 130 и 2, 3 — как выше.
)");
}

QString Check::checkOptionsAlone()
{
    return QStringLiteral("--plan, --confirm, --certificate и --technician указываются вместе с "
                          "командой check");
}

QString Check::finalModeOption()
{
    return QStringLiteral("С командой check: режим (off, standby, alarm), в котором оставить "
                          "светильник, когда план говорит «as-found», а режим светильника до "
                          "проверки неизвестен. Без него светильник остаётся в последнем "
                          "подтверждённом режиме, и проверка не завершена.");
}

QString Check::badFinalMode(const QString &given)
{
    return QStringLiteral("--final-mode «%1»: укажите off, standby или alarm").arg(given);
}

QString Check::badConfirm(const QString &given)
{
    return QStringLiteral("--confirm «%1»: укажите yes, no или skip").arg(given);
}

QString Check::confirmNeeded()
{
    return QStringLiteral("план задаёт технику вопросы, а стандартный ввод — не терминал: укажите "
                          "--confirm yes, --confirm no или --confirm skip");
}

QString Check::dueAlone()
{
    return QStringLiteral("--due не принимает порта, команд, --place, --note и "
                          "--export-register, а дней — не больше одного числа");
}

QString Check::badDueDays(const QString &given)
{
    // The bounds 0 and 3660 are only quoted here; a caller decides that the text in given is out
    // of range or not a number.
    return QStringLiteral("--due «%1»: укажите число дней от 0 до 3660").arg(given);
}

QString Check::noCertificateFolder()
{
    return QStringLiteral("--certificate: укажите папку для протоколов проверки");
}

QString Check::dueHeader()
{
    // Four tab-separated columns in the order dueLine fills them; adding or moving one means
    // changing both.
    return QStringLiteral("Место\tСерийный номер\tИтог проверки\tСрок проверки");
}

QString Check::prompt(const QString &question)
{
    // The letters y, n and s are repeated in promptAgain, so both texts must name the same keys.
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
    // Both values go into one arg call, which fills the markers in a single pass: a "%2" inside
    // the path is left alone instead of being replaced by the reason.
    return QStringLiteral("протокол проверки не сохранён в %1: %2").arg(path, why);
}

QString Check::dueLine(const QString &place, const QString &serialNumber, const QString &verdict,
                       const QDate &due, bool overdue)
{
    // An invalid date means no due date and becomes a dash. The overdue mark depends on the flag
    // alone; the date is not compared with today here.
    QString when = due.isValid() ? TimeFormat::shownDate(due) : QStringLiteral("—");
    if (overdue)
        when += QStringLiteral(" (просрочена)");
    const QString none = QStringLiteral("—");
    // Place and verdict fall back to a dash so that their columns don't look empty, while the
    // serial number goes in as given. An empty place, serial number 1042, an empty verdict and an
    // invalid date that is not overdue give "—", "1042", "—", "—" between tabs.
    return QStringLiteral("%1\t%2\t%3\t%4")
        .arg(place.isEmpty() ? none : place, serialNumber, verdict.isEmpty() ? none : verdict,
             when);
}

} // namespace Texts
