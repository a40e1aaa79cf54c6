#ifndef FRAME_H
#define FRAME_H

#include <QByteArray>
#include <QByteArrayView>

// One frame of the luminaire's protocol (docs/protocol.md): a start byte, an address, a length,
// a command, then a request's data or a response's status and payload, then the checksum.
// Building a request and judging a response take no port and no time, so they can be tested and
// fuzzed byte by byte.
class Frame
{
public:
    // How the bytes collected for a response stand, judged in this order: each verdict is a
    // different outcome of the exchange.
    enum class Verdict { NeedMore, Malformed, ChecksumError, DeviceError, Ok };

    static constexpr uchar StartByte = 0x3A;
    static constexpr int MaxSize = 64;
    // The start byte, address and length ahead of the bytes the length counts.
    static constexpr int HeaderSize = 3;
    static constexpr int ChecksumSize = 2;
    // A response's length counts its command and its status.
    static constexpr int MinResponseLength = 2;
    static constexpr uchar SuccessStatus = 0;

    Frame() = default;
    Frame(uchar address, uchar command, const QByteArray &data, uchar status = SuccessStatus)
        : m_address(address)
        , m_command(command)
        , m_status(status)
        , m_data(data)
    {}

    uchar address() const { return m_address; }
    uchar command() const { return m_command; }
    // A response's status; requests carry none.
    uchar status() const { return m_status; }
    // A request's data, or a response's payload.
    QByteArray data() const { return m_data; }

    // This frame as the tool sends it.
    QByteArray requestBytes() const;

    // Judges the bytes of one response window, collected so far, as the answer to a request with
    // `command`. Noise ahead of the first start byte is dropped from `buffer`; once a start byte
    // leads, the answer is judged from it alone, never from a later one. On Ok and DeviceError,
    // `response` holds the answer (its address as received: nothing depends on it).
    //
    // `echo` is the request as a half-duplex adapter may hand it back: a complete copy of it
    // first in the window is dropped once, and `echo` emptied. The copy must never be judged:
    // the light-mode request reads as a valid answer to itself (a success with no payload, or an
    // error status named by the mode), and so does the address request (with the serial
    // number's first byte as its status). An answer byte for byte its request is dropped too.
    static Verdict takeResponse(QByteArray &buffer, uchar command, Frame &response,
                                QByteArrayView &echo);

    // CRC-16/MODBUS of `len` bytes; 0xFFFF, its start value, for none.
    static quint16 crc16(const uchar *data, int len);

private:
    uchar m_address = 0;
    uchar m_command = 0;
    uchar m_status = SuccessStatus;
    QByteArray m_data;
};

#endif // FRAME_H
