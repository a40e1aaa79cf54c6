#include "wireframe.h"

quint16 WireFrame::crc16(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

QByteArray WireFrame::withCrc(QByteArray bytes)
{
    const quint16 crc = crc16(bytes);
    bytes.append(char(crc & 0xFF));
    bytes.append(char(crc >> 8));
    return bytes;
}

QByteArray WireFrame::request(quint8 address, quint8 command, const QByteArray &data)
{
    QByteArray frame;
    frame.append(char(StartByte));
    frame.append(char(address));
    frame.append(char(data.size() + 1));
    frame.append(char(command));
    frame.append(data);
    return withCrc(frame);
}

QByteArray WireFrame::reply(quint8 address, quint8 command, quint8 status,
                            const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(StartByte));
    frame.append(char(address));
    frame.append(char(payload.size() + 2));
    frame.append(char(command));
    frame.append(char(status));
    frame.append(payload);
    return withCrc(frame);
}
