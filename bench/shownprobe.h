#ifndef SHOWNPROBE_H
#define SHOWNPROBE_H

#include <QObject>

// Prints the monotonic clock, in nanoseconds, on stdout at each stamp() and once the watched
// window has painted for the first time; then the process's peak resident memory, and quits.
class ShownProbe : public QObject
{
    Q_OBJECT

public:
    explicit ShownProbe(QObject *window);

    static void stamp();
    static void peakMemory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_painted = false;
};

#endif // SHOWNPROBE_H
