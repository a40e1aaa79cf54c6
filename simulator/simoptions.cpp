#include "simoptions.h"

#include "simdevice.h"
#include "wireframe.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>
#include <random>

namespace {

struct KindName
{
    Fault::Kind kind;
    const char *name;
};

const KindName kindNames[] = {
    {Fault::DropRequest, "drop-request"},
    {Fault::DropReply, "drop-reply"},
    {Fault::CorruptCrc, "corrupt-crc"},
    {Fault::WrongEcho, "wrong-echo"},
    {Fault::Status, "status"},
    {Fault::ShortPayload, "short-payload"},
    {Fault::Latency, "latency"},
    {Fault::Split, "split"},
    {Fault::Noise, "noise"},
    {Fault::StrayStart, "stray-start"},
    {Fault::TooLong, "too-long"},
};

QString kindName(Fault::Kind kind)
{
    for (const KindName &k : kindNames) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return QString();
}

QString allKindNames()
{
    QStringList names;
    for (const KindName &k : kindNames)
        names.append(QLatin1String(k.name));
    return names.join(QStringLiteral(", "));
}

QString modeText(quint8 mode)
{
    switch (mode) {
    case Luminaire::Standby:
        return QStringLiteral("standby (30 %)");
    case Luminaire::Alarm:
        return QStringLiteral("alarm (100 %)");
    default:
        return QStringLiteral("off");
    }
}

} // namespace

