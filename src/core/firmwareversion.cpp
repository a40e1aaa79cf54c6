/*
 * Reads dotted version numbers, orders them, and judges whether a luminaire's reply holds a
 * version at all. The lists made by numbers() are what compare() takes, and readable() uses
 * numbers() to test text made only of digits and dots.
 */
#include "firmwareversion.h"

#include <QStringList>

#include <algorithm>

std::optional<QList<int>> FirmwareVersion::numbers(const QString &text)
{
    // Sixteen numbers at most, of nine digits at most, so that every one fits an int.
    constexpr qsizetype MostNumbers = 16;
    constexpr qsizetype MostDigits = 9;
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() > MostNumbers)
        return std::nullopt;
    QList<int> numbers;
    for (const QString &part : parts) {
        // Compared with '0' to '9' because QChar::isDigit also accepts the digits of other
        // scripts.
        const bool digits =
            std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // The empty test is needed: all_of holds for an empty part, which "1..2", "1." and empty
        // text all produce.
        if (part.isEmpty() || part.size() > MostDigits || !digits)
            return std::nullopt;
        numbers.append(part.toInt());
    }
    return numbers;
}

int FirmwareVersion::compare(const QList<int> &a, const QList<int> &b)
{
    const qsizetype count = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const int left = i < a.size() ? a.at(i) : 0;
        const int right = i < b.size() ? b.at(i) : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

bool FirmwareVersion::readable(const QByteArray &payload)
{
    QByteArray bytes = payload;
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (bytes.isEmpty())
        return false;
    const bool text = std::all_of(bytes.cbegin(), bytes.cend(),
                                  [](char c) { return quint8(c) >= 0x20 && quint8(c) <= 0x7E; });
    if (!text)
        return true;
    const QString shown = QString::fromLatin1(bytes).trimmed();
    if (!std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    const bool dotted = std::all_of(shown.cbegin(), shown.cend(),
                                    [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
    // "V1.04" passes on its digits alone, while "1." is refused because its last part is empty.
    return !dotted || numbers(shown).has_value();
}
