#ifndef CPUTIME_H
#define CPUTIME_H

#include <QElapsedTimer>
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

// Wall time and the calling thread's CPU time since it was made.
class CpuWatch
{
public:
    CpuWatch()
        : m_cpuStart(threadCpuMs())
    {
        m_wall.start();
    }

    qint64 elapsedMs() const { return m_wall.elapsed(); }
    double cpuMs() const { return threadCpuMs() - m_cpuStart; }

private:
    QElapsedTimer m_wall;
    double m_cpuStart;
};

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
