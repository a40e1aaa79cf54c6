#ifndef WIREFRAME_H
#define WIREFRAME_H

#include <QByteArray>
#include <QByteArrayView>

class WireFrame
{
public:
    static constexpr quint8 StartByte = 0x3A;
    static constexpr int MaxRequestLength = 60;
    static constexpr int MaxReplyLength = 59;
    static constexpr int MaxReplyPayload = MaxReplyLength - 2;

    static quint16 crc16(QByteArrayView bytes);
    static QByteArray withCrc(QByteArray bytes);
    static QByteArray request(quint8 address, quint8 command, const QByteArray &data = {});
    static QByteArray reply(quint8 address, quint8 command, quint8 status,
                            const QByteArray &payload = {});
};

#endif // WIREFRAME_H
