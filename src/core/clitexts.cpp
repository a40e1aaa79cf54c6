/*
 * Words what the command-line tool says in Russian: the help for its options, the long text after
 * that help, and the messages for a wrong command line or a run that went badly. The functions
 * share no state and neither print nor decide anything: the caller finds the condition, passes the
 * values in and gets back a QString. Values reach the text either through numbered markers filled
 * by arg or by being appended after a fixed beginning. Limits, option names and exit codes are
 * typed into the texts by hand, so a change in behaviour has to be carried over here as well.
 */
#include "texts.h"

namespace Texts {

QString Cli::description()
{
    return QStringLiteral(
        "Читает серийный номер светильника, переключает режим света, измеряет "
        "температуру, читает версию прошивки и проверяет светильник по линии RS-485.");
}

QString Cli::portOption()
{
    return QStringLiteral("Последовательный порт: имя из списка (ttyUSB0, COM5) или путь "
                          "к устройству (/dev/ttyUSB0).");
}

QString Cli::serialOption()
{
    return QStringLiteral(
        "Серийный номер светильника: 16 шестнадцатеричных цифр, пробелы допускаются.");
}

QString Cli::listPortsOption()
{
    // The five names in brackets are a promise to scripts that read the JSON, so they have to stay
    // equal to the keys of the objects printed for each port.
    return QStringLiteral("Показать порты, которые можно открыть сейчас; с --json — объектами "
                          "(name, path, description, vendorId, productId).");
}

QString Cli::jsonOption()
{
    return QStringLiteral(
        "Выводить по одному объекту JSON в строке: на каждую команду или каждый порт.");
}

QString Cli::keepGoingOption()
{
    return QStringLiteral("Выполнять остальные команды, если одна не удалась.");
}

QString Cli::traceOption()
{
    return QStringLiteral("Выводить байты на линии в stderr.");
}

// The default path is passed in rather than typed here, so the help can show the real place on
// this computer. The option takes two kinds of value, a file or a server connection, and may be
// given once for each; oneServer() and oneFile() word the refusal of a second value of the same
// kind.
QString Cli::registerOption(const QString &defaultPath)
{
    return QStringLiteral("Записывать в этот файл реестра вместо общего (%1); если указано "
                          "подключение PostgreSQL (postgresql://USER@HOST/DB?sslmode=…, "
                          "postgres://…, service=ИМЯ или другие пары ключ=значение libpq), ещё и "
                          "отправлять записи в этот реестр бригады. Укажите дважды для обоих.")
        .arg(defaultPath);
}

QString Cli::sendRegisterOption()
{
    return QStringLiteral("Отправить записи, ждущие сервера реестра бригады, и выйти (порт не "
                          "открывается).");
}

QString Cli::noRegisterOption()
{
    return QStringLiteral("Ничего не записывать в реестр.");
}

QString Cli::placeOption()
{
    return QStringLiteral("Записать в реестр, где висит светильник.");
}

QString Cli::noteOption()
{
    return QStringLiteral("Записать в реестр примечание о светильнике.");
}

QString Cli::exportRegisterOption()
{
    return QStringLiteral(
        "Записать светильники реестра в FILE в формате CSV (порт не открывается).");
}

QString Cli::searchOption()
{
    return QStringLiteral(
        "С --export-register: только светильники, у которых серийный номер, место "
        "или примечание содержит TEXT.");
}

QString Cli::sinceOption()
{
    // The day given is itself included, as it is in untilOption(), so --since 2024-05-31 --until
    // 2024-05-31 describes one whole day and not an empty period.
    return QStringLiteral("С --export-register: только светильники, встреченные в DATE или позже "
                          "(местное время; 2024-05-01 или 01.05.2024).");
}

QString Cli::untilOption()
{
    return QStringLiteral("С --export-register: только светильники, встреченные в DATE или раньше "
                          "(весь день, местное время; 2024-05-31 или 31.05.2024).");
}

// The option comes without its dashes, which the text adds: "since" and "31.13.2024" give "--since
// «31.13.2024» — не дата …". Both values go into a single arg call, which fills the markers in one
// pass, so a typed "%1" or "%2" is shown as typed instead of being taken for a marker.
QString Cli::badDate(const QString &option, const QString &given)
{
    return QStringLiteral("--%1 «%2» — не дата (2024-05-31 или 31.05.2024)").arg(option, given);
}

QString Cli::periodWithExport()
{
    return QStringLiteral("--since и --until указываются вместе с --export-register");
}

// Meant for a start strictly later than the end: both days belong to the period, so equal dates
// still leave one day between them.
QString Cli::sinceAfterUntil()
{
    return QStringLiteral("--since позже --until: между ними нет ни одного дня");
}

QString Cli::backupRegisterOption()
{
    return QStringLiteral("Записать резервную копию реестра в FILE и выйти (порт не открывается): "
                          "одна целостная копия, пока другие программы продолжают записывать; "
                          "копия перечитывается, прежде чем считается записанной.");
}

QString Cli::restoreRegisterOption()
{
    return QStringLiteral("Сделать копию FILE реестром и выйти (порт не открывается): копия "
                          "сначала проверяется; прежний реестр сохраняется рядом под именем с "
                          "датой. Не выполняется, пока реестр открыт другой программой.");
}

// The list comes from the caller, so this line follows the commands it passes: "serial" and "off"
// give "serial, off.". An empty list would leave only the full stop.
QString Cli::commandsArgument(const QStringList &commands)
{
    return commands.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Unlike commandsArgument(), this text has its commands typed in, so a new command or exit code
// must be added by hand. The 30% and 100% repeat LightMode::Standby and LightMode::Alarm, and the
// work address 1 appears again in mayBeAtWorkAddress().
QString Cli::helpTail()
{
    return QStringLiteral(R"(
Команды выполняются по порядку на одном светильнике:
  serial        прочитать серийный номер (на линии должен быть только один светильник)
  off           выключить свет
  standby       дежурный свет, 30%
  alarm         свет тревоги, 100%
  temperature   измерить температуру
  version       прочитать версию прошивки
  check         проверить светильник по плану проверки (см. ниже)
Все команды, кроме serial и check, называют светильник по серийному номеру: укажите --serial
или поставьте serial перед ними. На время работы каждая команда даёт светильнику адрес 1 на
шине и затем возвращает его на адрес 0.

Каждый запуск записывается в реестр светильников, общий с окном, если не указан --no-register:
каждая команда со своими строками и значениями, каждый ответивший светильник с последними
значениями.
  talvera-cli --port ttyUSB0 --place "Корпус 2, этаж 3" --note "над дверью" serial version
  talvera-cli --export-register luminaires.csv --search "этаж 3"
  talvera-cli --export-register may.csv --since 2024-05-01 --until 31.05.2024

Резервная копия реестра и перенос на другой компьютер: копия — один файл, она пишется, пока
окно и другие запуски продолжают записывать; при восстановлении заменяемый реестр остаётся
рядом под именем с датой. Восстановление ждёт, пока окно и другие запуски закроют реестр.
  talvera-cli --backup-register /media/usb/talvera-register.sqlite
  talvera-cli --restore-register /media/usb/talvera-register.sqlite

С общим реестром бригады на сервере PostgreSQL каждая запись сначала сохраняется в локальном
реестре и отправляется в фоне; что сервер не принял до выхода, ждёт в локальном реестре
следующего запуска (stderr говорит, сколько). Пароль берётся из ~/.pgpass или файла служб,
никогда не из командной строки.
  talvera-cli --register postgresql://bench1@db.example/talvera?sslmode=require --port ttyUSB0 serial
  talvera-cli --register service=talvera --send-register

Коды выхода:
  0    все команды выполнены (предупреждения допускаются)
  1    команда не выполнена; проверка не завершена (светильник не проверен); с
       --export-register, --due, --backup-register или --restore-register: реестр или копию
       не удалось прочитать или записать (о повреждённом сказано отдельно)
  2    ошибка в командной строке (на линию ничего не отправлено); также текст, не принятый в
       --place, --note или --search (управляющий знак, знак направления текста, длиннее
       предела), и файл, указанный как реестр или копия, который ими не является (оставлен
       как был)
  3    порт не открывается
  4    вывод не записывается (закрытый канал, полный диск, закрытый stdout): запуск
       останавливается, светильник возвращается на адрес 0, остаток журнала идёт в stderr
  5    светильник не подтвердил возврат на адрес 0: он может остаться на адресе 1, где с ним
       столкнётся назначение следующего светильника; команда serial найдёт его там и вернёт
       (важнее 1, 6 и 8; менее важен, чем 4 и 130)
  6    check: светильник не годен
  7    --export-register или --due с реестром бригады, сервер которого не ответил за 10 с
       или не был прочитан: вместо него прочитан реестр этого компьютера, stderr говорит
       почему
  8    check: протокол проверки (--certificate) не сохранён; stderr говорит, куда и почему
       (светильник не годен — по-прежнему 6)
  130  остановлено по Ctrl+C, SIGTERM или SIGHUP: текущий обмен завершается, и светильник
       сначала возвращается на адрес 0; второй сигнал ничего не меняет, третий завершает
       программу сразу
  Ctrl+\ (SIGQUIT) завершает программу сразу, не возвращая светильник на адрес 0.

Примеры:
  talvera-cli --list-ports
  talvera-cli --port ttyUSB0 serial
  talvera-cli --port /dev/ttyUSB0 --json serial alarm temperature version off
  talvera-cli --port COM5 --serial "0123 4567 89AB CDEF" standby
)");
}

// The separator closes one pair of quotes and opens the next, while the text supplies the
// outermost pair: "COM1" and "COM5" give "(«COM1», «COM5»)". The option name again comes without
// dashes.
QString Cli::givenTwice(const QString &option, const QStringList &values)
{
    return QStringLiteral("--%1 указан больше одного раза («%2»)")
        .arg(option, values.join(QStringLiteral("», «")));
}

QString Cli::listPortsAlone()
{
    return QStringLiteral("--list-ports не принимает ни порта, ни команд");
}

// The options that clash are spelled out, so another option that needs the register has to be
// added to this list too.
QString Cli::noRegisterAlone()
{
    return QStringLiteral(
        "--no-register ничего не записывает: с ним нельзя указать --register, --place, "
        "--note, --export-register, --send-register, --backup-register, "
        "--restore-register или --due");
}

// Together with oneFile() this leaves one combination of two values for --register: a server and a
// file, as registerOption() tells the user.
QString Cli::oneServer()
{
    return QStringLiteral("--register называет не больше одного сервера");
}

QString Cli::oneFile()
{
    return QStringLiteral("--register называет не больше одного файла");
}

// The reason is appended rather than passed through arg, so percent signs in it, as in an escaped
// connection address, remain untouched.
QString Cli::badServer(const QString &problem)
{
    return QStringLiteral("--register: ") + problem;
}

QString Cli::sendNeedsServer()
{
    return QStringLiteral("--send-register нужен --register с сервером");
}

QString Cli::sendAlone()
{
    return QStringLiteral(
        "--send-register не принимает порта, команд, --place, --note и --export-register");
}

QString Cli::exportAlone()
{
    return QStringLiteral("--export-register не принимает порта, команд, --place и --note");
}

QString Cli::searchWithExport()
{
    return QStringLiteral("--search указывается вместе с --export-register");
}

QString Cli::backupOrRestore()
{
    return QStringLiteral("--backup-register и --restore-register указываются по одному");
}

QString Cli::copyAlone()
{
    return QStringLiteral("--backup-register и --restore-register не принимают порта, команд, "
                          "--place, --note, --export-register, --send-register и --search");
}

// --register is still allowed beside a copy, but only to name the local file; a server address
// there is what this message refuses.
QString Cli::copyOfLocalOnly()
{
    return QStringLiteral("--backup-register и --restore-register копируют реестр этого "
                          "компьютера: --register называет его файл, а не сервер");
}

// The reason follows a colon in the same sentence, so it should start in lower case and bring its
// own details, such as the path. notListed() is built the same way.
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
    return QStringLiteral(
               "--serial «%1» — не серийный номер (16 шестнадцатеричных цифр, пробелы допускаются)")
        .arg(given);
}

// The known commands follow in brackets, separated by spaces as they would be typed: "of" with
// "serial" and "off" gives "неизвестная команда «of» (serial off)". The single arg call leaves
// markers inside the mistyped word alone.
QString Cli::unknownCommand(const QString &given, const QStringList &commands)
{
    return QStringLiteral("неизвестная команда «%1» (%2)")
        .arg(given, commands.join(QLatin1Char(' ')));
}

QString Cli::portRequired()
{
    return QStringLiteral("для команд нужен --port");
}

QString Cli::noCommand(const QStringList &commands)
{
    return QStringLiteral("не указана команда (%1)").arg(commands.join(QLatin1Char(' ')));
}

// The command that lacks a serial number opens the message, so in a run of several commands the
// user sees which one needs --serial or an earlier serial.
QString Cli::needsSerialNumber(const QString &command)
{
    return QStringLiteral("%1: нужен --serial или команда serial перед ней").arg(command);
}

QString Cli::fieldsWithoutSerialNumber()
{
    return QStringLiteral("--place и --note не записаны: серийный номер неизвестен");
}

QString Cli::notRecording(const QString &problem)
{
    return QStringLiteral("записи в реестр не ведутся: ") + problem;
}

// Below zero, waiting means that the number of records is not known, and the sentence then goes
// without one. Zero is not special and would be printed as a count. With 3 the line begins "3 зап.
// ждут отправки на сервер реестра …"; the shortened noun spares choosing a Russian plural ending.
QString Cli::leftWaiting(qint64 waiting, const QString &server, const QString &problem)
{
    const QString records =
        waiting < 0 ? QStringLiteral("записи ждут") : QStringLiteral("%1 зап. ждут").arg(waiting);
    QString line = QStringLiteral("%1 отправки на сервер реестра %2 и останутся в локальном "
                                  "реестре до следующей отправки")
                       .arg(records, server);
    // Added after the markers are filled, so percent signs in the server's reason cannot be
    // mistaken for markers. Without a reason the sentence ends with no dangling colon.
    if (!problem.isEmpty())
        line += QStringLiteral(": ") + problem;
    return line;
}

// The source completes the sentence, so it has to be a phrase that agrees with «выгружен», in the
// masculine nominative.
QString Cli::exported(const QString &source)
{
    return QStringLiteral("выгружен ") + source;
}

// Path and reason must stay in one arg call: with two chained calls a file named "a%2.csv" would
// have the reason inserted into its name.
QString Cli::cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("не удалось записать %1: %2").arg(path, why);
}

QString Cli::stoppedBy(const QString &signal)
{
    return QStringLiteral("остановлено сигналом ") + signal;
}

// The port is put into a command the user can copy, so it should be the name this run was started
// with. The command advised is serial because it needs no serial number and, as the help says,
// finds a luminaire left at address 1 and returns it to 0.
QString Cli::mayBeAtWorkAddress(const QString &port)
{
    return QStringLiteral("светильник не подтвердил возврат на адрес 0 и, возможно, остался на "
                          "временном адресе 1, где следующий светильник столкнётся с ним: "
                          "проверьте линию и выполните talvera-cli --port %1 serial — команда "
                          "найдёт его на адресе 1 и вернёт на адрес 0")
        .arg(port);
}

// The closing words promise that the rest of the log is "here", so this line has to go to the same
// stream as that rest, and before it; the help names stderr.
QString Cli::outputLost(const QString &why)
{
    return QStringLiteral("вывод не записывается (%1): запуск останавливается; остаток журнала "
                          "— здесь")
        .arg(why);
}

} // namespace Texts
