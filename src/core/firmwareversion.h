#ifndef FIRMWAREVERSION_H
#define FIRMWAREVERSION_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A firmware version as numbers separated by dots, compared number by number: "1.04" is 1.4, so
// "1.04" equals "1.4" and comes before "1.10"; a missing number counts as 0 ("1" equals "1.0").
class FirmwareVersion
{
public:
    // None for anything but digits and single dots between them, such as "V1.04" or "1..2".
    static std::optional<QList<int>> numbers(const QString &text);
    // Below zero, zero or above zero, as a is lower than, equal to or higher than b.
    static int compare(const QList<int> &a, const QList<int> &b);
    // Whether what the luminaire sent is a version at all. Trailing zero bytes are padding, as
    // when it is shown; nothing but them, blank text, text without a digit, or digits and dots
    // that are no whole version ("1.", cut short) say nothing about the firmware. Bytes that are
    // not text are numbers, each one a part of the version.
    static bool readable(const QByteArray &payload);
};

#endif // FIRMWAREVERSION_H
