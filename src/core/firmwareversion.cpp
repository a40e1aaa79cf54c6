#include "firmwareversion.h"

#include <QRegularExpression>

#include <algorithm>

std::optional<QList<int>> FirmwareVersion::numbers(const QString &text)
{
    // Nine digits at most a number, so that every one fits an int.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,15}$"));
    const QString trimmed = text.trimmed();
    if (!dotted.match(trimmed).hasMatch())
        return std::nullopt;
    QList<int> numbers;
    for (const QString &part : trimmed.split(QLatin1Char('.')))
        numbers.append(part.toInt());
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
