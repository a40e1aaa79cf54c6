/*
 * Words the handover report in Russian, along with the dialog that asks for its details. Headings,
 * table columns, results and signature lines are separate small texts that the caller arranges;
 * dates and periods are first formatted by TimeFormat and Periods, so they look the same
 * throughout. The results are phrased for the customer: they say what has to be done next, such as
 * a repair or another check, rather than what happened on the line. No state is kept, and no
 * function depends on another having been called.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

QString Handover::title()
{
    return QStringLiteral("Передача светильников");
}

QString Handover::pageNumber(int page, int pages)
{
    return QStringLiteral("Страница %1 из %2").arg(page).arg(pages);
}

QString Handover::site(const QString &name)
{
    return QStringLiteral("Объект: %1").arg(name);
}

// The leading :: looks the type up from the global scope, past any Period declared inside Texts.
QString Handover::period(const ::Period &period)
{
    return QStringLiteral("Период: %1").arg(Periods::shown(period));
}

QString Handover::date(const QDate &date)
{
    return QStringLiteral("Дата: %1").arg(TimeFormat::shownDate(date));
}

// One arg call fills all three markers, so a percent sign in a host or user name cannot disturb
// the others.
QString Handover::madeBy(const QString &host, const QString &user, const QString &source)
{
    return QStringLiteral("Составлен на компьютере %1, пользователь %2; %3.")
        .arg(host, user, source);
}

QString Handover::number()
{
    return QStringLiteral("№");
}

QString Handover::place()
{
    return QStringLiteral("Место");
}

QString Handover::serialNumber()
{
    return QStringLiteral("Серийный номер");
}

QString Handover::firmware()
{
    return QStringLiteral("Прошивка");
}

QString Handover::mode()
{
    return QStringLiteral("Режим");
}

QString Handover::temperature()
{
    return QStringLiteral("Температура, °C");
}

QString Handover::lastResult()
{
    return QStringLiteral("Последний результат");
}

QString Handover::when()
{
    return QStringLiteral("Когда");
}

QString Handover::note()
{
    return QStringLiteral("Примечание");
}

// Each arg call fills the lowest marker still left, so the order of the calls is what ties a
// number to its label: swapping two lines would swap two counts in the report without any error.
QString Handover::totals(const Standings &count)
{
    return QStringLiteral("Светильников: %1. Годны: %2. Годны с замечаниями: %3. Не годны: %4. "
                          "Проверка не завершена: %5. Срок проверки истёк: %6. Не проверялись: %7.")
        .arg(count.luminaires)
        .arg(count.fit)
        .arg(count.remarks)
        .arg(count.notFit)
        .arg(count.notChecked)
        .arg(count.overdue)
        .arg(count.neverChecked);
}

QString Handover::overdue(const QDate &due)
{
    return QStringLiteral("срок проверки истёк %1 — нужна новая проверка")
        .arg(TimeFormat::shownDate(due));
}

QString Handover::notFit()
{
    return QStringLiteral("не годен — нужен ремонт или замена");
}

QString Handover::notChecked()
{
    return QStringLiteral("проверка не завершена — её нужно повторить");
}

QString Handover::neverChecked()
{
    return QStringLiteral("не проверялся");
}

// Gives the reasons found by the check, whereas notFit() names the remedy instead.
QString Handover::checkFound(const QString &reasons)
{
    return QStringLiteral("не годен: %1").arg(reasons);
}

QString Handover::handedOver()
{
    return QStringLiteral("Передал (техник)");
}

QString Handover::received()
{
    return QStringLiteral("Принял (заказчик)");
}

// The blanks are plain underscores, so their printed length depends on the font and the line must
// fit the page width as a whole.
QString Handover::signatureLine()
{
    return QStringLiteral("подпись ____________________   расшифровка ______________________   "
                          "дата ____________");
}

QString Handover::pdfNotStarted()
{
    return QStringLiteral("не удалось начать PDF");
}

QString Handover::fine()
{
    return QStringLiteral("в порядке");
}

QString Handover::remark(const QString &what)
{
    return QStringLiteral("в порядке, замечание: %1").arg(what);
}

QString Handover::noAnswer()
{
    return QStringLiteral("светильник не ответил — нужен осмотр");
}

// Asks for another check, as noise() and garbled() do, because the result says nothing against the
// luminaire; refused() asks for a repair.
QString Handover::adapterLost()
{
    return QStringLiteral("проверка прервана не по вине светильника — её нужно повторить");
}

QString Handover::noise()
{
    return QStringLiteral("ответ светильника искажён помехами — проверку нужно повторить");
}

QString Handover::garbled()
{
    return QStringLiteral("ответ светильника не распознан — проверку нужно повторить");
}

QString Handover::refused(const QString &status)
{
    return QStringLiteral("светильник сообщил о неисправности — нужен ремонт: %1").arg(status);
}

// Says nothing of bus addresses, which would mean little to a customer; Cli::mayBeAtWorkAddress()
// gives the technical wording.
QString Handover::addressNotReset()
{
    return QStringLiteral("работа светильника после проверки не подтверждена — нужна повторная "
                          "проверка");
}

QString Handover::versionNotReported()
{
    return QStringLiteral("прошивка не сообщает версию");
}

QString Handover::dialogTitle()
{
    return QStringLiteral("Отчёт о передаче");
}

// In Qt the ampersand marks the next letter as the keyboard shortcut; detailsOption() uses a
// different letter, so the two do not clash.
QString Handover::siteLabel()
{
    return QStringLiteral("&Объект:");
}

QString Handover::siteHint()
{
    return QStringLiteral("название объекта, например «Бизнес-центр „Север“, корпус 2»");
}

QString Handover::detailsOption()
{
    return QStringLiteral("&Указать компьютер, пользователя и реестр");
}

QString Handover::making()
{
    return QStringLiteral("Отчёт о передаче составляется…");
}

QString Handover::siteTooLong(int limit)
{
    // The noun is fixed in the genitive plural, which suits limits such as 100 or 102; one such as
    // 101 would need «знака».
    return QStringLiteral("Название объекта длиннее %1 знаков").arg(limit);
}

QString Handover::siteCharacter(const QString &character, int position)
{
    return QStringLiteral("В названии объекта недопустимый знак %1 (позиция %2): уберите его")
        .arg(character)
        .arg(position);
}

} // namespace Texts
