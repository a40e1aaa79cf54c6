#ifndef STOPSIGNALS_H
#define STOPSIGNALS_H

#include <QObject>
#include <QString>

#include <atomic>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, kill, a closed terminal, the end of a desktop session) as a
// request to stop that the program answers in its own time: the exchange under way ends and the
// luminaire goes back to address 0, instead of the program dying with the luminaire at the work
// address. The handler does no more than set a flag, which blocking work polls, and write a byte
// that a socket notifier turns into stopRequested() for an event loop. A third signal ends the
// program at once, as the signal's default would, for someone who must have it gone now; a second
// one changes nothing, so a reset under way is never cut short by a repeated Ctrl+C or a SIGHUP
// that follows a SIGTERM. SIGQUIT keeps its default: an immediate dump, without the reset.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    // First thing in main, before anything can reach the line: a signal that arrives while the
    // program starts still ends in a stop, not in the signal's default. Also makes a write to a
    // pipe nobody reads any more fail instead of killing the program.
    static void install();
    // Set by the first stop signal. Anything else that must end the work the same way, such as
    // output that cannot be written, may set it too.
    static std::atomic<bool> &stopFlag();
    // The first stop signal that arrived, or 0.
    static int caught();
    static QString signalName(int signal);

    // Watches for the signals from the event loop of the thread it is created on; a signal that
    // arrived before is reported as soon as that loop runs.
    explicit StopSignals(QObject *parent = nullptr);

signals:
    void stopRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

#endif // STOPSIGNALS_H
