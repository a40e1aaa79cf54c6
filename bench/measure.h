#ifndef MEASURE_H
#define MEASURE_H

#include "cputime.h"

#include <QDeadlineTimer>
#include <QList>

// The monotonic clock in nanoseconds, comparable across threads and with the programs the bench
// starts.
inline qint64 wallNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

// Keeps the calling thread, and the threads it starts from now on, on one core (-1: any core).
void pinToCore(int core);

double median(QList<double> values);

// How many luminaires or records a bench's register or backlog holds: the full size divided by
// BENCH_SHRINK (unset: the full size, as the figures in docs/benchmarks.md are taken). CI runs
// every bench on a tenth of the data, to show that each runs to its end, not how fast.
int benchSize(int full);
double maximum(const QList<double> &values);

// Heap bytes in use (glibc's allocator), for memory that RSS would round to pages.
qint64 heapBytes();

// Wall and thread-CPU microseconds of each call, gathered over many calls.
struct Samples
{
    QList<double> wallUs;
    QList<double> cpuUs;

    template <typename F> auto time(F &&f)
    {
        const double cpu0 = threadCpuMs();
        const qint64 wall0 = wallNs();
        auto result = f();
        const qint64 wall1 = wallNs();
        const double cpu1 = threadCpuMs();
        wallUs.append((wall1 - wall0) / 1000.0);
        cpuUs.append((cpu1 - cpu0) * 1000);
        return result;
    }
};

#endif // MEASURE_H
