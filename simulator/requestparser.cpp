#include "requestparser.h"

#include "wireframe.h"

#include <QtEndian>

QList<RequestFrame> RequestParser::feed(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    QList<RequestFrame> frames;
    for (;;) {
        const qsizetype start = m_buffer.indexOf(char(WireFrame::StartByte));
        m_buffer.remove(0, start < 0 ? m_buffer.size() : start);
        if (m_buffer.size() < 3)
            break;

        const int length = quint8(m_buffer.at(2));
        if (length < 1 || length > WireFrame::MaxRequestLength) {
            m_buffer.remove(0, 1);
            continue;
        }
        const qsizetype total = 3 + length + 2;
        if (m_buffer.size() < total)
            break;

        RequestFrame frame;
        frame.raw = m_buffer.left(total);
        frame.address = quint8(frame.raw.at(1));
        frame.command = quint8(frame.raw.at(3));
        frame.data = frame.raw.mid(4, length - 1);
        frame.crcOk = WireFrame::crc16(QByteArrayView(frame.raw).first(total - 2)) ==
                      qFromLittleEndian<quint16>(frame.raw.constData() + total - 2);
        frames.append(frame);

        // A corrupted length byte may have swallowed the start of the next frame, so only the
        // start byte of a bad frame is consumed.
        m_buffer.remove(0, frame.crcOk ? total : 1);
    }
    return frames;
}