void SimOptions::addTo(QCommandLineParser &parser)
{
    parser.addOptions({
        {QStringLiteral("serial"),
         QStringLiteral("The luminaire's serial number, 16 hex digits (default 0123456789ABCDEF)."),
         QStringLiteral("hex")},
        {QStringLiteral("firmware"),
         QStringLiteral("Firmware version: text such as 1.04 (the default), raw bytes as "
                        "hex:01040000, or none for a luminaire that cannot report it."),
         QStringLiteral("version")},
        {QStringLiteral("temperature"),
         QStringLiteral("Measured temperature in °C, to 1/16 °C (default 25)."),
         QStringLiteral("celsius")},
        {QStringLiteral("mode"),
         QStringLiteral("Light mode at start: off, standby or alarm (default off)."),
         QStringLiteral("mode")},
        {QStringLiteral("baud"),
         QStringLiteral("Line speed (default 9600); on a pseudo-terminal every byte takes 10 "
                        "bit-times at this speed."),
         QStringLiteral("rate")},
        {QStringLiteral("no-pacing"),
         QStringLiteral("On a pseudo-terminal, send replies at once instead of at line speed.")},
        {QStringLiteral("latency"),
         QStringLiteral("Time the luminaire takes before it starts a reply (default 0)."),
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
        {QStringLiteral("faults"),
         QStringLiteral("Comma-separated faults to draw from (default drop-reply,corrupt-crc,"
                        "noise); any of: %1.")
             .arg(allKindNames()),
         QStringLiteral("list")},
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

    if (isSet("serial")) {
        QString digits = value("serial");
        digits.remove(QLatin1Char(' '));
        static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
        if (!hex16.match(digits).hasMatch())
            return fail(
                QStringLiteral("--serial \"%1\": expected 16 hex digits").arg(value("serial")));
        serialNumber = QByteArray::fromHex(digits.toLatin1());
    }

    if (isSet("firmware")) {
        const QString text = value("firmware");
        if (text == QLatin1String("none")) {
            firmwareVersion.reset();
        } else if (text.startsWith(QLatin1String("hex:"))) {
            QString digits = text.mid(4);
            digits.remove(QLatin1Char(' '));
            static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
            if (!hex.match(digits).hasMatch())
                return fail(
                    QStringLiteral("--firmware \"%1\": expected hex:, then pairs of hex digits")
                        .arg(text));
            firmwareVersion = QByteArray::fromHex(digits.toLatin1());
        } else {
            const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
            });
            if (text.isEmpty() || !ascii)
                return fail(QStringLiteral("--firmware \"%1\": expected printable ASCII text, "
                                           "hex:BYTES or none")
                                .arg(text));
            firmwareVersion = text.toLatin1();
        }
        if (firmwareVersion && firmwareVersion->size() > WireFrame::MaxReplyPayload)
            return fail(QStringLiteral("--firmware: at most %1 bytes fit in a reply")
                            .arg(WireFrame::MaxReplyPayload));
    }

    if (isSet("temperature")) {
        bool ok = false;
        const double celsius = value("temperature").toDouble(&ok);
        const double sixteenths = std::round(celsius * 16);
        if (!ok || !std::isfinite(celsius) || sixteenths < -32768 || sixteenths > 32767)
            return fail(QStringLiteral("--temperature \"%1\": expected °C from -2048 to 2047.9")
                            .arg(value("temperature")));
        temperature = qint16(sixteenths);
    }

    if (isSet("mode")) {
        const QString mode = value("mode").toLower();
        if (mode == QLatin1String("off") || mode == QLatin1String("0"))
            lightMode = Luminaire::Off;
        else if (mode == QLatin1String("standby") || mode == QLatin1String("30"))
            lightMode = Luminaire::Standby;
        else if (mode == QLatin1String("alarm") || mode == QLatin1String("100"))
            lightMode = Luminaire::Alarm;
        else
            return fail(
                QStringLiteral("--mode \"%1\": expected off, standby or alarm").arg(value("mode")));
    }

    if (isSet("baud")) {
        bool ok = false;
        baudRate = value("baud").toInt(&ok);
        if (!ok || baudRate < 50 || baudRate > 4'000'000)
            return fail(QStringLiteral("--baud \"%1\": expected a line speed from 50 to 4000000")
                            .arg(value("baud")));
    }
    pacing = !isSet("no-pacing");

    if (isSet("latency")) {
        bool ok = false;
        latencyMs = value("latency").toInt(&ok);
        if (!ok || latencyMs < 0 || latencyMs > 60'000)
            return fail(QStringLiteral("--latency \"%1\": expected milliseconds from 0 to 60000")
                            .arg(value("latency")));
    }

    echo = isSet("echo");
    if (isSet("latency-timer")) {
        bool ok = false;
        latencyTimerMs = value("latency-timer").toInt(&ok);
        if (!ok || latencyTimerMs < 0 || latencyTimerMs > 255)
            return fail(
                QStringLiteral("--latency-timer \"%1\": expected milliseconds from 0 to 255")
                    .arg(value("latency-timer")));
    }

    if (isSet("fault-rate")) {
        bool ok = false;
        faultRate = value("fault-rate").toDouble(&ok);
        if (!ok || !(faultRate >= 0 && faultRate <= 1))
            return fail(QStringLiteral("--fault-rate \"%1\": expected a probability from 0 to 1")
                            .arg(value("fault-rate")));
    }

    if (isSet("faults")) {
        faultKinds.clear();
        const QStringList names = value("faults").split(QLatin1Char(','));
        for (const QString &name : names) {
            const auto it = std::find_if(
                std::begin(kindNames), std::end(kindNames),
                [&name](const KindName &k) { return name.trimmed() == QLatin1String(k.name); });
            if (it == std::end(kindNames))
                return fail(QStringLiteral("--faults: unknown fault \"%1\"; known: %2")
                                .arg(name, allKindNames()));
            faultKinds.append(it->kind);
        }
    }

    if (isSet("seed")) {
        bool ok = false;
        seed = value("seed").toUInt(&ok);
        if (!ok)
            return fail(QStringLiteral("--seed \"%1\": expected a whole number from 0 to %2")
                            .arg(value("seed"))
                            .arg(std::numeric_limits<quint32>::max()));
    } else {
        seed = std::random_device()();
    }
    return true;
}

void SimOptions::applyTo(SimDevice &device) const
{
    device.modifyLuminaire([this](Luminaire &l) {
        l.setSerialNumber(serialNumber);
        l.setFirmwareVersion(firmwareVersion);
        l.setTemperature(temperature);
        l.setLightMode(lightMode);
    });
    device.setBaudRate(pacing ? baudRate : 0);
    device.setReplyLatency(latencyMs);
    device.setEcho(echo);
    device.setLatencyTimer(latencyTimerMs);
    if (faultRate > 0)
        device.setRandomFaults(seed, faultRate, faultKinds);
    else
        device.stopRandomFaults();
}

QStringList SimOptions::summary() const
{
    QString firmware = QStringLiteral("firmware version not supported");
    if (firmwareVersion)
        firmware = QStringLiteral("firmware %1")
                       .arg(QString::fromLatin1(firmwareVersion->toHex(' ').toUpper()));
    if (firmwareVersion && !firmwareVersion->isEmpty()) {
        QByteArray text = *firmwareVersion;
        while (text.endsWith('\0'))
            text.chop(1);
        const bool printable =
            !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](char c) {
                return quint8(c) >= 0x20 && quint8(c) <= 0x7E;
            });
        if (printable)
            firmware = QStringLiteral("firmware \"%1\"").arg(QString::fromLatin1(text));
    }
    QStringList adapter;
    if (echo)
        adapter.append(QStringLiteral("echoes the tool's bytes"));
    if (latencyTimerMs > 0)
        adapter.append(QStringLiteral("hands bytes over every %1 ms").arg(latencyTimerMs));
    QStringList kinds;
    for (Fault::Kind kind : faultKinds)
        kinds.append(kindName(kind));
    QStringList lines{
        QStringLiteral("serial number %1, %2, %3 °C, light %4")
            .arg(QString::fromLatin1(serialNumber.toHex(' ').toUpper()), firmware)
            .arg(temperature / 16.0, 0, 'f', 2)
            .arg(modeText(lightMode)),
        QStringLiteral("reply latency %1 ms; ").arg(latencyMs) +
            (faultRate > 0 ? QStringLiteral("faults %1 with probability %2, seed %3")
                                 .arg(kinds.join(QLatin1Char(',')))
                                 .arg(faultRate)
                                 .arg(seed)
                           : QStringLiteral("no faults")),
    };
    if (!adapter.isEmpty())
        lines.append(QStringLiteral("adapter ") + adapter.join(QStringLiteral(", ")));
    return lines;
}
