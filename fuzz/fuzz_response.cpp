/*
 * Feeds a response to Serial::acceptResponse in pieces and checks each answer against judge(), a
 * second, simpler decoder that sees everything received so far at once. While more is needed, the
 * two must agree on the bytes kept; once a frame is in, on code, status and payload. A broken
 * property aborts, which the fuzzer records as a crash.
 */
#include "serial.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Input: command byte, count of piece sizes (low 4 bits), the piece sizes (each one less than
// the piece), then the bytes of one response window. With no piece sizes they arrive at once.

namespace {

void require(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", property);
        std::abort();
    }
}

// CRC-16 as Modbus uses it, one table lookup per byte. Run over a frame that ends in its own
// checksum, low byte first, it gives 0, so judge() needs no separate comparison.
quint16 modbusCrc(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint16, 256> t{};
        for (unsigned i = 0; i < t.size(); ++i) {
            unsigned v = i;
            for (int bit = 0; bit < 8; ++bit)
                v = (v & 1u) ? (v >> 1) ^ 0xA001u : v >> 1;
            t[i] = quint16(v);
        }
        return t;
    }();
    unsigned crc = 0xFFFF;
    for (char c : bytes)
        crc = (crc >> 8) ^ table[(crc ^ quint8(c)) & 0xFFu];
    return quint16(crc);
}

// What the decoder should report. The defaults are the answer for an unfinished frame; kept is the
// data from the first start byte on, which must stay in the buffer while waiting.
struct Verdict
{
    bool complete = false;
    Serial::ResultCode code = Serial::NoResponse;
    quint8 status = 0;
    QByteArray payload;
    QByteArray kept;
};

// Judges everything received so far in one go; the split must not change the outcome.
Verdict judge(const QByteArray &received, uchar command)
{
    Verdict v;
    const qsizetype start = received.indexOf(char(0x3A));
    if (start < 0)
        return v;
    const QByteArray frame = received.mid(start);
    v.kept = frame;
    if (frame.size() < 3)
        return v;
    // The length byte L counts command, status and payload; start, address, L itself and two
    // checksum bytes make the other 5. L = 4 gives a 9-byte frame with 2 payload bytes.
    const int size = quint8(frame.at(2)) + 5;
    // Decided from three bytes, without waiting for the rest: L = 59 gives 64 and is allowed, L =
    // 60 gives 65 and is refused.
    if (size > 64) {
        v.complete = true;
        v.code = Serial::BadResponse;
        return v;
    }
    if (frame.size() < size)
        return v;

    v.complete = true;
    const QByteArray whole = frame.left(size);
    // The order matters: a frame with a bad checksum is a checksum error even if its command is
    // wrong too. Below 7 bytes there is no room for command, status and checksum, and the size
    // test comes first so that at(3) is not read.
    if (size >= 7 && modbusCrc(whole) != 0)
        v.code = Serial::ChecksumError;
    else if (size < 7 || quint8(whole.at(3)) != command)
        v.code = Serial::BadResponse;
    else if (whole.at(4) != 0) {
        v.code = Serial::DeviceError;
        v.status = quint8(whole.at(4));
    } else {
        v.code = Serial::Ok;
        v.payload = whole.mid(5, size - 7);
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uchar command = data[0];
    const size_t sizes = data[1] & 0x0Fu;
    if (size < 2 + sizes)
        return 0;
    const uint8_t *pieceSizes = data + 2;
    const QByteArray stream(reinterpret_cast<const char *>(data + 2 + sizes),
                            qsizetype(size - 2 - sizes));

    QByteArray buffer;
    Serial::Result result;
    qsizetype fed = 0;
    for (size_t piece = 0; fed < stream.size(); ++piece) {
        // Sizes are reused in turn: size bytes 0 and 4 give pieces of 1, 5, 1, 5 bytes. With none,
        // the whole stream is one piece and the modulo by zero is not reached.
        const qsizetype length = sizes == 0 ? stream.size() : pieceSizes[piece % sizes] + 1;
        buffer.append(stream.mid(fed, length));
        fed = qMin(fed + length, stream.size());
        // No spare capacity, so that a read past the end lands in AddressSanitizer's red zone.
        buffer.squeeze();

        const auto acceptance = Serial::acceptResponse(buffer, command, result);
        require(int(result.code) >= 0 && int(result.code) <= 6, "code is one of the seven");
        const Verdict v = judge(stream.left(fed), command);
        if (acceptance == Serial::Acceptance::NeedMore) {
            require(!v.complete, "a whole frame is judged at once");
            require(buffer.isEmpty() || quint8(buffer.at(0)) == 0x3A,
                    "waiting leaves the buffer empty or on a start byte");
            require(buffer == v.kept, "waiting keeps every byte from the first start byte");
            continue;
        }

        require(v.complete, "judged only once the frame is in");
        require(result.code == v.code, "verdict matches the bytes");
        require(result.deviceError == v.status, "status only for a device error");
        require(result.payload == v.payload, "payload only when ok, and all of it");
        if (result.code == Serial::Ok) {
            const QByteArray frame = stream.left(fed).mid(stream.indexOf(char(0x3A)));
            require(result.payload.size() == quint8(frame.at(2)) - 2, "payload is L - 2 bytes");
        }
        // The first verdict ends the run; bytes after that piece are not fed.
        break;
    }
    return 0;
}
