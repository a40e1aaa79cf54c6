/*
 * Runs the given commands one after another over one serial port and turns what Operations signals
 * into log lines or into one JSON object a command. run opens the port, connects the signals and
 * hands each command to runCommand, which starts the operation and then reads what the signals
 * left in m_entries and m_values. So a result counts for its command only when it is signalled
 * before the operation returns. serialNumber outlives the single command: once read or given, it
 * serves those that follow.
 */
#include "clisession.h"
#include "serial.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTime>

#include <cstdio>

namespace {

struct CommandInfo
{
    CliSession::Command command;
    const char *name;
};

// The one list of command names: parsing, printing and the usage message all read it, the last in
// this order. A Command without a row here cannot be given by name, and a new one also needs a
// case in runCommand.
const CommandInfo commandTable[] = {
    {CliSession::Command::SerialNumber, "serial"},     {CliSession::Command::Off, "off"},
    {CliSession::Command::Standby, "standby"},         {CliSession::Command::Alarm, "alarm"},
    {CliSession::Command::Temperature, "temperature"}, {CliSession::Command::Version, "version"},
};

// Gives the words of the "kind" field in the JSON entries, so changing one changes what scripts
// reading the output get.
QString kindName(Operations::LogKind kind)
{
    switch (kind) {
    case Operations::Title:
        return QStringLiteral("title");
    case Operations::Info:
        return QStringLiteral("info");
    case Operations::Success:
        return QStringLiteral("success");
    case Operations::Warning:
        return QStringLiteral("warning");
    case Operations::Error:
        return QStringLiteral("error");
    }
    return {};
}

// Every line goes out at once, so that a script reading the pipe sees each step as it happens.
void printLine(FILE *stream, const QByteArray &line)
{
    // Written by its length, so a zero byte inside the line would not cut it short.
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Two digits a byte with leading zeros kept: the bytes 0A F3 give "0AF3".
QString hexSerialNumber(const QByteArray &serialNumber)
{
    return QString::fromLatin1(serialNumber.toHex().toUpper());
}

} // namespace

// The match is exact and case-sensitive: "off" is found, "Off" gives nullopt.
std::optional<CliSession::Command> CliSession::commandNamed(const QString &name)
{
    for (const CommandInfo &info : commandTable) {
        if (name == QLatin1String(info.name))
            return info.command;
    }
    return std::nullopt;
}

QString CliSession::commandName(Command command)
{
    for (const CommandInfo &info : commandTable) {
        if (info.command == command)
            return QLatin1String(info.name);
    }
    return {};
}

QStringList CliSession::commandNames()
{
    QStringList names;
    for (const CommandInfo &info : commandTable)
        names.append(QLatin1String(info.name));
    return names;
}

QString CliSession::usageProblem() const
{
    if (port.isEmpty())
        return QStringLiteral("--port is required to run commands");
    if (commands.isEmpty())
        return QStringLiteral("no command given (%1)").arg(commandNames().join(QLatin1Char(' ')));
    // True once a serial number is known at this point of the list, so the order matters: "serial
    // off" passes, while "off serial" without --serial is refused at "off".
    bool named = serialNumber.has_value();
    for (Command command : commands) {
        if (command == Command::SerialNumber)
            named = true;
        else if (!named)
            return QStringLiteral("%1 needs --serial or the serial command before it")
                .arg(commandName(command));
    }
    return {};
}

CliSession::ExitCode CliSession::run(const std::atomic<bool> &stop)
{
    // Declared before operations, which holds a pointer to it, and therefore destroyed after it.
    Serial serial;
    Operations operations(&serial);
    operations.setStopFlag(&stop);
    // A stop that came this early ends the run before the port is touched.
    if (stop)
        return Stopped;

    QStringList openingErrors;
    // What is logged while opening is kept apart, as show would put it on standard output among
    // the log lines. It goes to standard error if the port does not open and is dropped otherwise.
    // The connection is cut before the lasting ones are made, so later messages do not gather
    // here.
    const QMetaObject::Connection opening = QObject::connect(
        &operations, &Operations::logged,
        [&openingErrors](Operations::LogKind, const QString &text) { openingErrors.append(text); });
    const bool opened = operations.openPort(port, Operations::BaudRate);
    QObject::disconnect(opening);
    if (!opened) {
        for (const QString &text : std::as_const(openingErrors))
            printLine(stderr, "talvera-cli: " + text.toUtf8());
        return PortUnavailable;
    }

    QObject::connect(&operations, &Operations::logged,
                     [this](Operations::LogKind kind, const QString &text) { show(kind, text); });
    // A number that was read replaces one given before, and the commands after it use the new one.
    // An empty reading leaves the earlier number as it was.
    QObject::connect(&operations, &Operations::serialNumberRead, [this](const QByteArray &read) {
        if (!read.isEmpty())
            serialNumber = read;
    });
    // An unknown previous mode is written as null rather than left out, so the key is there
    // whenever a state was set.
    QObject::connect(&operations, &Operations::lightStateSet, [this](int previous, uchar mode) {
        m_values.insert(QStringLiteral("previousMode"),
                        previous == Operations::UnknownMode ? QJsonValue() : QJsonValue(previous));
        m_values.insert(QStringLiteral("mode"), mode);
    });
    QObject::connect(&operations, &Operations::temperatureMeasured, [this](double celsius) {
        m_values.insert(QStringLiteral("temperatureCelsius"), celsius);
    });
    QObject::connect(&operations, &Operations::firmwareVersionRead, [this](const QString &version) {
        m_values.insert(QStringLiteral("firmwareVersion"), version);
    });

    bool failed = false;
    for (Command command : std::as_const(commands)) {
        // Looked at between commands; operations was given the same flag for the time a command is
        // under way.
        if (stop)
            break;
        if (!runCommand(command, operations)) {
            // With keepGoing the later commands still run, but one failure is enough for the whole
            // run to return CommandFailed.
            failed = true;
            if (!keepGoing)
                break;
        }
    }
    serial.closePort();
    // Asked before `failed`, so a run that was both stopped and had a failed command returns
    // Stopped.
    if (stop)
        return Stopped;
    return failed ? CommandFailed : Succeeded;
}

// Success is judged by the log alone: the command failed if any entry it left is an Error, while a
// Warning does not count against it.
bool CliSession::runCommand(Command command, Operations &operations)
{
    // Emptied for each command; otherwise "temperature version" would repeat temperatureCelsius in
    // the second object, and an old error would fail every later command.
    m_entries.clear();
    m_values = QJsonObject();
    // With its offset from UTC, so that logs from machines in other time zones line up.
    const QDateTime now = QDateTime::currentDateTime();
    // A local QDateTime is written in ISO form without an offset. The conversion keeps the same
    // moment but makes the text end in, say, +03:00.
    const QDateTime start = now.toOffsetFromUtc(now.offsetFromUtc());
    QElapsedTimer timer;
    timer.start();

    // Shows the title first, then runs the step at the address that runAtWorkAddress passes to it.
    // Without a serial number nothing is sent, and the Error entry makes the command fail. The
    // steps hold locals of runCommand by reference, so they must not be kept beyond this call.
    const auto atWorkAddress = [&](const QString &title, const std::function<void(uchar)> &step) {
        show(Operations::Title, title);
        // Only after a failed serial command, when told to keep going.
        if (!serialNumber)
            show(Operations::Error,
                 QStringLiteral("Серийный номер неизвестен: его не удалось прочитать"));
        else
            operations.runAtWorkAddress(*serialNumber, step);
    };
    switch (command) {
    case Command::SerialNumber:
        show(Operations::Title, Operations::serialNumberTitle());
        operations.readSerialNumber();
        break;
    case Command::Off:
    case Command::Standby:
    case Command::Alarm: {
        // Whatever is neither Off nor Standby becomes LightAlarm, so a further light command
        // sharing this case needs its own branch here.
        const uchar mode = command == Command::Off       ? Serial::LightOff
                           : command == Command::Standby ? Serial::LightStandby
                                                         : Serial::LightAlarm;
        atWorkAddress(Operations::lightStateTitle(mode),
                      [&](uchar address) { operations.setLightState(address, mode); });
        break;
    }
    case Command::Temperature:
        atWorkAddress(Operations::temperatureTitle(),
                      [&](uchar address) { operations.measureTemperature(address); });
        break;
    case Command::Version:
        atWorkAddress(Operations::firmwareVersionTitle(),
                      [&](uchar address) { operations.readFirmwareVersion(address); });
        break;
    }

    const bool ok = std::none_of(m_entries.cbegin(), m_entries.cend(),
                                 [](const Entry &e) { return e.kind == Operations::Error; });
    if (json) {
        QJsonObject object{
            {QStringLiteral("command"), commandName(command)},
            {QStringLiteral("ok"), ok},
            {QStringLiteral("start"), start.toString(Qt::ISODateWithMs)},
            {QStringLiteral("durationMs"), timer.elapsed()},
            {QStringLiteral("serialNumber"),
             serialNumber ? QJsonValue(hexSerialNumber(*serialNumber)) : QJsonValue()},
        };
        // Inserting replaces a key already present, so a measured value must not be named like one
        // of the fixed fields above, such as "ok" or "start".
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            object.insert(it.key(), it.value());
        QJsonArray entries;
        for (const Entry &entry : std::as_const(m_entries))
            entries.append(QJsonObject{{QStringLiteral("kind"), kindName(entry.kind)},
                                       {QStringLiteral("text"), entry.text}});
        object.insert(QStringLiteral("entries"), entries);
        // One compact object on one line, written when the command has ended, so a reader can
        // split the output at line breaks.
        printLine(stdout, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    return ok;
}

void CliSession::show(Operations::LogKind kind, const QString &text)
{
    // Kept in both output forms, because runCommand decides from the entries whether the command
    // succeeded. Only the plain form prints at once; with json the text waits for the command's
    // object.
    m_entries.append({kind, text});
    if (!json)
        printLine(stdout, Operations::plainLine(kind, text, QTime::currentTime()).toUtf8());
}
