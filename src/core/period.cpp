/*
 * Works out calendar periods and tests moments against them. start() and end() turn whole days
 * into a half-open span, which contains() relies on.
 */
#include "period.h"

Period::Period(const QDate &from, const QDate &to)
    : m_from(from)
    , m_to(to)
{}

Period Period::today(const QDate &now)
{
    return Period(now, now);
}

Period Period::thisWeek(const QDate &now)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. Wednesday 29.05.2024 gives 3, so -2 and +4
    // days: 27.05 to 02.06.
    return Period(now.addDays(1 - now.dayOfWeek()), now.addDays(7 - now.dayOfWeek()));
}

Period Period::thisMonth(const QDate &now)
{
    return Period(QDate(now.year(), now.month(), 1),
                  QDate(now.year(), now.month(), now.daysInMonth()));
}

bool Period::isEmpty() const
{
    return m_from.isValid() && m_to.isValid() && m_from > m_to;
}

QDateTime Period::start() const
{
    return m_from.isValid() ? m_from.startOfDay() : QDateTime();
}

QDateTime Period::end() const
{
    // The next day's first moment, so that the last day is whole whatever its length.
    return m_to.isValid() ? m_to.addDays(1).startOfDay() : QDateTime();
}

bool Period::contains(const QDateTime &moment) const
{
    return (!m_from.isValid() || moment >= start()) && (!m_to.isValid() || moment < end());
}
