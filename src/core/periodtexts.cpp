/*
 * Words a period for the technician and supplies the labels for choosing one. shown() picks its
 * phrase by which ends are set; the rest are fixed strings.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

QString Periods::shown(const ::Period &period)
{
    // Both are made before the ends are checked, but the text of an unset end is never used: each
    // branch below takes only ends known to be valid.
    const QString from = TimeFormat::shownDate(period.from());
    const QString to = TimeFormat::shownDate(period.to());
    if (period.isAll())
        return QStringLiteral("за всё время");
    if (!period.to().isValid())
        return QStringLiteral("с %1").arg(from);
    if (!period.from().isValid())
        return QStringLiteral("по %1").arg(to);
    if (period.from() == period.to())
        return QStringLiteral("за %1").arg(from);
    return QStringLiteral("с %1 по %2").arg(from, to);
}

QString Periods::label()
{
    // The ampersand marks the letter after it as the label's keyboard mnemonic in Qt.
    return QStringLiteral("&Период:");
}

QString Periods::fromLabel()
{
    return QStringLiteral("с");
}

QString Periods::toLabel()
{
    return QStringLiteral("по");
}

QString Periods::allTime()
{
    return QStringLiteral("Всё время");
}

QString Periods::today()
{
    return QStringLiteral("Сегодня");
}

QString Periods::thisWeek()
{
    return QStringLiteral("Эта неделя");
}

QString Periods::thisMonth()
{
    return QStringLiteral("Этот месяц");
}

QString Periods::ownDates()
{
    return QStringLiteral("Свои даты");
}

} // namespace Texts
