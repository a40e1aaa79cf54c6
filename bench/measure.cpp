/*
 * Measuring helpers shared by the benchmarks: thread placement, statistics, heap use and workload
 * size.
 */
#include "measure.h"

#include <algorithm>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

// Affects the calling thread. A negative core allows all cores again; a number past the last wraps
// round, so core 1 on a single-core machine is core 0.
void pinToCore(int core)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    for (long c = 0; c < count; ++c) {
        if (core < 0 || c == core % count)
            CPU_SET(c, &cores);
    }
    pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
}

// Sorts its own copy. An even count averages the middle two: 1, 2, 4, 9 gives 3.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

double maximum(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

qint64 heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd, not uordblks.
    return qint64(info.uordblks + info.hblkhd);
}

int benchSize(int full)
{
    // Unset, 0 or 1 keeps the full size; 10 turns 100,000 into 10,000, and the result never drops
    // below 1.
    const int shrink = qEnvironmentVariableIntValue("BENCH_SHRINK");
    return shrink > 1 ? qMax(1, full / shrink) : full;
}
