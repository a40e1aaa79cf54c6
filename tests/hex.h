#ifndef HEX_H
#define HEX_H

#include <QByteArray>

// Bytes written as the wire shows them: "3A 00 01 33" or "3A000133".
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

#endif // HEX_H
