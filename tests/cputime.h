#ifndef CPUTIME_H
#define CPUTIME_H

#include <QtGlobal>

#include <sys/resource.h>

// CPU time of the calling thread: waiting for the luminaire must cost next to nothing,
// spinning would not.
inline double threadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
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
