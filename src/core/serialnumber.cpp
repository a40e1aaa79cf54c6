/*
 * Turns serial numbers into text and back. fromText checks what a person typed, while fromStored
 * expects text that stored() wrote.
 */
#include "serialnumber.h"

#include <QStringList>

#include <algorithm>

QString SerialNumber::shown(const QByteArray &serialNumber)
{
    const QString hex = QString::fromLatin1(serialNumber.toHex().toUpper());
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups.append(hex.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

bool SerialNumber::fromText(const QString &text, QByteArray &serialNumber)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    const bool hex = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
        // Only ASCII digits and letters pass, so toLatin1 below loses nothing.
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
    // The length is tested after the spaces are gone. An empty text passes the digit test but
    // fails here, and a refusal leaves serialNumber untouched.
    if (digits.size() != 2 * Size || !hex)
        return false;
    serialNumber = QByteArray::fromHex(digits.toLatin1());
    return true;
}

QString SerialNumber::stored(const QByteArray &serialNumber)
{
    if (serialNumber.isEmpty())
        return {};
    return QString::fromLatin1(serialNumber.toHex().toUpper());
}

QByteArray SerialNumber::fromStored(const QString &stored)
{
    return QByteArray::fromHex(stored.toLatin1());
}
