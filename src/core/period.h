#ifndef PERIOD_H
#define PERIOD_H

#include <QDate>
#include <QDateTime>

// Days of the technician's calendar, both ends included, in local time: what the register window
// and an export are narrowed to. An end not set leaves that side open; neither set is all time.
class Period
{
public:
    Period() = default;
    Period(const QDate &from, const QDate &to);

    static Period today(const QDate &now = QDate::currentDate());
    // From Monday, as the week runs in Russia.
    static Period thisWeek(const QDate &now = QDate::currentDate());
    static Period thisMonth(const QDate &now = QDate::currentDate());

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    bool isAll() const { return !m_from.isValid() && !m_to.isValid(); }
    // Ends the wrong way round hold no day.
    bool isEmpty() const;

    // The first moment of the period, and the first one after it; invalid where it is open.
    QDateTime start() const;
    QDateTime end() const;
    bool contains(const QDateTime &moment) const;

    bool operator==(const Period &other) const
    {
        return m_from == other.m_from && m_to == other.m_to;
    }
    bool operator!=(const Period &other) const { return !(*this == other); }

private:
    QDate m_from;
    QDate m_to;
};

#endif // PERIOD_H
