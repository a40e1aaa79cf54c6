/*
 * Holds the wording for the windows, the printed certificate and the due-date marks of the
 * register. Most functions return a fixed label; the rest fit dates, day counts, serial numbers or
 * paths into a sentence or a file name. A next due date, a failed check and an unfinished one have
 * separate texts, and the caller picks the one that fits the verdict. No state is kept, but
 * several texts quote one another's labels or build on the same base name and must be changed
 * together.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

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
    // The date is formatted without a validity test, so a valid one is expected; noNextDue and
    // notCompleted are the texts for having none.
    return QStringLiteral("Следующая проверка — до %1").arg(TimeFormat::shownDate(date));
}

QString Check::noNextDue()
{
    // Says the luminaire is unfit and needs repair or replacement, so it suits NotFit alone. An
    // unfinished check has judged nothing and takes notCompleted instead.
    return QStringLiteral("Следующая проверка не назначена: светильник не годен — его нужно "
                          "отремонтировать или заменить и проверить снова");
}

QString Check::notCompleted(const QStringList &steps)
{
    // An empty list is worded as "ни одного шага", since joining no names would leave nothing
    // after the dash.
    return QStringLiteral("Проверка не завершена: не выполнено — %1. Светильник не признан ни "
                          "годным, ни негодным: он не ответил на эти шаги или проверку прервали. "
                          "Следующая проверка не назначена — проверку нужно повторить")
        .arg(steps.isEmpty() ? QStringLiteral("ни одного шага") : steps.join(QStringLiteral(", ")));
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
    // The count is printed as given, so it must be the positive number of days past the due date,
    // not a signed difference.
    return QStringLiteral("Просрочена на %1 дн.").arg(days);
}

QString Check::dueIn(int days)
{
    // Day 0 is still in time and reads "Срок — сегодня" instead of "0 дн.". Negative counts are
    // not turned round here; they belong to overdue, with the sign removed.
    return days == 0 ? QStringLiteral("Срок — сегодня")
                     : QStringLiteral("До срока %1 дн.").arg(days);
}

QString Check::rowMark(std::optional<Verdict> notPassed, int daysPast)
{
    // Starts in lower case because it may follow another clause. It is built before daysPast is
    // looked at, and is dropped at the end when the date has not passed.
    const QString past = QStringLiteral("срок проверки истёк %1 дн. назад").arg(daysPast);
    // With no failed verdict, the lapsed date is the whole message, so its first letter is raised:
    // 5 gives "Срок проверки истёк 5 дн. назад". daysPast is not tested on this path, so such a
    // call makes sense only with a count above 0.
    if (!notPassed)
        return past.at(0).toUpper() + past.mid(1);
    // A check that did not run to its end found nothing wrong with the luminaire.
    const QString last =
        *notPassed == Verdict::NotChecked
            ? QStringLiteral("Последняя проверка не завершена")
            : QStringLiteral("Последняя проверка не пройдена: %1").arg(verdict(*notPassed));
    // NotFit with 5 days joins both clauses: "Последняя проверка не пройдена: не годен; срок
    // проверки истёк 5 дн. назад". With 0 days only the first clause is returned.
    return daysPast > 0 ? last + QStringLiteral("; ") + past : last;
}

QString Check::dueFilter()
{
    return QStringLiteral("Срок проверки в ближайшие");
}

QString Check::dueFilterDays()
{
    // The leading space belongs to the text: it parts the unit from a number set directly before
    // it, as in "30 дн.".
    return QStringLiteral(" дн.");
}

QString Check::dueFilterOverdue()
{
    return QStringLiteral("включая просроченные");
}

QString Check::dueFilterTip()
{
    return QStringLiteral("Светильники, которые пора проверить в ближайшие дни, и просроченные");
}

QString Check::menu()
{
    return QStringLiteral("&Проверка");
}

QString Check::checkAction()
{
    return QStringLiteral("&Проверить светильник");
}

QString Check::planAction()
{
    // In Qt menu texts the ampersand marks the access key. It stands before the second letter here
    // because checkAction already uses П.
    return QStringLiteral("П&лан проверки…");
}

QString Check::technicianAction()
{
    return QStringLiteral("&Имя техника…");
}

QString Check::saveCertificateAction()
{
    return QStringLiteral("&Сохранить протокол…");
}

QString Check::questionTitle()
{
    return QStringLiteral("Проверка светильника");
}

QString Check::yes()
{
    // The letter in brackets is only part of the label and binds no key. Y, N and S match the
    // letters the terminal prompt offers, so a change of key has to reach both.
    return QStringLiteral("Да (Y)");
}

QString Check::no()
{
    return QStringLiteral("Нет (N)");
}

QString Check::skip()
{
    return QStringLiteral("Пропустить (S)");
}

QString Check::abort()
{
    return QStringLiteral("Прервать проверку");
}

QString Check::finalModeTitle()
{
    return QStringLiteral("Режим после проверки");
}

QString Check::finalModeQuestion()
{
    return QStringLiteral("Ответ светильника не сообщил, в каком режиме он был до проверки. "
                          "В каком режиме его оставить?");
}

QString Check::leaveAsIs()
{
    return QStringLiteral("Оставить как есть");
}

QString Check::serialNumberChanged(const QString &typed, const QString &read)
{
    // The arguments are swapped on purpose: the sentence names the luminaire on the line first.
    // Typed 100 and read 200 give "На линии светильник 200, а не 100 из поля".
    return QStringLiteral("На линии светильник %1, а не %2 из поля: проверяется светильник на "
                          "линии, поле исправлено")
        .arg(read, typed);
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
    return QStringLiteral("Имя в протоколах проверки:");
}

QString Check::technicianRefused(const QString &why)
{
    // Repeats the field's label under the reason for refusal, so that the text still says what to
    // enter.
    return QStringLiteral("%1\n%2").arg(why, technicianLabel());
}

QString Check::technicianNeeded()
{
    // The menu path is typed out by hand and must follow the labels in menu and technicianAction,
    // without their ampersands.
    return QStringLiteral("Проверка не начата: нужно имя техника для протокола "
                          "(«Проверка → Имя техника…»)");
}

QString Check::saveCertificateTitle()
{
    return QStringLiteral("Сохранить протокол проверки");
}

QString Check::certificateFileName(const QString &serialNumber, const QDate &date)
{
    // Returns a base name with no extension or folder. The same serial number and date give the
    // same name, so a second check on one day needs something added to tell the files apart.
    return QStringLiteral("протокол-%1-%2").arg(serialNumber, TimeFormat::fileDate(date));
}

QString Check::namesTaken(const QString &base)
{
    // The ellipsis is literal and stands for whatever was tried between the base name and ".pdf";
    // base must therefore come without its extension.
    return QStringLiteral("все имена %1-….pdf заняты").arg(base);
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
    // Depends on the date alone, so all sets saved on one day share this base name. Its plural
    // beginning keeps it apart from the single certificates.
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

} // namespace Texts
