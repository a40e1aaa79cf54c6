#include "texts.h"

namespace Texts {

QString Cli::description()
{
    return QStringLiteral(
        "Reads a luminaire's serial number, switches its light mode, measures its "
        "temperature and reads its firmware version over RS-485.");
}

QString Cli::portOption()
{
    return QStringLiteral("Serial port: a listed name (ttyUSB0, COM5) or a device path "
                          "(/dev/ttyUSB0).");
}

QString Cli::serialOption()
{
    return QStringLiteral("The luminaire's serial number: 16 hex digits, spaces allowed.");
}

QString Cli::listPortsOption()
{
    return QStringLiteral("List the ports that can be opened now, with --json as objects (name, "
                          "path, description, vendorId, productId).");
}

QString Cli::jsonOption()
{
    return QStringLiteral("Print one JSON object a line: one per command, or one per port.");
}

QString Cli::keepGoingOption()
{
    return QStringLiteral("Run the remaining commands after one fails.");
}

QString Cli::traceOption()
{
    return QStringLiteral("Print the bytes on the line to stderr.");
}

QString Cli::registerOption(const QString &defaultPath)
{
    return QStringLiteral("Record to this register file instead of the shared one (%1); or, given "
                          "a PostgreSQL connection (postgresql://USER@HOST/DB?sslmode=…, "
                          "postgres://…, service=NAME or other libpq keyword=value pairs), also "
                          "send the records to that team register. Give it twice for both.")
        .arg(defaultPath);
}

QString Cli::sendRegisterOption()
{
    return QStringLiteral("Send the records waiting for the team register's server and exit (no "
                          "port is opened).");
}

QString Cli::noRegisterOption()
{
    return QStringLiteral("Record nothing to the register.");
}

QString Cli::placeOption()
{
    return QStringLiteral("Record where the luminaire hangs, in the register.");
}

QString Cli::noteOption()
{
    return QStringLiteral("Record a note on the luminaire, in the register.");
}

QString Cli::exportRegisterOption()
{
    return QStringLiteral("Write the register's luminaires as CSV to FILE (no port is opened).");
}

QString Cli::searchOption()
{
    return QStringLiteral("With --export-register: only luminaires whose serial number, place or "
                          "note holds TEXT.");
}

QString Cli::sinceOption()
{
    return QStringLiteral("With --export-register: only luminaires met on or after DATE (local "
                          "time; 2024-05-01 or 01.05.2024).");
}

QString Cli::untilOption()
{
    return QStringLiteral("With --export-register: only luminaires met on or before DATE (the "
                          "whole day, local time; 2024-05-31 or 31.05.2024).");
}

QString Cli::badDate(const QString &option, const QString &given)
{
    return QStringLiteral("--%1 \"%2\" is not a date (2024-05-31 or 31.05.2024)")
        .arg(option, given);
}

QString Cli::periodWithExport()
{
    return QStringLiteral("--since and --until go with --export-register");
}

QString Cli::sinceAfterUntil()
{
    return QStringLiteral("--since is after --until: no day is in between");
}

QString Cli::backupRegisterOption()
{
    return QStringLiteral("Write a backup of the register to FILE and exit (no port is opened): "
                          "one consistent copy, while other programs go on recording, read back "
                          "before it is called written.");
}

QString Cli::restoreRegisterOption()
{
    return QStringLiteral("Make the backup FILE the register and exit (no port is opened): the "
                          "copy is checked first; the register before it is kept beside it "
                          "under a dated name. Refused while another program has it open.");
}

QString Cli::commandsArgument(const QStringList &commands)
{
    return commands.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString Cli::helpTail()
{
    return QStringLiteral(R"(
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
  talvera-cli --export-register may.csv --since 2024-05-01 --until 31.05.2024

Backing the register up, and moving it to another computer: a backup is one file, written
while the window and other runs go on recording; restoring it keeps the register it replaces
beside it under a dated name. Restoring waits for the window and every other run to close it.
  talvera-cli --backup-register /media/usb/talvera-register.sqlite
  talvera-cli --restore-register /media/usb/talvera-register.sqlite

With a team register on a PostgreSQL server, each record is kept locally first and sent in the
background; what the server does not take before the exit waits locally for the next run
(stderr says how many). The password comes from ~/.pgpass or the service file, never from here.
  talvera-cli --register postgresql://bench1@db.example/talvera?sslmode=require --port ttyUSB0 serial
  talvera-cli --register service=talvera --send-register

Exit codes:
  0    every command succeeded (warnings allowed)
  1    a command failed; with --export-register, --due, --backup-register or
       --restore-register: the register or the copy could not be read or written (a damaged
       one is said so)
  2    usage error (nothing sent); also a text refused in --place, --note or --search
       (a control character, a text-direction mark, longer than its limit), and a file
       given as a register or a backup that is not one (left as it was)
  3    the port cannot be opened
  4    the output cannot be written (closed pipe, full disk, closed stdout): the run stops,
       the luminaire is put back at address 0, the rest of the log goes to stderr
  5    a luminaire was not heard taking address 0 again: it may still be at address 1,
       where the next luminaire's assignment collides with it; "serial" finds it there
       and puts it back (before 1, after 4 and 130)
  7    --export-register or --due with a team register whose server did not answer
       within 10 s or could not be read: this computer's register was read instead, and
       stderr says why
  130  stopped by Ctrl+C, SIGTERM or SIGHUP: the exchange under way ends and the luminaire
       is put back at address 0 first; a second signal changes nothing, a third ends the
       tool at once
  Ctrl+\ (SIGQUIT) ends it at once, without putting the luminaire back.

Examples:
  talvera-cli --list-ports
  talvera-cli --port ttyUSB0 serial
  talvera-cli --port /dev/ttyUSB0 --json serial alarm temperature version off
  talvera-cli --port COM5 --serial "0123 4567 89AB CDEF" standby
)");
}

QString Cli::givenTwice(const QString &option, const QStringList &values)
{
    return QStringLiteral("--%1 given more than once (\"%2\")")
        .arg(option, values.join(QStringLiteral("\", \"")));
}

QString Cli::listPortsAlone()
{
    return QStringLiteral("--list-ports takes no port and no commands");
}

QString Cli::noRegisterAlone()
{
    return QStringLiteral("--no-register records nothing: it takes no --register, --place, --note, "
                          "--export-register, --send-register, --backup-register, "
                          "--restore-register or --due");
}

QString Cli::oneServer()
{
    return QStringLiteral("--register names one server at most");
}

QString Cli::oneFile()
{
    return QStringLiteral("--register names one file at most");
}

QString Cli::badServer(const QString &problem)
{
    return QStringLiteral("--register: ") + problem;
}

QString Cli::sendNeedsServer()
{
    return QStringLiteral("--send-register needs --register with a server");
}

QString Cli::sendAlone()
{
    return QStringLiteral(
        "--send-register takes no port, commands, --place, --note or --export-register");
}

QString Cli::exportAlone()
{
    return QStringLiteral("--export-register takes no port, commands, --place or --note");
}

QString Cli::searchWithExport()
{
    return QStringLiteral("--search goes with --export-register");
}

QString Cli::backupOrRestore()
{
    return QStringLiteral("--backup-register and --restore-register go one at a time");
}

QString Cli::copyAlone()
{
    return QStringLiteral("--backup-register and --restore-register take no port, commands, "
                          "--place, --note, --export-register, --send-register or --search");
}

QString Cli::copyOfLocalOnly()
{
    return QStringLiteral("--backup-register and --restore-register copy this computer's "
                          "register: --register names its file, not a server");
}

QString Cli::notExported(const QString &why)
{
    return QStringLiteral("реестр не выгружен: ") + why;
}

QString Cli::notListed(const QString &why)
{
    return QStringLiteral("сроки проверки не выведены: ") + why;
}

QString Cli::badSerialNumber(const QString &given)
{
    return QStringLiteral("--serial \"%1\" is not a serial number (16 hex digits, spaces allowed)")
        .arg(given);
}

QString Cli::unknownCommand(const QString &given, const QStringList &commands)
{
    return QStringLiteral("unknown command \"%1\" (%2)")
        .arg(given, commands.join(QLatin1Char(' ')));
}

QString Cli::portRequired()
{
    return QStringLiteral("--port is required to run commands");
}

QString Cli::noCommand(const QStringList &commands)
{
    return QStringLiteral("no command given (%1)").arg(commands.join(QLatin1Char(' ')));
}

QString Cli::needsSerialNumber(const QString &command)
{
    return QStringLiteral("%1 needs --serial or the serial command before it").arg(command);
}

QString Cli::fieldsWithoutSerialNumber()
{
    return QStringLiteral("--place and --note not recorded: the serial number is unknown");
}

QString Cli::notRecording(const QString &problem)
{
    return QStringLiteral("записи в реестр не ведутся: ") + problem;
}

QString Cli::leftWaiting(qint64 waiting, const QString &server, const QString &problem)
{
    const QString records =
        waiting < 0 ? QStringLiteral("записи ждут") : QStringLiteral("%1 зап. ждут").arg(waiting);
    QString line = QStringLiteral("%1 отправки на сервер реестра %2 и останутся в локальном "
                                  "реестре до следующей отправки")
                       .arg(records, server);
    if (!problem.isEmpty())
        line += QStringLiteral(": ") + problem;
    return line;
}

QString Cli::exported(const QString &source)
{
    return QStringLiteral("выгружен ") + source;
}

QString Cli::cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("cannot write %1: %2").arg(path, why);
}

QString Cli::stoppedBy(const QString &signal)
{
    return QStringLiteral("stopped by ") + signal;
}

QString Cli::mayBeAtWorkAddress(const QString &port)
{
    return QStringLiteral("светильник не подтвердил возврат на адрес 0 и, возможно, остался на "
                          "временном адресе 1, где следующий светильник столкнётся с ним: "
                          "проверьте линию и выполните talvera-cli --port %1 serial — команда "
                          "найдёт его на адресе 1 и вернёт на адрес 0")
        .arg(port);
}

QString Cli::outputLost(const QString &why)
{
    return QStringLiteral("the output cannot be written (%1): stopping; the rest of the log "
                          "follows here")
        .arg(why);
}

} // namespace Texts
