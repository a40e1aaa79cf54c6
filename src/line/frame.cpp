#include "frame.h"

// CRC-16/MODBUS: polynomial 0x8005 taken bit-reversed (0xA001) so that each byte is shifted in
// from its low end, initial value 0xFFFF, no final XOR.
quint16 Frame::crc16(const uchar *data, int len)
{
    constexpr quint16 ReflectedPolynomial = 0xA001;
    constexpr quint16 InitialValue = 0xFFFF;
    quint16 crc = InitialValue;
    for (int i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ ReflectedPolynomial : crc >> 1;
    }
    return crc;
}

QByteArray Frame::requestBytes() const
{
    QByteArray frame;
    frame.reserve(HeaderSize + 1 + m_data.size() + ChecksumSize);
    frame.append(char(StartByte));
    frame.append(char(m_address));
    // The length counts the command and the data; only its low byte goes on the line.
    frame.append(char((m_data.size() + 1) & 0xFF));
    frame.append(char(m_command));
    frame.append(m_data);
    const quint16 crc =
        crc16(reinterpret_cast<const uchar *>(frame.constData()), int(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

Frame::Verdict Frame::takeResponse(QByteArray &buffer, uchar command, Frame &response,
                                   QByteArrayView &echo)
{
    const qsizetype start = buffer.indexOf(char(StartByte));
    if (start < 0) {
        buffer.clear();
        return Verdict::NeedMore;
    }
    if (start > 0)
        buffer.remove(0, start);
    // While only part of the copy has arrived, its length byte already has the frame wait for
    // the rest; anything that departs from the request is judged as an answer.
    if (!echo.isEmpty() && QByteArrayView(buffer).startsWith(echo)) {
        buffer.remove(0, echo.size());
        echo = {};
        return takeResponse(buffer, command, response, echo);
    }
    if (buffer.size() < HeaderSize)
        return Verdict::NeedMore;

    const auto *bytes = reinterpret_cast<const uchar *>(buffer.constData());
    const int length = bytes[2];
    const int expected = HeaderSize + length + ChecksumSize;
    if (expected > MaxSize)
        return Verdict::Malformed;
    if (buffer.size() < expected)
        return Verdict::NeedMore;

    // A frame too short to hold a status is judged without its checksum: a short corrupted
    // frame is malformed, never a checksum error.
    if (length < MinResponseLength)
        return Verdict::Malformed;
    const quint16 crc = crc16(bytes, expected - ChecksumSize);
    if (bytes[expected - 2] != (crc & 0xFF) || bytes[expected - 1] != (crc >> 8))
        return Verdict::ChecksumError;
    if (bytes[3] != command)
        return Verdict::Malformed;
    response =
        Frame(bytes[1], bytes[3], buffer.mid(HeaderSize + MinResponseLength, length - 2), bytes[4]);
    return response.status() == SuccessStatus ? Verdict::Ok : Verdict::DeviceError;
}
