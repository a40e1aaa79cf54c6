#include "shownprobe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <cstdio>

ShownProbe::ShownProbe(QObject *window)
    : QObject(window)
{
    window->installEventFilter(this);
}

void ShownProbe::stamp()
{
    std::printf("%lld\n", QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
    std::fflush(stdout);
}

// From the process's own status: ru_maxrss would also count the parent's resident memory at the
// moment it forked this process.
void ShownProbe::peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("VmHWM:"))
                std::printf("%s\n", line.mid(6).trimmed().split(' ').value(0).constData());
        }
    }
    std::fflush(stdout);
}

bool ShownProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Runs once this paint has been flushed to the window.
        QTimer::singleShot(0, this, [] {
            stamp();
            peakMemory();
            QCoreApplication::quit();
        });
    }
    return QObject::eventFilter(watched, event);
}
