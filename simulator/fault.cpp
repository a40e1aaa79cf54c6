/*
 * Turns a correct reply into what a faulty line or luminaire would send: a Script, which is a list
 * of byte pieces, each with its delay. The static table in rows() holds, for each kind, its texts,
 * a function that applies it and one that draws its parameters at random. The lookups, random(),
 * apply() and description() all go through that table, so they stay in step when a row changes. A
 * Fault itself is only a kind and the values that the kind's row reads.
 */
#include "fault.h"

#include "wireframe.h"

#include <algorithm>

namespace {

// The parts of a reply frame that a fault builds a different reply from.
struct ReplyParts
{
    // Reads fixed positions up to the status byte, so the reply must be a whole frame. The length
    // byte counts command and status too, hence the - 2: a length of 4 means 2 payload bytes from
    // position 5.
    explicit ReplyParts(const QByteArray &reply)
        : address(quint8(reply.at(1)))
        , command(quint8(reply.at(3)))
        , status(quint8(reply.at(4)))
        , payload(reply.mid(5, quint8(reply.at(2)) - 2))
    {}

    // Builds a new frame instead of changing bytes in the old one, for faults whose reply differs
    // in content and not in its bytes on the line.
    Script with(quint8 newCommand, quint8 newStatus, const QByteArray &newPayload) const
    {
        return {{0, WireFrame::reply(address, newCommand, newStatus, newPayload)}};
    }

    quint8 address;
    quint8 command;
    quint8 status;
    QByteArray payload;
};

Script unchanged(const QByteArray &reply, int delayMs = 0)
{
    return {{delayMs, reply}};
}

// The time docs/protocol.md gives the luminaire to answer, and what a late reply misses.
constexpr int ResponseWindowMs = 500;
constexpr int LateByAtMostMs = 100;
// A length byte no frame can carry.
constexpr quint8 ImpossibleLength = 0xFF;
constexpr int LongestFrame = 64;

} // namespace

// Draws parameters from the caller's generator, held by reference, so that successive faults go on
// with one sequence and the same seed gives the same faults.
struct Fault::Dice
{
    // Both ends are included, and high must not be below low: one less than low would make the
    // divisor 0.
    int operator()(int low, int high) { return low + int(rng() % quint32(high - low + 1)); }

    QByteArray bytes(int count, bool allowStart)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            // Without start bytes there are 255 values left. Drawing 0 to 254 and moving those
            // from StartByte upwards by one skips it and keeps the others equally likely.
            int byte = (*this)(0, allowStart ? 255 : 254);
            if (!allowStart && byte >= WireFrame::StartByte)
                ++byte;
            bytes.append(char(byte));
        }
        return bytes;
    }

    std::mt19937 &rng;
    int maxDelayMs;
};

