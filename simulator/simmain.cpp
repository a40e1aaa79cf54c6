/*
 * Runs one simulated luminaire as a command-line program: the options are parsed, the stop signals
 * blocked, the device opened and set up, and a header printed. From then on the traffic callback
 * prints what the device reports while the main thread sleeps in sigwait(). Both print through
 * printLine(), and a stop signal destroys the device before the final line is written.
 */
#include "simdevice.h"
#include "simoptions.h"
#include "wireframe.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTime>

#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace {

// Held for a whole line, so that text from the traffic callback and from main() cannot interleave.
std::mutex outputMutex;

void printLine(const QString &line)
{
    std::lock_guard lock(outputMutex);
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // When stdout is a pipe or a file it is fully buffered; without the flush a reader would see
    // the traffic late.
    std::fflush(stdout);
}

// Returns the exit status, so that main() can report an error and leave in one return statement.
int fail(const QString &error)
{
    std::fputs(qPrintable(QStringLiteral("luminaire-sim: %1\n").arg(error)), stderr);
    return 2;
}

void printTraffic(SimDevice::Direction direction, const QByteArray &bytes, const QString &meaning)
{
    // All strings go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign in the meaning is not taken for a marker.
    printLine(QStringLiteral("%1 %2 %3  %4")
                  .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")),
                       direction == SimDevice::Direction::Received ? QStringLiteral("rx")
                                                                   : QStringLiteral("tx"),
                       bytes.isEmpty() ? QStringLiteral("-") : WireFrame::hex(bytes), meaning));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("luminaire-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated luminaire on the RS-485 protocol. It answers on a new "
                       "pseudo-terminal, whose path it prints, or on a serial device, and prints "
                       "every frame it receives (rx) and sends (tx). Stop it with Ctrl+C."));
    parser.addHelpOption();
    SimOptions::addTo(parser);
    const QCommandLineOption deviceOption(
        QStringLiteral("device"),
        QStringLiteral("Answer on this serial device (raw, 8N1 at --baud) instead of a new "
                       "pseudo-terminal."),
        QStringLiteral("path"));
    parser.addOption(deviceOption);

    SimOptions options;
    if (!options.parse(parser, QCoreApplication::arguments()))
        return fail(options.errorString());

    // Blocked before the luminaire's thread starts, so that only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const bool onDevice = parser.isSet(deviceOption);
    if (onDevice && (options.echo || options.latencyTimerMs > 0))
        return fail(QStringLiteral("--echo and --latency-timer model the tool's adapter on a "
                                   "pseudo-terminal; on a device the adapter is real"));
    std::unique_ptr<SimDevice> device;
    if (onDevice)
        device = std::make_unique<SimDevice>(parser.value(deviceOption), options.baudRate);
    else
        device = std::make_unique<SimDevice>();
    if (!device->isOpen())
        return fail(
            QStringLiteral("cannot open %1: %2")
                .arg(onDevice ? parser.value(deviceOption) : QStringLiteral("a pseudo-terminal"),
                     device->errorString()));
    // On a device the bus may talk at once; nothing it says should go unshown.
    device->setTrafficCallback(printTraffic);
    options.applyTo(*device);
    // applyTo() has just set a pacing rate, so this must come after it: the UART already spaces
    // the bytes, and pacing would delay them a second time.
    if (onDevice)
        device->setBaudRate(0);

    QStringList header{QStringLiteral("Simulated luminaire on %1").arg(device->portName())};
    for (const QString &line : options.summary())
        header.append(QStringLiteral("  ") + line);
    header.append(QStringLiteral("  ") +
                  (onDevice         ? QStringLiteral("%1 baud, 8N1").arg(options.baudRate)
                   : options.pacing ? QStringLiteral("paced at %1 baud, 8N1").arg(options.baudRate)
                                    : QStringLiteral("not paced")));
    header.append(QStringLiteral("Stop with Ctrl+C."));
    printLine(header.join(QLatin1Char('\n')));

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Destroying the device ends its thread, so no traffic line can follow the closing message.
    device.reset();
    printLine(QStringLiteral("Stopped by %1")
                  .arg(signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM")));
    return 0;
}
