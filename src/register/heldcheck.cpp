#include "heldcheck.h"
#include "registerserver.h"
#include "sendingmarks.h"

namespace {

// Records go to the server in the order of their numbers, each batch whole or not at all, so the
// server holds every record up to some number and none past it: one record tells for all below.
class Probe
{
public:
    Probe(SendingMarks &marks, const QString &connection, const QString &server,
          const QString &registerId, SendingMarks::Kind kind)
        : m_marks(marks)
        , m_connection(connection)
        , m_server(server)
        , m_registerId(registerId)
        , m_kind(kind)
    {}

    // Whether the server holds everything up to this record number (set aside ones apart).
    std::optional<bool> holdsThrough(qint64 number, QString &problem)
    {
        const auto last = m_marks.lastDelivered(m_registerId, m_kind, number);
        if (!last)
            return std::nullopt;
        if (last->first == 0)
            return true;
        return RegisterServer::holds(m_connection, m_server, m_kind, last->second, problem);
    }

private:
    SendingMarks &m_marks;
    const QString &m_connection;
    const QString &m_server;
    const QString &m_registerId;
    const SendingMarks::Kind m_kind;
};

} // namespace

bool HeldCheck::run(SendingMarks &marks, const QString &connection, const QString &server,
                    const QString &registerId, bool &lost, QString &problem)
{
    lost = false;
    const auto mark = marks.watermark(registerId);
    if (!mark)
        return false;
    for (const auto kind : SendingMarks::kinds) {
        Probe probe(marks, connection, server, registerId, kind);
        qint64 held = 0;
        qint64 notHeld = SendingMarks::through(*mark, kind);
        // Nearly always the newest record marked is there, and one question settles it.
        const std::optional<bool> all = probe.holdsThrough(notHeld, problem);
        if (!all)
            return false;
        if (*all)
            continue;
        // A few questions more find the newest one held among a million.
        while (notHeld - held > 1) {
            const qint64 middle = held + (notHeld - held) / 2;
            const std::optional<bool> holds = probe.holdsThrough(middle, problem);
            if (!holds)
                return false;
            (*holds ? held : notHeld) = middle;
        }
        if (!marks.markBack(registerId, kind, held))
            return false;
        lost = true;
    }
    return true;
}
