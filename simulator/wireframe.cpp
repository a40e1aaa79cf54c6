/*
 * Builds request and reply frames with their checksum, and formats bytes as hex for display.
 */
#include "wireframe.h"

quint16 WireFrame::crc16(QByteArrayView bytes)
{
    // CRC-16 as Modbus uses it, taking the lowest bit of each byte first.
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

QByteArray WireFrame::request(quint8 address, quint8 command, const QByteArray &data)
{
    QByteArray frame;
    frame.append(char(StartByte));
    frame.append(char(address));
    // Counts the command as well as the data: three data bytes give 4.
    frame.append(char(data.size() + 1));
    frame.append(char(command));
    frame.append(data);
    // Covers everything so far, start byte included, and is sent low byte first.
    const quint16 crc = crc16(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

QByteArray WireFrame::reply(quint8 address, quint8 command, quint8 status,
                            const QByteArray &payload)
{
    // A reply is framed like a request whose data starts with the status.
    return request(address, command, char(status) + payload);
}

QString WireFrame::hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}
