#include "clioutput.h"
#include "clisession.h"
#include "luminaireregister.h"
#include "operations.h"
#include "serial.h"
#include "standardstreams.h"
#include "stopsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSerialPortInfo>

#include <cstdio>
#include <cstdlib>

namespace {

const char examples[] = R"(
Commands, run in the order given on one luminaire:
  serial        read the serial number (only one luminaire may be on the line)
  off           switch the light off
  standby       standby light, 30%
  alarm         alarm light, 100%
  temperature   measure the temperature
  version       read the firmware version
All but serial name the luminaire by its serial number: give --serial, or put serial before them.
Each gives the luminaire bus address 1 while it works and puts it back at address 0.

Every run is recorded in the luminaire register shared with the window, unless --no-register:
each command with its lines and values, each luminaire that answered with its latest values.
  talvera-cli --port ttyUSB0 --place "Корпус 2, этаж 3" --note "над дверью" serial version
  talvera-cli --export-register luminaires.csv --search "этаж 3"

With a team register on a PostgreSQL server, each record is kept locally first and sent in the
background; what the server does not take before the exit waits locally for the next run
(stderr says how many). The password comes from ~/.pgpass or the service file, never from here.
  talvera-cli --register postgresql://bench1@db.example/talvera?sslmode=require --port ttyUSB0 serial
  talvera-cli --register service=talvera --send-register

Exit codes:
  0    every command succeeded (warnings allowed)
  1    a command failed
  2    usage error (nothing sent)
  3    the port cannot be opened
  4    the output cannot be written (closed pipe, full disk, closed stdout): the run stops,
       the luminaire is put back at address 0, the rest of the log goes to stderr
  130  stopped by Ctrl+C, SIGTERM or SIGHUP: the exchange under way ends and the luminaire
       is put back at address 0 first; a second signal changes nothing, a third ends the
       tool at once
  Ctrl+\ (SIGQUIT) ends it at once, without putting the luminaire back.

Examples:
  talvera-cli --list-ports
  talvera-cli --port ttyUSB0 serial
  talvera-cli --port /dev/ttyUSB0 --json serial alarm temperature version off
  talvera-cli --port COM5 --serial "0123 4567 89AB CDEF" standby
)";

int usageError(const QString &message)
{
    CliOutput::printError("talvera-cli: " + message.toUtf8());
    return CliSession::UsageError;
}

int printed(const QByteArray &text)
{
    return CliOutput::print(text) ? CliSession::Succeeded : CliSession::OutputLost;
}

