/*
 * Turns moments and dates into text and back: local time for people, names for files, ISO text for
 * the register. For display, the local offset is added to a moment's UTC milliseconds and
 * localText() works out the calendar fields from the sum. For storage, stored() writes UTC text
 * and fromStored() reads it, by fromIsoUtc() when the text has exactly that form and by Qt's
 * parser otherwise, so the three must change together. Nothing is remembered between calls except
 * the spans in a LocalOffset, which the caller owns.
 */
#include "timeformat.h"

#include <QTimeZone>

#include <limits>
#include <optional>

namespace {

constexpr qint64 DayMs = 86'400'000;
constexpr qint64 EpochJulianDay = 2'440'588;

// Two digits, or four for a year of this era, written into the text at its end.
void appendNumber(QString &text, int value, int digits)
{
    // Such a year does not fit four digits, so it is written in full, with its sign and without
    // padding.
    if (value < 0 || (digits == 4 && value > 9999)) {
        text += QString::number(value);
        return;
    }
    // Digits go from the left: for 7 in two digits, 7 / 10 % 10 is 0 and 7 / 1 % 10 is 7, giving
    // "07".
    for (int unit = digits == 4 ? 1000 : 10; unit > 0; unit /= 10)
        text += QLatin1Char(char('0' + value / unit % 10));
}

// "2024-01-08T06:00:00.000Z", as Qt::ISODateWithMs writes a UTC time, read without the general
// parser: an export reads hundreds of thousands. Anything else is left to Qt.
std::optional<QDateTime> fromIsoUtc(QStringView text)
{
    // The length is tested first, because the indexes after it need all 24 characters.
    if (text.size() != 24 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
        text[13] != u':' || text[16] != u':' || text[19] != u'.' || text[23] != u'Z')
        return std::nullopt;
    int value[7] = {};
    const int starts[7] = {0, 5, 8, 11, 14, 17, 20};
    const int lengths[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int part = 0; part < 7; ++part) {
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value[part] = value[part] * 10 + (c - u'0');
        }
    }
    const QDate date(value[0], value[1], value[2]);
    // An hour of 24 or a day that does not exist, such as 30 February, also goes to Qt's parser.
    if (!date.isValid() || value[3] > 23 || value[4] > 59 || value[5] > 59)
        return std::nullopt;
    // For 2024-01-08T06:00:00.000Z the date is 19730 days after the epoch, and 6 * 60 minutes make
    // 21,600,000 ms, so the sum is 1,704,693,600,000.
    const qint64 ms = (date.toJulianDay() - EpochJulianDay) * DayMs +
                      (qint64(value[3] * 60 + value[4]) * 60 + value[5]) * 1000 + value[6];
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The local offset at a moment, as QDateTime::toLocalTime() finds it.
int localOffsetAt(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toLocalTime().offsetFromUtc();
}

} // namespace

QString TimeFormat::localText(qint64 localMs, bool withSeconds)
{
    // Rounds down before 1970 too, where plain division would round towards zero. For -1 this
    // gives day -1 and second 86399 of it: 31.12.1969 23:59:59.
    const qint64 days = localMs >= 0 ? localMs / DayMs : -((-localMs + DayMs - 1) / DayMs);
    const qint64 ofDay = (localMs - days * DayMs) / 1000;
    int year = 0;
    int month = 0;
    int day = 0;
    QDate::fromJulianDay(EpochJulianDay + days).getDate(&year, &month, &day);
    // dd.MM.yyyy HH:mm, and :ss
    QString text;
    text.reserve(19);
    appendNumber(text, day, 2);
    text += QLatin1Char('.');
    appendNumber(text, month, 2);
    text += QLatin1Char('.');
    appendNumber(text, year, 4);
    text += QLatin1Char(' ');
    appendNumber(text, int(ofDay / 3600), 2);
    text += QLatin1Char(':');
    appendNumber(text, int(ofDay / 60 % 60), 2);
    if (withSeconds) {
        text += QLatin1Char(':');
        appendNumber(text, int(ofDay % 60), 2);
    }
    return text;
}

QString TimeFormat::logTime(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

QString TimeFormat::shown(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const qint64 ms = time.toMSecsSinceEpoch();
    // The offset is in seconds: at UTC+3 it is 10800, so 06:00 UTC is shown as 09:00.
    return localText(ms + localOffsetAt(ms) * 1000LL, false);
}

QString TimeFormat::shownWithSeconds(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const qint64 ms = time.toMSecsSinceEpoch();
    return localText(ms + localOffsetAt(ms) * 1000LL, true);
}

// Looks for a known span first and asks the time zone only when none holds the moment. The call
// may change the cache and takes no lock, so threads must not share one.
QString TimeFormat::shownWithSeconds(const QDateTime &time, LocalOffset &offset)
{
    if (!time.isValid())
        return {};
    const qint64 ms = time.toMSecsSinceEpoch();
    for (const LocalOffset::Span &span : std::as_const(offset.spans)) {
        if (ms >= span.fromMs && ms < span.toMs)
            return localText(ms + span.seconds * 1000LL, true);
    }
    // The span between the time zone's transitions around the moment, trusted where
    // toLocalTime() agrees at its ends (or a year away from the moment, for a zone that has none
    // there); otherwise the moment stands alone.
    const int seconds = localOffsetAt(ms);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // The added millisecond lets a transition exactly at this moment count as the start of its
    // span, since the search finds only earlier ones.
    const QTimeZone::OffsetData before = zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData after = zone.nextTransition(at);
    qint64 from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch()
                                         : std::numeric_limits<qint64>::min();
    qint64 to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch()
                                      : std::numeric_limits<qint64>::max();
    constexpr qint64 YearMs = 366 * DayMs;
    // The end is exclusive, so the last moment tested is one millisecond before it. The year
    // limits only where the offset is tested; the stored span keeps its full length.
    if (from > ms || to <= ms || localOffsetAt(std::max(from, ms - YearMs)) != seconds ||
        localOffsetAt(std::min(to, ms + YearMs) - 1) != seconds) {
        from = ms;
        to = ms + 1;
    }
    // A few dozen spans cover decades; beyond them the oldest goes.
    constexpr qsizetype MostSpans = 64;
    if (offset.spans.size() >= MostSpans)
        offset.spans.removeFirst();
    offset.spans.append({from, to, seconds});
    return localText(ms + seconds * 1000LL, true);
}

QString TimeFormat::shownDate(const QDate &date)
{
    return date.toString(dateEditFormat());
}

QString TimeFormat::dateEditFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

QDate TimeFormat::dateFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The two forms cannot be confused: 31.05.2024 fails here and is read by the second pattern,
    // while 2024-02-30 fails both and comes back invalid.
    const QDate iso = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    return iso.isValid() ? iso : QDate::fromString(trimmed, dateEditFormat());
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
    // Qt writes no offset for a plain local time, so the time is first given a fixed one: the text
    // then ends in +03:00, or in Z where the offset is zero.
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
    // A value that is already a time is only converted to UTC, without a detour through text.
    if (stored.metaType() == QMetaType::fromType<QDateTime>())
        return stored.toDateTime().toUTC();
    const QString text = stored.toString();
    if (const std::optional<QDateTime> quick = fromIsoUtc(text))
        return *quick;
    return QDateTime::fromString(text, Qt::ISODateWithMs);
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
