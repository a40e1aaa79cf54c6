/*
 * Runs the chosen benchmarks one after another in the order of a fixed list, gathers their results
 * in one Table and prints it at the end, under a line with library versions and the load before
 * and after.
 */
#include "benches.h"
#include "table.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <modbus-version.h>

static QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Keeps the first three fields, the averages over 1, 5 and 15 minutes.
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// Runs every benchmark, or those named on the command line, and prints the tables.
int main(int argc, char *argv[])
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    struct Bench
    {
        const char *name;
        void (*run)(Table &);
    };
    const Bench benches[] = {
        {"exchange", benchExchange},
        {"waiting", benchWaiting},
        {"operations", benchOperations},
        {"startup", benchStartup},
        {"log", benchLog},
        {"probing", benchProbing},
        {"firstrequest", benchFirstRequest},
        {"team", benchTeamRegister},
        {"register", benchRegister},
        {"line", benchLine},
        {"check", benchCheck},
    };
    // No names means every benchmark; a name that matches none is passed over.
    const QStringList chosen = app.arguments().mid(1);

    Table table;
    const QString loadBefore = loadAverage();
    for (const Bench &bench : benches) {
        if (!chosen.isEmpty() && !chosen.contains(QLatin1String(bench.name)))
            continue;
        // Progress goes to stderr, so stdout carries only the results.
        std::fprintf(stderr, "running %s…\n", bench.name);
        bench.run(table);
    }
    std::printf("Qt %s, libmodbus %s, load average %s before, %s after\n\n", qVersion(),
                LIBMODBUS_VERSION_STRING, qPrintable(loadBefore), qPrintable(loadAverage()));
    table.print();
    return table.hasErrors() ? 1 : 0;
}
