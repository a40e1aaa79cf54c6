#include "benches.h"
#include "measure.h"
#include "table.h"
#include "windowharness.h"

#include <QApplication>

#include <memory>

// The lines one alarm operation writes, as the tool writes them.
static QList<LogLine> operationLines()
{
    WindowHarness h;
    h.readSerialNumber();
    h.click("pushButton_3");
    return h.newLines();
}

// Four windows hold logs of different sizes; appends go round them in turn, so each size sees the
// same machine. The first size twice over shows how much two equal logs differ by noise alone.
void benchLog(Table &table)
{
    constexpr int Samples = 400;
    const int sizes[] = {1'000, 1'000, 10'000, 100'000};
    constexpr int Windows = int(std::size(sizes));

    const QList<LogLine> lines = operationLines();
    if (lines.isEmpty()) {
        table.error(QStringLiteral("log: the operation wrote nothing"));
        return;
    }
    auto append = [&lines](MainWindow &window, int index) {
        const LogLine &line = lines.at(index % lines.size());
        window.addToLog(line.text, line.kind);
    };

    std::unique_ptr<MainWindow> windows[Windows];
    double bytesPerLine = 0;
    for (int w = 0; w < Windows; ++w) {
        windows[w] = std::make_unique<MainWindow>();
        windows[w]->show();
        QApplication::processEvents();
        const qint64 heapBefore = heapBytes();
        for (int i = 0; i < sizes[w]; ++i)
            append(*windows[w], i);
        if (w == Windows - 1)
            bytesPerLine = double(heapBytes() - heapBefore) / sizes[w];
    }

    QList<double> appendUs[Windows];
    for (int i = 0; i < Samples; ++i) {
        for (int w = 0; w < Windows; ++w) {
            MainWindow &window = *windows[(w + i) % Windows];
            const qint64 start = wallNs();
            append(window, i);
            appendUs[(w + i) % Windows].append((wallNs() - start) / 1e3);
        }
    }

    // Onto 10,000 lines an append should cost what it does onto 1,000; onto 100,000 a little more.
    // Held as the growth itself: once an append stopped repainting the log it cost a sixth of what
    // it did, and a ratio to that smaller cost would count the same growth five times over.
    const double limitsUs[] = {0, 0, 50, 250};
    const double base = median(appendUs[0]);
    table.info(QStringLiteral("5 `addToLog`, one line onto 1,000 lines again (noise) / onto 1,000"),
               Table::value(median(appendUs[1]), "µs"), Table::value(base, "µs"),
               Table::ratio(median(appendUs[1]) / base));
    for (int w = 2; w < Windows; ++w) {
        const double t = median(appendUs[w]);
        table.goal(QStringLiteral("5 `addToLog`, one line onto %L1 lines").arg(sizes[w]),
                   Table::value(t, "µs"),
                   QStringLiteral("onto %L1 lines ").arg(sizes[0]) + Table::value(base, "µs"),
                   Table::difference(t - base, "µs"), QStringLiteral("≤ +%1 µs").arg(limitsUs[w]),
                   t <= base + limitsUs[w]);
    }
    table.info(QStringLiteral("5 heap per log line (over %L1 lines)").arg(sizes[Windows - 1]),
               Table::value(bytesPerLine, "B"), QStringLiteral("—"), QStringLiteral("—"));
}
