/*
 * Turns command-line text into checked settings for a simulated luminaire and hands them to a
 * SimDevice. addTo() declares the options, parse() deals with syntax errors and help and then lets
 * read() convert and range-check each value, and applyTo() and summary() pass on or describe the
 * result. An option that is not given keeps its member's initial value, except the seed, which is
 * then drawn at random. The first bad value stops the reading and leaves its message for
 * errorString(); members read before it stay changed, so the settings should be used only after
 * parse() has returned true.
 */
#include "simoptions.h"

#include "simdevice.h"
#include "wireframe.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Joined with a bare comma, the names form a list that --faults accepts back.
QString faultNames(const QList<Fault::Kind> &kinds, const QString &separator)
{
    QStringList names;
    for (Fault::Kind kind : kinds)
        names.append(Fault::name(kind));
    return names.join(separator);
}

// Pairs of hex digits, with spaces anywhere; nothing for anything else.
std::optional<QByteArray> fromHex(QString digits)
{
    // QByteArray::fromHex() skips characters that are not hex digits and pads an odd count, so the
    // result is encoded again and compared: "123" decodes to 01 23, which reads back as "0123" and
    // is refused.
    digits.remove(QLatin1Char(' '));
    const QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    if (digits.isEmpty() || bytes.toHex() != digits.toLatin1().toLower())
        return std::nullopt;
    return bytes;
}

// Empty text does not count as printable. Bytes above 0x7F fail whether char is signed (they are
// negative) or unsigned (they exceed 0x7E).
bool isPrintable(const QByteArray &text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

} // namespace

void SimOptions::addTo(QCommandLineParser &parser)
{
    // A fresh object supplies the defaults shown in the help, so the text follows the member
    // initialisers.
    const SimOptions defaults;
    QString faults = QStringLiteral("Comma-separated faults to draw from (default %1):")
                         .arg(faultNames(defaults.faultKinds, QStringLiteral(",")));
    for (Fault::Kind kind : Fault::randomKinds())
        faults += QStringLiteral("\n%1: %2").arg(Fault::name(kind), Fault::help(kind));

    parser.addOptions({
        {QStringLiteral("serial"),
         QStringLiteral("The luminaire's serial number, 16 hex digits (default %1).")
             .arg(QString::fromLatin1(defaults.serialNumber.toHex().toUpper())),
         QStringLiteral("hex")},
        {QStringLiteral("firmware"),
         QStringLiteral("Firmware version: text such as 1.04 (the default), raw bytes as "
                        "hex:01040000, or none for a luminaire that cannot report it."),
         QStringLiteral("version")},
        {QStringLiteral("temperature"),
         QStringLiteral("Measured temperature in °C, to 1/16 °C (default %1).")
             .arg(defaults.temperature / 16.0),
         QStringLiteral("celsius")},
        {QStringLiteral("mode"),
         QStringLiteral("Light mode at start: off, standby or alarm (default %1).")
             .arg(Luminaire::lightModeName(defaults.lightMode)),
         QStringLiteral("mode")},
        {QStringLiteral("baud"),
         QStringLiteral("Line speed (default %1); on a pseudo-terminal every byte takes 10 "
                        "bit-times at this speed.")
             .arg(defaults.baudRate),
         QStringLiteral("rate")},
        {QStringLiteral("no-pacing"),
         QStringLiteral("On a pseudo-terminal, send replies at once instead of at line speed.")},
        {QStringLiteral("latency"),
         QStringLiteral("Time the luminaire takes, from the last byte of a request on the "
                        "line, before it starts its reply (default 0)."),
         QStringLiteral("ms")},
        {QStringLiteral("echo"),
         QStringLiteral("Model a half-duplex adapter that hears itself: every byte the tool "
                        "writes comes back to it, at line speed, ahead of the reply.")},
        {QStringLiteral("latency-timer"),
         QStringLiteral("Model a USB adapter: bytes reach the tool in bursts, when this timer "
                        "ticks or %1 bytes are waiting (default 0: at once; FTDI adapters use 16).")
             .arg(SimDevice::UsbPacketBytes),
         QStringLiteral("ms")},
        {QStringLiteral("fault-rate"),
         QStringLiteral("Probability, 0 to 1, that a request meets a fault (default 0)."),
         QStringLiteral("p")},
        {QStringLiteral("faults"), faults, QStringLiteral("list")},
        {QStringLiteral("seed"),
         QStringLiteral("Seed for the faults, to repeat a session (default: a new one, shown)."),
         QStringLiteral("n")},
    });
}

