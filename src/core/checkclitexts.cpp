#include "texts.h"
#include "timeformat.h"

namespace Texts {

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
2, 3 as above.
)");
}

QString Check::checkOptionsAlone()
{
    return QStringLiteral("--plan, --confirm, --certificate and --technician go with the check "
                          "command");
}

QString Check::finalModeOption()
{
    return QStringLiteral("With check: the mode (off, standby, alarm) to leave the luminaire in "
                          "when the plan says \"as-found\" and the luminaire's answers did not "
                          "tell that mode. Without it the luminaire stays in the mode it last "
                          "confirmed and the check is not complete.");
}

QString Check::badFinalMode(const QString &given)
{
    return QStringLiteral("--final-mode \"%1\": give off, standby or alarm").arg(given);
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
