#ifndef SERIALNUMBER_H
#define SERIALNUMBER_H

#include <QByteArray>
#include <QString>

// A luminaire's serial number: its 8 bytes, as the window shows them (0123 4567 89AB CDEF), as a
// person or a script gives them, and as the register and talvera-cli's JSON keep them
// (0123456789ABCDEF).
class SerialNumber
{
public:
    static constexpr int Size = 8;

    static QString shown(const QByteArray &serialNumber);
    // 16 hex digits in any case; spaces between them are ignored, anything else refuses the text.
    static bool fromText(const QString &text, QByteArray &serialNumber);
    // Empty for none, so that the register keeps no serial number rather than an empty one.
    static QString stored(const QByteArray &serialNumber);
    static QByteArray fromStored(const QString &stored);
};

#endif // SERIALNUMBER_H
