#include "benches.h"
#include "mainwindow.h"
#include "measure.h"
#include "table.h"

#include <QApplication>

#include <cmath>
#include <memory>

namespace {

struct Entry
{
    const char *text;
    MainWindow::LogKind kind;
};

// The lines of one alarm operation, as the tool writes them.
const Entry operationLines[] = {
    {"Установка режима: Тревога (100%)", MainWindow::Title},
    {"Связь со светильником установлена", MainWindow::Info},
    {"Режим изменён: Дежурный (30%) → Тревога (100%)", MainWindow::Success},
    {"Адрес светильника сброшен", MainWindow::Info},
};
constexpr int EntryCount = int(std::size(operationLines));

void append(MainWindow &window, int index)
{
    const Entry &entry = operationLines[index % EntryCount];
    window.addToLog(QString::fromUtf8(entry.text), entry.kind);
}

} // namespace

// Four windows hold logs of different sizes; appends go round them in turn, so each size sees the
// same machine. The first size twice over shows how much two equal logs differ by noise alone.
void benchLog(Table &table)
{
    constexpr int Samples = 400;
    const int sizes[] = {1'000, 1'000, 10'000, 100'000};
    constexpr int Windows = int(std::size(sizes));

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

    const double base = median(appendUs[0]);
    for (int w = 1; w < Windows; ++w) {
        const double t = median(appendUs[w]);
        const QString what = w == 1 ? QStringLiteral("1,000 lines again (noise)")
                                    : QStringLiteral("%L1 lines").arg(sizes[w]);
        table.add(QStringLiteral("7 `addToLog`, one line onto %1 / onto 1,000").arg(what),
                  Table::value(t, "µs"), Table::value(base, "µs"), t / base,
                  QStringLiteral("≤ 1.1× (flat)"), Table::verdict(t <= 1.1 * base));
    }
    table.add(QStringLiteral("7 heap per log line (over %L1 lines)").arg(sizes[Windows - 1]),
              Table::value(bytesPerLine, "B"), QStringLiteral("—"), NAN, QStringLiteral("—"),
              Table::NoTarget);
}
