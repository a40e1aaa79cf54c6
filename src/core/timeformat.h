#ifndef TIMEFORMAT_H
#define TIMEFORMAT_H

#include <QDate>
#include <QDateTime>
#include <QList>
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
    // A date a person gives: ISO 8601 (2024-05-31) or as shown (31.05.2024). Invalid when it is
    // neither, or names no day.
    static QDate dateFromText(const QString &text);
    // How a date field shows and takes a date, as shownDate() writes it.
    static QString dateEditFormat();
    // Part of a file name: sorts by time and holds no character a file system refuses.
    static QString fileDate(const QDate &date);
    static QString fileMinute(const QDateTime &time);
    static QString fileSecond(const QDateTime &time);
    // Local time with its offset from UTC, so that logs of machines in other time zones line up.
    static QString withOffset(const QDateTime &time);

    // Where the local time's offset from UTC was last found to hold, so that an export's
    // thousands of moments are shown without asking the time zone for each.
    struct LocalOffset
    {
        // Milliseconds since the epoch, UTC: from, inclusive, to, exclusive.
        struct Span
        {
            qint64 fromMs;
            qint64 toMs;
            int seconds;
        };
        // The few spans between the time zone's transitions that a register's dates fall in.
        QList<Span> spans;
    };
    // shownWithSeconds(), the same text, for many moments in turn.
    static QString shownWithSeconds(const QDateTime &time, LocalOffset &offset);

    // How the register keeps a moment: UTC to the millisecond, in a text that sorts as the time.
    static QString stored(const QDateTime &time);
    // A moment kept as stored() writes it, or as a time the database itself holds.
    static QDateTime fromStored(const QVariant &stored);
    // A day, such as a check's next due date: a text that sorts as the day.
    static QString storedDate(const QDate &date);
    static QDate dateFromStored(const QVariant &stored);

private:
    // Local time, as milliseconds since the epoch shifted by the offset, in the form people read.
    static QString localText(qint64 localMs, bool withSeconds);
};

#endif // TIMEFORMAT_H
