#include "fault.h"

#include "wireframe.h"

#include <algorithm>

namespace {

int uniform(std::mt19937 &rng, int low, int high)
{
    return low + int(rng() % quint32(high - low + 1));
}

} // namespace

Fault Fault::script(const Script &script)
{
    Fault fault(Scripted);
    fault.m_script = script;
    return fault;
}

Fault Fault::reply(const QByteArray &bytes, int delayMs)
{
    return script({{delayMs, bytes}});
}

Fault Fault::noise(const QByteArray &bytes)
{
    Fault fault(Noise);
    fault.m_bytes = bytes;
    return fault;
}

Fault Fault::tooLong(const QByteArray &extra)
{
    Fault fault(TooLong);
    fault.m_bytes = extra;
    return fault;
}

QByteArray Fault::defaultNoise()
{
    // Bytes a cooked line discipline or software flow control would swallow or rewrite.
    return QByteArray::fromHex("00FF0D0A03111355");
}

QList<Fault::Kind> Fault::randomKinds()
{
    return {DropRequest, DropReply, CorruptCrc, WrongEcho,  Status, ShortPayload,
            Latency,     Split,     Noise,      StrayStart, TooLong};
}

Fault Fault::random(std::mt19937 &rng, const QList<Kind> &kinds, int maxDelayMs)
{
    if (kinds.isEmpty())
        return {};
    maxDelayMs = std::max(maxDelayMs, 1);
    const auto randomBytes = [&rng](int count, bool allowStart) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            int byte = uniform(rng, 0, allowStart ? 255 : 254);
            if (!allowStart && byte >= WireFrame::StartByte)
                ++byte;
            bytes.append(char(byte));
        }
        return bytes;
    };

    switch (kinds.at(uniform(rng, 0, int(kinds.size()) - 1))) {
    case None:
        return {};
    case Scripted:
        return silence();
    case DropRequest:
        return dropRequest();
    case DropReply:
        return dropReply();
    case CorruptCrc:
        return corruptCrc();
    case WrongEcho:
        return wrongEcho();
    case Status:
        return status(quint8(uniform(rng, 1, 15)));
    case ShortPayload:
        return shortPayload(uniform(rng, 0, 3));
    case Latency:
        return latency(uniform(rng, 1, maxDelayMs));
    case Split: {
        const int pieces = uniform(rng, 2, 4);
        return split(pieces, uniform(rng, 0, maxDelayMs / 4));
    }
    case Noise:
        return noise(randomBytes(uniform(rng, 1, 8), false));
    case StrayStart:
        return strayStart();
    case TooLong:
        return tooLong(randomBytes(uniform(rng, 1, 4), true));
    case HangUp: {
        const int delayMs = uniform(rng, 0, maxDelayMs);
        return hangUp(delayMs, uniform(rng, 0, 4));
    }
    }
    return {};
}

Script Fault::apply(const QByteArray &reply) const
{
    if (m_kind == Scripted)
        return m_script;
    if (reply.size() < 7 || m_kind == DropRequest || m_kind == DropReply)
        return {};

    const quint8 address = quint8(reply.at(1));
    const quint8 command = quint8(reply.at(3));
    const quint8 status = quint8(reply.at(4));
    const QByteArray payload = reply.mid(5, quint8(reply.at(2)) - 2);

    switch (m_kind) {
    case CorruptCrc: {
        QByteArray bytes = reply;
        bytes[bytes.size() - 2] = char(bytes.at(bytes.size() - 2) ^ 0x01);
        return {{0, bytes}};
    }
    case WrongEcho:
        return {{0, WireFrame::reply(address, command ^ 0x01, status, payload)}};
    case Status:
        return {{0, WireFrame::reply(address, command, quint8(m_value),
                                     m_value == 0 ? payload : QByteArray())}};
    case ShortPayload: {
        if (payload.isEmpty())
            return {{0, reply}};
        const qsizetype kept = std::clamp<qsizetype>(m_value, 0, payload.size() - 1);
        return {{0, WireFrame::reply(address, command, status, payload.left(kept))}};
    }
    case Latency:
        return {{m_value, reply}};
    case Split: {
        const qsizetype pieces = std::clamp<qsizetype>(m_value, 1, reply.size());
        Script script;
        qsizetype offset = 0;
        for (qsizetype i = 0; i < pieces; ++i) {
            const qsizetype size = reply.size() / pieces + (i < reply.size() % pieces ? 1 : 0);
            script.append({i == 0 ? 0 : m_delayMs, reply.mid(offset, size)});
            offset += size;
        }
        return script;
    }
    case Noise:
        return {{0, m_bytes + reply}};
    case StrayStart:
        return {{0, char(WireFrame::StartByte) + reply}};
    case TooLong:
        return {{0, reply + m_bytes}};
    case HangUp:
        if (m_value > 0)
            return {{0, reply.left(m_value)}};
        return {};
    default:
        return {{0, reply}};
    }
}

QString Fault::description() const
{
    const QString hex = QString::fromLatin1(m_bytes.toHex(' ').toUpper());
    switch (m_kind) {
    case None:
        return QStringLiteral("none");
    case Scripted:
        return m_script.isEmpty()
                   ? QStringLiteral("silence")
                   : QStringLiteral("scripted reply (%1 pieces)").arg(m_script.size());
    case DropRequest:
        return QStringLiteral("drop request");
    case DropReply:
        return QStringLiteral("drop reply");
    case CorruptCrc:
        return QStringLiteral("corrupt checksum");
    case WrongEcho:
        return QStringLiteral("wrong command echo");
    case Status:
        return QStringLiteral("status %1").arg(m_value);
    case ShortPayload:
        return QStringLiteral("payload cut to %1 bytes").arg(m_value);
    case Latency:
        return QStringLiteral("latency %1 ms").arg(m_value);
    case Split:
        return QStringLiteral("split into %1 pieces, %2 ms apart").arg(m_value).arg(m_delayMs);
    case Noise:
        return QStringLiteral("noise %1 before reply").arg(hex);
    case StrayStart:
        return QStringLiteral("stray start byte before reply");
    case TooLong:
        return QStringLiteral("extra bytes %1 after reply").arg(hex);
    case HangUp:
        return QStringLiteral("hang up after %1 ms, %2 bytes sent").arg(m_delayMs).arg(m_value);
    }
    return {};
}

bool Fault::operator==(const Fault &other) const
{
    return m_kind == other.m_kind && m_value == other.m_value && m_delayMs == other.m_delayMs &&
           m_bytes == other.m_bytes && m_script == other.m_script;
}
