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

QString Handover::period(const ::Period &period)
{
    return QStringLiteral("Период: %1").arg(Periods::shown(period));
}

QString Handover::date(const QDate &date)
{
    return QStringLiteral("Дата: %1").arg(TimeFormat::shownDate(date));
}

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

QString Handover::totals(int luminaires, int fine, int remarks, int faults, int unfinished)
{
    QString text = QStringLiteral("Проверено светильников: %1. Без замечаний: %2. С замечаниями: "
                                  "%3. С неисправностями: %4.")
                       .arg(luminaires)
                       .arg(fine)
                       .arg(remarks)
                       .arg(faults);
    if (unfinished > 0)
        text += QStringLiteral(" Проверка не завершена: %1.").arg(unfinished);
    return text;
}

QString Handover::handedOver()
{
    return QStringLiteral("Передал (техник)");
}

QString Handover::received()
{
    return QStringLiteral("Принял (заказчик)");
}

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
    return QStringLiteral("нет ответа");
}

QString Handover::adapterLost()
{
    return QStringLiteral("адаптер отключён, проверка не завершена");
}

QString Handover::noise()
{
    return QStringLiteral("помехи на линии");
}

QString Handover::garbled()
{
    return QStringLiteral("неверный ответ");
}

QString Handover::refused(const QString &status)
{
    return QStringLiteral("светильник сообщил об ошибке: %1").arg(status);
}

QString Handover::addressNotReset()
{
    return QStringLiteral("адрес не сброшен, светильник может остаться на адресе 1");
}

QString Handover::versionNotReported()
{
    return QStringLiteral("прошивка не сообщает версию");
}

QString Handover::dialogTitle()
{
    return QStringLiteral("Отчёт о передаче");
}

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
    return QStringLiteral("Название объекта длиннее %1 знаков").arg(limit);
}

QString Handover::siteCharacter(const QString &character, int position)
{
    return QStringLiteral("В названии объекта недопустимый знак %1 (позиция %2): уберите его")
        .arg(character)
        .arg(position);
}

} // namespace Texts
