#include "benches.h"
#include "measure.h"
#include "modbuspeer.h"
#include "operations.h"
#include "rawlink.h"
#include "serial.h"
#include "simdevice.h"
#include "table.h"

namespace {

enum Way { Tool, Bare, Peer, Ways };

QList<double> differences(const QList<double> &a, const QList<double> &b)
{
    QList<double> d;
    for (qsizetype i = 0; i < a.size(); ++i)
        d.append(a.at(i) - b.at(i));
    return d;
}

} // namespace

// One exchange made three ways, each against its own pty, taking turns exchange by exchange so
// that whatever else the machine does falls on all three alike. CPU is that of the calling
// thread only: the simulated luminaire and the libmodbus server run in threads of their own and
// are left out of every figure.
void benchExchange(Table &table)
{
    constexpr int Rounds = 10'000;

    // Luminaire and server threads start on the second core and the caller keeps to the first,
    // so all three ways get the same placement.
    pinToCore(1);
    SimDevice toolSide;
    SimDevice bareSide;
    ModbusPeer peer;
    pinToCore(0);
    Serial serial;
    RawLink raw(bareSide.portName());
    if (!serial.openComPort(toolSide.portName(), Operations::BaudRate) || !raw.isOpen() ||
        !peer.isReady() || serial.readSerialNumber().code != Serial::Ok) {
        table.error(QStringLiteral("exchange: could not open the ports"));
        pinToCore(-1);
        return;
    }
    // The bare way sends the very bytes the tool sent and waits for as many as came back.
    const QByteArray request = toolSide.receivedBytes();
    const int replySize = int(toolSide.sentFrames().value(0).size());

    Samples samples[Ways];
    int failures = 0;
    auto once = [&](int way) {
        bool ok = false;
        switch (way) {
        case Tool:
            ok = samples[Tool].time([&] { return serial.readSerialNumber().code; }) == Serial::Ok;
            break;
        case Bare:
            ok = samples[Bare].time([&] { return raw.exchange(request, replySize); });
            break;
        case Peer:
            ok = samples[Peer].time([&] { return peer.exchange(); });
            break;
        }
        failures += ok ? 0 : 1;
    };
    for (int i = 0; i < 300 * Ways; ++i)
        once(i % Ways);
    for (Samples &s : samples)
        s = Samples();
    failures = 0;

    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < Ways; ++i)
            once((round + i) % Ways);
        if (round % 1000 == 0) {
            toolSide.clearLog();
            bareSide.clearLog();
        }
    }
    pinToCore(-1);
    if (failures > 0)
        table.error(QStringLiteral("exchange: %1 exchanges failed").arg(failures));

    double wall[Ways];
    double cpu[Ways];
    for (int w = 0; w < Ways; ++w) {
        wall[w] = median(samples[w].wallUs);
        cpu[w] = median(samples[w].cpuUs);
    }
    const QString exchange =
        QStringLiteral("(%1-byte request, %2-byte reply)").arg(request.size()).arg(replySize);
    table.goal(QStringLiteral("1 exchange %1, wall: `Serial::readSerialNumber`").arg(exchange),
               Table::value(wall[Tool], "µs"),
               QStringLiteral("bare write-poll-read ") + Table::value(wall[Bare], "µs"),
               Table::ratio(wall[Tool] / wall[Bare]), QStringLiteral("≤ 1.5×"),
               wall[Tool] <= 1.5 * wall[Bare]);
    table.info(QStringLiteral("1 exchange, CPU of the calling thread: tool / bare"),
               Table::value(cpu[Tool], "µs"), Table::value(cpu[Bare], "µs"),
               Table::ratio(cpu[Tool] / cpu[Bare]));
    table.info(QStringLiteral("1 exchange, wall: tool / libmodbus RTU (read %1 registers)")
                   .arg(ModbusPeer::Registers),
               Table::value(wall[Tool], "µs"), Table::value(wall[Peer], "µs"),
               Table::ratio(wall[Tool] / wall[Peer]));
    table.info(QStringLiteral("1 exchange, CPU of the calling thread: tool / libmodbus"),
               Table::value(cpu[Tool], "µs"), Table::value(cpu[Peer], "µs"),
               Table::ratio(cpu[Tool] / cpu[Peer]));

    const double extraWall[] = {median(differences(samples[Tool].wallUs, samples[Bare].wallUs)),
                                median(differences(samples[Tool].wallUs, samples[Peer].wallUs))};
    const double extraCpu[] = {median(differences(samples[Tool].cpuUs, samples[Bare].cpuUs)),
                               median(differences(samples[Tool].cpuUs, samples[Peer].cpuUs))};
    table.note(QStringLiteral("1: medians of %L1 exchanges each, the three ways taking turns; "
                              "paired within each turn, the tool takes %2 µs wall and %3 µs "
                              "CPU more than the bare round trip; the paired difference with "
                              "libmodbus is %4 µs wall and %5 µs CPU")
                   .arg(Rounds)
                   .arg(extraWall[0], 0, 'f', 1)
                   .arg(extraCpu[0], 0, 'f', 1)
                   .arg(extraWall[1], 0, 'f', 1)
                   .arg(extraCpu[1], 0, 'f', 1));
}