QJsonValue usbId(bool present, quint16 id)
{
    if (!present)
        return QJsonValue::Null;
    // As the window's port list shows them, and lsusb: 0403:6001.
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

QByteArray portJson(const QSerialPortInfo &info)
{
    const QJsonObject object{
        {QStringLiteral("name"), info.portName()},
        {QStringLiteral("path"), info.systemLocation()},
        {QStringLiteral("description"), info.description()},
        {QStringLiteral("vendorId"), usbId(info.hasVendorIdentifier(), info.vendorIdentifier())},
        {QStringLiteral("productId"), usbId(info.hasProductIdentifier(), info.productIdentifier())},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char *argv[])
{
    StandardStreams::guard();
    StopSignals::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvera-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALVERA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads a luminaire's serial number, switches its light mode, measures its "
                       "temperature and reads its firmware version over RS-485."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port: a listed name (ttyUSB0, COM5) or a "
                                                 "device path (/dev/ttyUSB0)."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("The luminaire's serial number: 16 hex digits, spaces allowed."),
        QStringLiteral("HEX"));
    const QCommandLineOption listPorts(
        QStringLiteral("list-ports"),
        QStringLiteral("List the ports that can be opened now, with --json as objects (name, path, "
                       "description, vendorId, productId)."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Print one JSON object a line: one per command, or one per port."));
    const QCommandLineOption keepGoing(
        QStringLiteral("keep-going"),
        QStringLiteral("Run the remaining commands after one fails."));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Print the bytes on the line to stderr."));
    const QCommandLineOption registerFile(
        QStringLiteral("register"),
        QStringLiteral("Record to this register file instead of the shared one (%1); or, given "
                       "a PostgreSQL connection (postgresql://USER@HOST/DB?sslmode=…, "
                       "postgres://…, service=NAME or other libpq keyword=value pairs), also send "
                       "the records to that team register. Give it twice for both.")
            .arg(LuminaireRegister::defaultPath()),
        QStringLiteral("FILE|SERVER"));
    const QCommandLineOption sendRegister(
        QStringLiteral("send-register"),
        QStringLiteral("Send the records waiting for the team register's server and exit (no "
                       "port is opened)."));
    const QCommandLineOption noRegister(QStringLiteral("no-register"),
                                        QStringLiteral("Record nothing to the register."));
    const QCommandLineOption place(
        QStringLiteral("place"),
        QStringLiteral("Record where the luminaire hangs, in the register."),
        QStringLiteral("TEXT"));
    const QCommandLineOption note(
        QStringLiteral("note"), QStringLiteral("Record a note on the luminaire, in the register."),
        QStringLiteral("TEXT"));
    const QCommandLineOption exportRegister(
        QStringLiteral("export-register"),
        QStringLiteral("Write the register's luminaires as CSV to FILE (no port is opened)."),
        QStringLiteral("FILE"));
    const QCommandLineOption search(
        QStringLiteral("search"),
        QStringLiteral("With --export-register: only luminaires whose serial number, place or "
                       "note holds TEXT."),
        QStringLiteral("TEXT"));
    parser.addOptions({port, serial, listPorts, json, keepGoing, trace, registerFile, noRegister,
                       place, note, exportRegister, search, sendRegister});
    // Given twice, the last would win unnoticed and might name the wrong port or luminaire.
    // (--register is the exception: a file and a server may both be given.)
    const QList<QCommandLineOption> singleValued{port, serial, place, note, exportRegister, search};
    parser.addPositionalArgument(QStringLiteral("commands"),
                                 CliSession::commandNames().join(QStringLiteral(", ")) + '.',
                                 QStringLiteral("COMMAND..."));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return printed(parser.helpText().toUtf8() + examples);
    if (parser.isSet(version))
        return printed("talvera-cli " TALVERA_VERSION "\n");
    for (const QCommandLineOption &option : singleValued) {
        const QStringList values = parser.values(option);
        if (values.size() > 1)
            return usageError(
                QStringLiteral("--%1 given more than once (\"%2\")")
                    .arg(option.names().constFirst(), values.join(QStringLiteral("\", \""))));
    }

    if (parser.isSet(listPorts)) {
        if (parser.isSet(port) || !parser.positionalArguments().isEmpty())
            return usageError(QStringLiteral("--list-ports takes no port and no commands"));
        QByteArray list;
        for (const QSerialPortInfo &info : Serial::openablePorts())
            list += (parser.isSet(json) ? portJson(info) : info.portName().toUtf8()) + '\n';
        return printed(list);
    }

    CliSession session;
    if (parser.isSet(noRegister) &&
        (parser.isSet(registerFile) || parser.isSet(place) || parser.isSet(note) ||
         parser.isSet(exportRegister) || parser.isSet(sendRegister)))
        return usageError(QStringLiteral("--no-register records nothing: it takes no --register, "
                                         "--place, --note, --export-register or --send-register"));
    session.recording = !parser.isSet(noRegister);
    for (const QString &value : parser.values(registerFile)) {
        if (ServerSetting::namesServer(value)) {
            if (!session.server.isEmpty())
                return usageError(QStringLiteral("--register names one server at most"));
            session.server = ServerSetting(value);
            if (!session.server.isValid())
                return usageError(QStringLiteral("--register: ") + session.server.problem());
        } else {
            if (!session.registerPath.isEmpty())
                return usageError(QStringLiteral("--register names one file at most"));
            session.registerPath = value;
        }
    }
    if (parser.isSet(sendRegister)) {
        if (session.server.isEmpty())
            return usageError(QStringLiteral("--send-register needs --register with a server"));
        if (parser.isSet(port) || !parser.positionalArguments().isEmpty() || parser.isSet(place) ||
            parser.isSet(note) || parser.isSet(exportRegister))
            return usageError(QStringLiteral("--send-register takes no port, commands, --place, "
                                             "--note or --export-register"));
        return session.sendRegister();
    }
    if (parser.isSet(exportRegister)) {
        if (parser.isSet(port) || !parser.positionalArguments().isEmpty() || parser.isSet(place) ||
            parser.isSet(note))
            return usageError(QStringLiteral("--export-register takes no port, commands, --place "
                                             "or --note"));
        return session.exportRegister(parser.value(exportRegister), parser.value(search));
    }
    if (parser.isSet(search))
        return usageError(QStringLiteral("--search goes with --export-register"));
    if (parser.isSet(place))
        session.place = parser.value(place);
    if (parser.isSet(note))
        session.note = parser.value(note);
    // As the window takes it: a name pasted with a space around it still names the port.
    session.port = parser.value(port).trimmed();
    session.json = parser.isSet(json);
    session.keepGoing = parser.isSet(keepGoing);
    if (parser.isSet(serial)) {
        QByteArray serialNumber;
        if (!SerialNumber::fromText(parser.value(serial), serialNumber))
            return usageError(QStringLiteral("--serial \"%1\" is not a serial number (16 hex "
                                             "digits, spaces allowed)")
                                  .arg(parser.value(serial)));
        session.serialNumber = serialNumber;
    }
    for (const QString &name : parser.positionalArguments()) {
        const std::optional<CliSession::Command> command = CliSession::commandNamed(name);
        if (!command)
            return usageError(QStringLiteral("unknown command \"%1\" (%2)")
                                  .arg(name, CliSession::commandNames().join(QLatin1Char(' '))));
        session.commands.append(*command);
    }
    const QString problem = session.usageProblem();
    if (!problem.isEmpty())
        return usageError(problem);

    if (parser.isSet(trace))
        QLoggingCategory::setFilterRules(QStringLiteral("talvera.line.debug=true"));

    const int code = session.run(StopSignals::stopFlag());
    if (session.sendingLeftRunning()) {
        // The local register is on disk; only a send to a silent server is cut short.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
