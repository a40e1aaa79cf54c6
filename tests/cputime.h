#ifndef CPUTIME_H
#define CPUTIME_H

#include <QtGlobal>

#include <ctime>

// CPU time of the calling thread: waiting for the luminaire must cost next to nothing,
// spinning would not. To the nanosecond, as the benchmarks time single exchanges with it.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// CPU time of the whole process, the simulator's threads included.
inline qint64 processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Under valgrind every instruction costs tens of times more; the budget only has to tell
// waiting from spinning, so scripts running the suites that slowly scale it.
inline double cpuBudgetMs(double ms)
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("TEST_CPU_BUDGET_SCALE", &ok);
    return ok && scale > 0 ? ms * scale : ms;
}

#endif // CPUTIME_H
