#include "stopsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

struct NamedSignal
{
    int number;
    const char *name;
};

const NamedSignal stopSignals[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
#ifdef Q_OS_UNIX
    {SIGHUP, "SIGHUP"},
#endif
};

constexpr int SignalsThatEndAtOnce = 3;

std::atomic<bool> stopAsked{false};
std::atomic<int> firstSignal{0};
std::atomic<int> signalCount{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "touched from a signal handler");

// The handler writes to the first end, the notifier reads the second.
int wakeEnds[2] = {-1, -1};

void restoreDefault(int signal)
{
#ifdef Q_OS_UNIX
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
#else
    std::signal(signal, SIG_DFL);
#endif
}

// Only async-signal-safe calls here.
extern "C" void onStopSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    stopAsked = true;
    if (signalCount.fetch_add(1) + 1 >= SignalsThatEndAtOnce) {
        // Held back while this handler runs, it then meets the default action.
        restoreDefault(signal);
        std::raise(signal);
    }
#ifdef Q_OS_UNIX
    if (wakeEnds[0] >= 0) {
        const char byte = 0;
        // A full socket already has a wake-up waiting.
        [[maybe_unused]] const ssize_t written = ::write(wakeEnds[0], &byte, 1);
    }
#else
    std::signal(signal, onStopSignal);
#endif
    errno = savedErrno;
}

} // namespace

void StopSignals::install()
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, wakeEnds) != 0)
        wakeEnds[0] = wakeEnds[1] = -1;

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    // Blocking serial I/O carries on through a signal; the flag is looked at between exchanges.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const NamedSignal &stop : stopSignals)
        sigaddset(&action.sa_mask, stop.number);

    sigset_t unblock;
    sigemptyset(&unblock);
    for (const NamedSignal &stop : stopSignals) {
        struct sigaction previous = {};
        sigaction(stop.number, nullptr, &previous);
        // Ignored from the start means someone wants it so: nohup, or a shell's background job.
        if (previous.sa_handler == SIG_IGN)
            continue;
        sigaction(stop.number, &action, nullptr);
        sigaddset(&unblock, stop.number);
    }
    // A signal sent while the program was starting with them blocked is answered now.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);

    std::signal(SIGPIPE, SIG_IGN);
#else
    for (const NamedSignal &stop : stopSignals)
        std::signal(stop.number, onStopSignal);
#endif
}

std::atomic<bool> &StopSignals::stopFlag()
{
    return stopAsked;
}

int StopSignals::caught()
{
    return firstSignal;
}

QString StopSignals::signalName(int signal)
{
    for (const NamedSignal &stop : stopSignals) {
        if (stop.number == signal)
            return QLatin1String(stop.name);
    }
    return QStringLiteral("signal %1").arg(signal);
}

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (wakeEnds[1] < 0)
        return;
    m_notifier = new QSocketNotifier(wakeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(wakeEnds[1], bytes, sizeof bytes) > 0) {
        }
        emit stopRequested();
    });
#endif
}