bool SimOptions::fail(const QString &error)
{
    m_error = error;
    return false;
}

// Parses the whole command line, showing help and exiting when asked for it.
bool SimOptions::parse(QCommandLineParser &parser, const QStringList &arguments)
{
    // Unlike process(), parse() only returns false on an error, which lets the caller print it in
    // its own form; in exchange, help has to be handled here. showHelp() does not return.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"")
                        .arg(parser.positionalArguments().constFirst()));
    return read(parser);
}

bool SimOptions::read(const QCommandLineParser &parser)
{
    const auto value = [&parser](const char *name) { return parser.value(QLatin1String(name)); };
    const auto isSet = [&parser](const char *name) { return parser.isSet(QLatin1String(name)); };
    // Always returns false, so that a check can report the value and give up in one statement.
    const auto invalid = [&](const char *name, const char *expected) {
        return fail(QStringLiteral("--%1 \"%2\": expected %3")
                        .arg(QLatin1String(name), value(name), QString::fromUtf8(expected)));
    };
    // Leaves target alone when the option is not given.
    const auto number = [&](const char *name, qint64 low, qint64 high, const char *expected,
                            auto &target) {
        if (!isSet(name))
            return true;
        bool ok = false;
        const qint64 n = value(name).toLongLong(&ok);
        // Compared as a 64-bit number, before the cast narrows it to the target's type, so an
        // oversized value is refused rather than wrapped.
        if (!ok || n < low || n > high)
            return invalid(name, expected);
        target = std::remove_reference_t<decltype(target)>(n);
        return true;
    };

    if (isSet("serial")) {
        const auto bytes = fromHex(value("serial"));
        if (!bytes || bytes->size() != Luminaire::SerialNumberSize)
            return invalid("serial", "16 hex digits");
        serialNumber = *bytes;
    }

    if (isSet("firmware")) {
        const QString text = value("firmware");
        // Three forms are accepted: "none" clears the version, "hex:" introduces raw bytes, and
        // anything else is taken as text. A bare "hex:" is refused because fromHex() returns
        // nothing for empty input.
        if (text == QLatin1String("none")) {
            firmwareVersion.reset();
        } else if (text.startsWith(QLatin1String("hex:"))) {
            firmwareVersion = fromHex(text.mid(4));
            if (!firmwareVersion)
                return invalid("firmware", "hex:, then pairs of hex digits");
        } else {
            // Checked as UTF-8, where a character outside ASCII shows up as bytes above 0x7F.
            // toLatin1() could turn it into a question mark, which would pass; after this check
            // the conversion below loses nothing.
            if (!isPrintable(text.toUtf8()))
                return invalid("firmware", "printable ASCII text, hex:BYTES or none");
            firmwareVersion = text.toLatin1();
        }
        if (firmwareVersion && firmwareVersion->size() > WireFrame::MaxReplyPayload)
            return fail(QStringLiteral("--firmware: at most %1 bytes fit in a reply")
                            .arg(WireFrame::MaxReplyPayload));
    }

    if (isSet("temperature")) {
        bool ok = false;
        const double celsius = value("temperature").toDouble(&ok);
        // Rounded to the nearest sixteenth: 21.3 gives 340.8, stored as 341, which is 21.3125 °C.
        // The limits are those of qint16, so 2047.9 becomes 32766 and fits, while 2048 becomes
        // 32768 and is refused.
        const double sixteenths = std::round(celsius * 16);
        if (!ok || !std::isfinite(celsius) || sixteenths < -32768 || sixteenths > 32767)
            return invalid("temperature", "°C from -2048 to 2047.9");
        temperature = qint16(sixteenths);
    }

    if (isSet("mode")) {
        const auto mode = Luminaire::lightModeNamed(value("mode").toLower());
        if (!mode)
            return invalid("mode", "off, standby or alarm");
        lightMode = *mode;
    }

    pacing = !isSet("no-pacing");
    echo = isSet("echo");
    // The chain stops at the first bad value, so the message is about that option.
    if (!number("baud", 50, 4'000'000, "a line speed from 50 to 4000000", baudRate) ||
        !number("latency", 0, 60'000, "milliseconds from 0 to 60000", latencyMs) ||
        !number("latency-timer", 0, 255, "milliseconds from 0 to 255", latencyTimerMs))
        return false;

    if (isSet("fault-rate")) {
        bool ok = false;
        faultRate = value("fault-rate").toDouble(&ok);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!ok || !(faultRate >= 0 && faultRate <= 1))
            return invalid("fault-rate", "a probability from 0 to 1");
    }

    if (isSet("faults")) {
        // A given list replaces the default kinds instead of adding to them. Order and repeated
        // names are kept.
        faultKinds.clear();
        for (const QString &name : value("faults").split(QLatin1Char(','))) {
            const auto kind = Fault::fromName(name.trimmed());
            if (!kind)
                return fail(QStringLiteral("--faults: unknown fault \"%1\"; known: %2")
                                .arg(name, faultNames(Fault::randomKinds(), QStringLiteral(", "))));
            faultKinds.append(*kind);
        }
    }

    // Drawn first because number() leaves the seed alone when the option is missing. summary()
    // shows it when faults are on, so the session can be repeated with --seed.
    if (!isSet("seed"))
        seed = std::random_device()();
    return number("seed", 0, std::numeric_limits<quint32>::max(),
                  "a whole number from 0 to 4294967295", seed);
}

