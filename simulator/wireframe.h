#ifndef WIREFRAME_H
#define WIREFRAME_H

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The luminaire's frames as docs/protocol.md lays them out, built and checked here with the
// simulator's own code, never the tool's.
class WireFrame
{
public:
    static constexpr quint8 StartByte = 0x3A;
    static constexpr int MaxRequestLength = 60;
    // The length byte counts the command and status bytes too.
    static constexpr int MaxReplyPayload = 59 - 2;

    static quint16 crc16(QByteArrayView bytes);
    static QByteArray request(quint8 address, quint8 command, const QByteArray &data = {});
    static QByteArray reply(quint8 address, quint8 command, quint8 status,
                            const QByteArray &payload = {});
    // As the luminaire's traffic is shown: "3A 00 01".
    static QString hex(QByteArrayView bytes);
};

#endif // WIREFRAME_H
