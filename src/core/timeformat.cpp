#include "timeformat.h"

QString TimeFormat::logTime(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

QString TimeFormat::shown(const QDateTime &time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                          : QString();
}

QString TimeFormat::shownWithSeconds(const QDateTime &time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                          : QString();
}

QString TimeFormat::shownDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeFormat::fileDate(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QString TimeFormat::fileMinute(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"));
}

QString TimeFormat::fileSecond(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString TimeFormat::withOffset(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString TimeFormat::stored(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime TimeFormat::fromStored(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    return QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
}

QString TimeFormat::storedDate(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QDate TimeFormat::dateFromStored(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    return QDate::fromString(stored.toString(), Qt::ISODate);
}
