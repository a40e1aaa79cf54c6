#include "benches.h"
#include "measure.h"
#include "serial.h"
#include "simdevice.h"
#include "table.h"

#include <cmath>
#include <functional>

// An exchange that gets no answer must sleep through its windows, not spin through them.
void benchWaiting(Table &table)
{
    constexpr int Repeats = 3;
    static const char *codeNames[] = {"Ok",          "PortNotOpen",   "WriteFailed", "NoResponse",
                                      "BadResponse", "ChecksumError", "DeviceError"};

    struct Case
    {
        const char *name;
        std::function<void(SimDevice &)> before;
        std::function<void(SimDevice &)> after;
    };
    const Case cases[] = {
        {"no answer (3 × 500 ms windows)",
         [](SimDevice &d) {
             d.enqueue({Fault::silence(), Fault::silence(), Fault::silence()});
         },
         {}},
        {"device gone before the exchange", {}, [](SimDevice &d) { d.hangUp(); }},
        {"device gone during the exchange (100 ms in)",
         [](SimDevice &d) { d.enqueue(Fault::hangUp(100)); },
         {}},
    };

    for (const Case &c : cases) {
        Samples samples;
        QStringList outcomes;
        for (int i = 0; i < Repeats; ++i) {
            SimDevice device;
            if (c.before)
                c.before(device);
            Serial serial;
            serial.openComPort(device.portName(), 9600);
            if (c.after)
                c.after(device);
            const Serial::Result r =
                samples.time([&] { return serial.transact(Serial::DefaultAddress, 0x33, {}); });
            outcomes.append(QString::fromLatin1(codeNames[r.code]));
        }
        outcomes.removeDuplicates();
        const double cpuMs = maximum(samples.cpuUs) / 1000;
        table.add(QStringLiteral("4 CPU of the calling thread, %1").arg(QString::fromUtf8(c.name)),
                  Table::value(cpuMs, "ms") + QStringLiteral(" (max of %1)").arg(Repeats),
                  QStringLiteral("wall ") + Table::value(median(samples.wallUs) / 1000, "ms"), NAN,
                  QStringLiteral("< 10 ms"), Table::verdict(cpuMs < 10));
        table.note(QStringLiteral("4 %1: `transact` returned %2")
                       .arg(QString::fromUtf8(c.name), outcomes.join(QStringLiteral(", "))));
    }
}
