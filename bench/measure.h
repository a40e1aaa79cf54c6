#ifndef MEASURE_H
#define MEASURE_H

#include <QList>

// Nanoseconds on the monotonic clock, and of CPU spent by the calling thread alone.
qint64 wallNs();
qint64 threadCpuNs();

// Keeps the calling thread, and the threads it starts from now on, on one core (-1: any core).
void pinToCore(int core);

double median(QList<double> values);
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
        const qint64 cpu0 = threadCpuNs();
        const qint64 wall0 = wallNs();
        auto result = f();
        const qint64 wall1 = wallNs();
        const qint64 cpu1 = threadCpuNs();
        wallUs.append((wall1 - wall0) / 1000.0);
        cpuUs.append((cpu1 - cpu0) / 1000.0);
        return result;
    }
};

#endif // MEASURE_H
