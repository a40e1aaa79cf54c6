#ifndef TIMEFORMAT_H
#define TIMEFORMAT_H

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

// Every date and time the tool writes or reads back, in one place: how the log, the register, the
// exports, the report and talvera-cli's JSON show a moment, and how the register keeps it.
class TimeFormat
{
public:
    // A log title's time, to the second.
    static QString logTime(const QTime &time);
    // A moment as a person reads it, in local time; empty when there is none.
    static QString shown(const QDateTime &time);
    static QString shownWithSeconds(const QDateTime &time);
    static QString shownDate(const QDate &date);
    // Part of a file name: sorts by time and holds no character a file system refuses.
    static QString fileDate(const QDate &date);
    static QString fileMinute(const QDateTime &time);
    static QString fileSecond(const QDateTime &time);
    // Local time with its offset from UTC, so that logs of machines in other time zones line up.
    static QString withOffset(const QDateTime &time);

    // How the register keeps a moment: UTC to the millisecond, in a text that sorts as the time.
    static QString stored(const QDateTime &time);
    static QDateTime fromStored(const QVariant &stored);
    // A day, such as a check's next due date: a text that sorts as the day.
    static QString storedDate(const QDate &date);
    static QDate dateFromStored(const QVariant &stored);
};

#endif // TIMEFORMAT_H
