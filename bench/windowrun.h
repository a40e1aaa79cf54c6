#ifndef WINDOWRUN_H
#define WINDOWRUN_H

#include <QString>
#include <QStringList>

// One start of a window program that reports as ShownProbe does: the monotonic clock when the
// application was made, when its window was built and when it was first painted, then its peak
// resident memory.
struct WindowRun
{
    enum Stage { Application, Built, Shown, Stages };

    bool ok = false;
    // Milliseconds from the start.
    double ms[Stages] = {};
    double peakKb = 0;

    static WindowRun start(const QString &program, const QStringList &arguments);
};

#endif // WINDOWRUN_H