// The order of members is kind, name, help, description, apply, draw. A null name keeps a kind out
// of randomKinds() and fromName(), a null apply sends nothing, and a null draw means that the kind
// has no parameters. The braces in a description are filled in by description().
const QList<Fault::Row> &Fault::rows()
{
    static const QList<Row> rows = {
        {None, nullptr, nullptr, "none",
         [](const Fault &, const QByteArray &reply) { return unchanged(reply); }, nullptr},
        {Scripted, nullptr, nullptr, "scripted reply ({pieces} pieces)",
         [](const Fault &f, const QByteArray &) { return f.m_script; }, nullptr},
        {DropRequest, "drop-request", "the request never reaches the luminaire", "drop request",
         nullptr, nullptr},
        {DropReply, "drop-reply", "the luminaire acts on the request, its reply is lost",
         "drop reply", nullptr, nullptr},
        {CorruptCrc, "corrupt-crc", "a bit of the reply's checksum flipped", "corrupt checksum",
         [](const Fault &, const QByteArray &reply) {
             QByteArray bytes = reply;
             // The checksum is the last two bytes; this flips the lowest bit of the first of them
             // and leaves the rest of the frame intact.
             bytes[bytes.size() - 2] = char(bytes.at(bytes.size() - 2) ^ 0x01);
             return unchanged(bytes);
         },
         nullptr},
        {WrongEcho, "wrong-echo", "the reply names another command", "wrong command echo",
         [](const Fault &, const QByteArray &reply) {
             const ReplyParts r(reply);
             return r.with(r.command ^ 0x01, r.status, r.payload);
         },
         nullptr},
        {Status, "status", "an error status from 1 to 15, the command not carried out",
         "status {value}",
         [](const Fault &f, const QByteArray &reply) {
             const ReplyParts r(reply);
             // An error status carries no payload; status 0 keeps it, as in a normal reply.
             return r.with(r.command, quint8(f.m_value), f.m_value == 0 ? r.payload : QByteArray());
         },
         [](Dice &dice) { return status(quint8(dice(1, 15))); }},
        {ShortPayload, "short-payload", "the reply's payload cut to 0 to 3 bytes",
         "payload cut to {value} bytes",
         [](const Fault &f, const QByteArray &reply) {
             const ReplyParts r(reply);
             // Nothing can be cut from an empty payload, and the upper limit of the clamp below
             // would be -1.
             if (r.payload.isEmpty())
                 return unchanged(reply);
             // At least one byte is lost: with a 2-byte payload, a drawn 3 is lowered to 1.
             const qsizetype kept = std::clamp<qsizetype>(f.m_value, 0, r.payload.size() - 1);
             return r.with(r.command, r.status, r.payload.left(kept));
         },
         [](Dice &dice) { return shortPayload(dice(0, 3)); }},
        {Latency, "latency", "the reply late", "latency {value} ms",
         [](const Fault &f, const QByteArray &reply) { return unchanged(reply, f.m_value); },
         [](Dice &dice) { return latency(dice(1, dice.maxDelayMs)); }},
        {Late, "late", "the reply 501 to 600 ms late, past the response window", "late {value} ms",
         [](const Fault &f, const QByteArray &reply) { return unchanged(reply, f.m_value); },
         [](Dice &dice) { return late(ResponseWindowMs + dice(1, LateByAtMostMs)); }},
        {StillSending, "still-sending",
         "a garbled 64-byte reply, bad from its third byte; a request arriving while it is sent "
         "collides with it and is lost",
         "garbled 64-byte reply, still sending",
         [](const Fault &, const QByteArray &reply) {
             // Cut or padded with zeros to exactly 64 bytes. The length byte set next then
             // promises 255 + 5 bytes, more than a frame may have.
             QByteArray bytes = reply.leftJustified(LongestFrame, '\0', true);
             bytes[2] = char(ImpossibleLength);
             return unchanged(bytes);
         },
         nullptr},
        {Split, "split", "the reply in 2 to 4 pieces with pauses between them",
         "split into {value} pieces, {delay} ms apart",
         [](const Fault &f, const QByteArray &reply) {
             // No more pieces than bytes, so none is empty. apply() has already turned away an
             // empty reply, which would leave the clamp without a valid range.
             const qsizetype pieces = std::clamp<qsizetype>(f.m_value, 1, reply.size());
             Script script;
             qsizetype offset = 0;
             for (qsizetype i = 0; i < pieces; ++i) {
                 // The remainder goes one byte each to the first pieces: 10 bytes in 4 pieces are
                 // sent as 3, 3, 2 and 2.
                 const qsizetype size = reply.size() / pieces + (i < reply.size() % pieces);
                 script.append({i == 0 ? 0 : f.m_delayMs, reply.mid(offset, size)});
                 offset += size;
             }
             return script;
         },
         [](Dice &dice) {
             // Drawn in a statement of its own, because C++ does not fix the order in which
             // arguments are evaluated and a seed must give the same fault with any compiler.
             const int pieces = dice(2, 4);
             return split(pieces, dice(0, dice.maxDelayMs / 4));
         }},
        {Noise, "noise", "1 to 8 bytes of noise before the reply", "noise {bytes} before reply",
         [](const Fault &f, const QByteArray &reply) { return unchanged(f.m_bytes + reply); },
         [](Dice &dice) { return noise(dice.bytes(dice(1, 8), false)); }},
        {StrayStart, "stray-start", "a stray start byte before the reply",
         "stray start byte before reply",
         [](const Fault &, const QByteArray &reply) {
             return unchanged(char(WireFrame::StartByte) + reply);
         },
         nullptr},
        {TooLong, "too-long", "1 to 4 extra bytes after the reply",
         "extra bytes {bytes} after reply",
         [](const Fault &f, const QByteArray &reply) { return unchanged(reply + f.m_bytes); },
         [](Dice &dice) { return tooLong(dice.bytes(dice(1, 4), true)); }},
        {HangUp, nullptr, nullptr, "hang up after {delay} ms, {value} bytes sent",
         [](const Fault &f, const QByteArray &reply) {
             // Only the bytes sent before the hang-up are in the script; the delay is not.
             return f.m_value > 0 ? unchanged(reply.left(f.m_value)) : Script();
         },
         [](Dice &dice) {
             const int delayMs = dice(0, dice.maxDelayMs);
             return hangUp(delayMs, dice(0, 4));
         }},
    };
    return rows;
}