void SimOptions::applyTo(SimDevice &device) const
{
    device.modifyLuminaire([this](Luminaire &l) {
        l.setSerialNumber(serialNumber);
        l.setFirmwareVersion(firmwareVersion);
        l.setTemperature(temperature);
        l.setLightMode(lightMode);
    });
    // A rate of 0 turns pacing off, so the baud rate counts here only while pacing is on.
    device.setBaudRate(pacing ? baudRate : 0);
    device.setReplyLatency(latencyMs);
    device.setEcho(echo);
    device.setLatencyTimer(latencyTimerMs);
    // At rate 0 the random faults are switched off, and the seed and the kinds have no effect.
    if (faultRate > 0)
        device.setRandomFaults(seed, faultRate, faultKinds);
    else
        device.stopRandomFaults();
}

QStringList SimOptions::summary() const
{
    QString firmware = QStringLiteral("firmware version not supported");
    if (firmwareVersion) {
        QByteArray text = *firmwareVersion;
        // Trailing zero bytes are dropped only for the test and the quoted text: 31 2E 30 34 00
        // shows as "1.04". The bytes 01 04 00 00 are still unprintable once shortened, so all four
        // are shown in hex.
        while (text.endsWith('\0'))
            text.chop(1);
        firmware = isPrintable(text)
                       ? QStringLiteral("firmware \"%1\"").arg(QString::fromLatin1(text))
                       : QStringLiteral("firmware %1").arg(WireFrame::hex(*firmwareVersion));
    }
    QStringList adapter;
    if (echo)
        adapter.append(QStringLiteral("echoes the tool's bytes"));
    if (latencyTimerMs > 0)
        adapter.append(QStringLiteral("hands bytes over every %1 ms").arg(latencyTimerMs));
    const QString mode = Luminaire::lightModeName(lightMode);
    // The temperature is turned back from sixteenths, 400 giving 25.00. A light that is not off
    // also shows its mode value as a percentage.
    QStringList lines{
        QStringLiteral("serial number %1, %2, %3 °C, light %4")
            .arg(WireFrame::hex(serialNumber), firmware)
            .arg(temperature / 16.0, 0, 'f', 2)
            .arg(lightMode == Luminaire::LightOff
                     ? mode
                     : QStringLiteral("%1 (%2 %)").arg(mode).arg(lightMode)),
        QStringLiteral("reply latency %1 ms; ").arg(latencyMs) +
            (faultRate > 0 ? QStringLiteral("faults %1 with probability %2, seed %3")
                                 .arg(faultNames(faultKinds, QStringLiteral(",")))
                                 .arg(faultRate)
                                 .arg(seed)
                           : QStringLiteral("no faults")),
    };
    if (!adapter.isEmpty())
        lines.append(QStringLiteral("adapter ") + adapter.join(QStringLiteral(", ")));
    return lines;
}
