#include "serialnumber.h"

#include <QRegularExpression>
#include <QStringList>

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
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{%1}").arg(2 * Size)));
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (!pattern.match(digits).hasMatch())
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
