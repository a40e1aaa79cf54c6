#ifndef FAULT_H
#define FAULT_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <random>

// One piece of a reply: written delayMs after the previous piece was written, or, for the first
// piece, delayMs after the last byte of the request arrived.
struct ScriptStep
{
    int delayMs = 0;
    QByteArray bytes;

    bool operator==(const ScriptStep &other) const
    {
        return delayMs == other.delayMs && bytes == other.bytes;
    }
};
using Script = QList<ScriptStep>;

// What the luminaire does to one request instead of simply answering it.
class Fault
{
public:
    enum Kind {
        None,
        Scripted,
        DropRequest,
        DropReply,
        CorruptCrc,
        WrongEcho,
        Status,
        ShortPayload,
        Latency,
        Late,
        StillSending,
        Split,
        Noise,
        StrayStart,
        TooLong,
        HangUp,
    };

    Fault() = default;

    // The request never reaches the luminaire: no state change, only these bytes go out.
    static Fault script(const Script &script);
    static Fault reply(const QByteArray &bytes, int delayMs = 0);
    static Fault silence() { return script({}); }

    // Transforms of the reply the luminaire gives; a request it ignores stays unanswered.
    static Fault dropRequest() { return Fault(DropRequest); }
    static Fault dropReply() { return Fault(DropReply); }
    static Fault corruptCrc() { return Fault(CorruptCrc); }
    static Fault wrongEcho() { return Fault(WrongEcho); }
    static Fault status(quint8 status) { return Fault(Status, status); }
    static Fault shortPayload(int bytes) { return Fault(ShortPayload, bytes); }
    static Fault latency(int ms) { return Fault(Latency, ms); }
    // The reply ms late, where ms is past the response window the protocol gives the luminaire:
    // a tool that repeats meanwhile has the repeat, queued behind it, answered right after.
    static Fault late(int ms) { return Fault(Late, ms); }
    // A garbled reply as long as a frame can be, whose length byte gives it away as soon as it
    // arrives, while the luminaire is still sending the rest. On the half-duplex line a request
    // that arrives meanwhile collides with it: the luminaire never hears the request, and the
    // rest of the reply is garbled further.
    static Fault stillSending() { return Fault(StillSending); }
    static Fault split(int pieces = 2, int gapMs = 20) { return Fault(Split, pieces, gapMs); }
    static Fault noise(const QByteArray &bytes = defaultNoise());
    static Fault strayStart() { return Fault(StrayStart); }
    static Fault tooLong(const QByteArray &extra = defaultNoise().left(2));
    static Fault hangUp(int delayMs = 0, int bytesFirst = 0)
    {
        return Fault(HangUp, bytesFirst, delayMs);
    }

    static QByteArray defaultNoise();
    // The kinds a luminaire can be told to draw at random, and their names on the command line.
    static QList<Kind> randomKinds();
    static QString name(Kind kind);
    static std::optional<Kind> fromName(const QString &name);
    static QString help(Kind kind);
    static Fault random(std::mt19937 &rng, const QList<Kind> &kinds, int maxDelayMs);

    Kind kind() const { return m_kind; }
    // A luminaire that answers with an error status has not carried the command out.
    bool reachesLuminaire() const
    {
        return m_kind != Scripted && m_kind != DropRequest && !(m_kind == Status && m_value != 0);
    }
    bool hangsUp() const { return m_kind == HangUp; }
    bool collidesWithRequests() const { return m_kind == StillSending; }
    int hangUpDelayMs() const { return m_kind == HangUp ? m_delayMs : 0; }

    // reply is the complete frame the luminaire would send, empty if it would stay silent.
    Script apply(const QByteArray &reply) const;
    QString description() const;

    bool operator==(const Fault &other) const;

private:
    struct Dice;
    // Everything about one kind of fault; a new fault is a new Kind and its row.
    struct Row
    {
        Kind kind;
        // Only named kinds are offered on the command line and by randomKinds().
        const char *name;
        const char *help;
        // With {value}, {delay}, {bytes} and {pieces} standing for the fault's own.
        const char *description;
        // reply is a complete frame; without apply, nothing goes out.
        Script (*apply)(const Fault &fault, const QByteArray &reply);
        // Without draw, the fault has no parameters to draw.
        Fault (*draw)(Dice &dice);
    };
    static const QList<Row> &rows();
    static const Row &row(Kind kind);

    explicit Fault(Kind kind, int value = 0, int delayMs = 0)
        : m_kind(kind)
        , m_value(value)
        , m_delayMs(delayMs)
    {}

    Kind m_kind = None;
    int m_value = 0;
    int m_delayMs = 0;
    QByteArray m_bytes;
    Script m_script;
};

#endif // FAULT_H
