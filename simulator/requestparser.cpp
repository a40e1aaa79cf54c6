#include "requestparser.h"

#include "wireframe.h"

QList<RequestFrame> RequestParser::feed(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    QList<RequestFrame> frames;
    for (;;) {
        const qsizetype start = m_buffer.indexOf(char(WireFrame::StartByte));
        if (start < 0) {
            m_discarded += m_buffer.size();
            m_buffer.clear();
            break;
        }
        m_discarded += start;
        m_buffer.remove(0, start);
        if (m_buffer.size() < 3)
            break;

        const int length = quint8(m_buffer.at(2));
        if (length < 1 || length > WireFrame::MaxRequestLength) {
            ++m_discarded;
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
        const quint16 crc = quint8(frame.raw.at(total - 2)) | quint8(frame.raw.at(total - 1)) << 8;
        frame.crcOk = WireFrame::crc16(QByteArrayView(frame.raw).first(total - 2)) == crc;
        frames.append(frame);

        // A corrupted length byte may have swallowed the start of the next frame, so only the
        // start byte of a bad frame is consumed.
        const qsizetype consumed = frame.crcOk ? total : 1;
        if (!frame.crcOk)
            ++m_discarded;
        m_buffer.remove(0, consumed);
    }
    return frames;
}

void RequestParser::reset()
{
    m_buffer.clear();
    m_discarded = 0;
}