// Every kind needs a row, as the result of the search is used without a test for the end. The
// table is static and constant, so the reference stays valid.
const Fault::Row &Fault::row(Kind kind)
{
    return *std::find_if(rows().cbegin(), rows().cend(),
                         [kind](const Row &row) { return row.kind == kind; });
}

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
    QList<Kind> kinds;
    for (const Row &row : rows()) {
        if (row.name)
            kinds.append(row.kind);
    }
    return kinds;
}

QString Fault::name(Kind kind)
{
    return QLatin1String(row(kind).name);
}

std::optional<Fault::Kind> Fault::fromName(const QString &name)
{
    for (const Row &row : rows()) {
        if (row.name && name == QLatin1String(row.name))
            return row.kind;
    }
    return std::nullopt;
}

QString Fault::help(Kind kind)
{
    return QLatin1String(row(kind).help);
}

// Picks a kind with equal chances and then its parameters. An empty list gives a default Fault
// without touching the generator.
Fault Fault::random(std::mt19937 &rng, const QList<Kind> &kinds, int maxDelayMs)
{
    if (kinds.isEmpty())
        return {};
    // At least 1 ms, since latency draws from 1 up to this limit and the range must not be empty.
    Dice dice{rng, std::max(maxDelayMs, 1)};
    const Row &drawn = row(kinds.at(dice(0, int(kinds.size()) - 1)));
    return drawn.draw ? drawn.draw(dice) : Fault(drawn.kind);
}

Script Fault::apply(const QByteArray &reply) const
{
    // A luminaire that ignores the request stays silent whatever else goes wrong, unless scripted.
    if (reply.isEmpty() && m_kind != Scripted)
        return {};
    // From here on a reply that is not scripted has bytes in it, which the row functions count on
    // when they index it. Both drop kinds have no function and give an empty script.
    const Row &r = row(m_kind);
    return r.apply ? r.apply(*this, reply) : Script();
}

QString Fault::description() const
{
    if (m_kind == Scripted && m_script.isEmpty())
        return QStringLiteral("silence");
    // A placeholder missing from the text makes its replace() do nothing, so one chain serves all
    // kinds.
    return QString::fromLatin1(row(m_kind).description)
        .replace(QLatin1String("{value}"), QString::number(m_value))
        .replace(QLatin1String("{delay}"), QString::number(m_delayMs))
        .replace(QLatin1String("{bytes}"), WireFrame::hex(m_bytes))
        .replace(QLatin1String("{pieces}"), QString::number(m_script.size()));
}

// Compares every value, including those that the kind does not use.
bool Fault::operator==(const Fault &other) const
{
    return m_kind == other.m_kind && m_value == other.m_value && m_delayMs == other.m_delayMs &&
           m_bytes == other.m_bytes && m_script == other.m_script;
}
