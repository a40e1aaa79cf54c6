/*
 * Provokes three kinds of failed exchange on a simulated device and checks how much CPU time the
 * calling thread spends on each. A case prepares its device before the port is opened or disturbs
 * it afterwards, then one timed readSerialNumber() runs into the fault. CPU time is held to the
 * limit, while wall time and result codes go into a note.
 */
#include "benches.h"
#include "measure.h"
#include "operations.h"
#include "serial.h"
#include "simdevice.h"
#include "table.h"

#include <QMetaEnum>

#include <functional>

// An exchange that gets no answer must sleep through its windows, not spin through them.
void benchWaiting(Table &table)
{
    constexpr int Repeats = 3;
    constexpr double LimitMs = 10;
    constexpr int HangUpMs = 100;

    struct Case
    {
        QString name;
        // Either hook may be empty and is then skipped. The first runs before the port is opened,
        // the second once it is open.
        std::function<void(SimDevice &)> before;
        std::function<void(SimDevice &)> after;
    };
    const Case cases[] = {
        {QStringLiteral("no answer (%1 × %2 ms windows)")
             .arg(Serial::Attempts)
             .arg(Serial::ResponseWindowMs),
         [](SimDevice &d) { d.enqueue(QList<Fault>(Serial::Attempts, Fault::silence())); },
         {}},
        {QStringLiteral("device gone before the exchange"), {}, [](SimDevice &d) { d.hangUp(); }},
        {QStringLiteral("device gone during the exchange (%1 ms in)").arg(HangUpMs),
         [](SimDevice &d) { d.enqueue(Fault::hangUp(HangUpMs)); },
         {}},
    };

    const QMetaEnum codes = QMetaEnum::fromType<Serial::ResultCode>();
    for (const Case &c : cases) {
        Samples samples;
        QStringList outcomes;
        for (int i = 0; i < Repeats; ++i) {
            // A new device and port for each repeat, so no fault or hang-up carries over to the
            // next.
            SimDevice device;
            if (c.before)
                c.before(device);
            Serial serial;
            serial.openComPort(device.portName(), Operations::BaudRate);
            if (c.after)
                c.after(device);
            const Serial::Result r = samples.time([&] { return serial.readSerialNumber(); });
            outcomes.append(QLatin1String(codes.valueToKey(r.code)));
        }
        // Three equal results leave one name in the note; differing ones are all listed.
        outcomes.removeDuplicates();
        // The largest sample, not the median, so that a single spinning exchange misses the goal.
        // Microseconds become milliseconds: 8000 gives 8.
        const double cpuMs = maximum(samples.cpuUs) / 1000;
        table.goal(QStringLiteral("2 CPU of the calling thread per exchange, %1").arg(c.name),
                   Table::value(cpuMs, "ms") + QStringLiteral(" (max of %1)").arg(Repeats),
                   QStringLiteral("a fixed limit"), QStringLiteral("—"),
                   QStringLiteral("< %1 ms").arg(LimitMs), cpuMs < LimitMs);
        table.note(QStringLiteral("2 %1: the exchange took %2 wall and returned %3")
                       .arg(c.name, Table::value(median(samples.wallUs) / 1000, "ms"),
                            outcomes.join(QStringLiteral(", "))));
    }
}
