/*
 * Builds the Russian wording for the register's file, its column titles and the team server,
 * putting the caller's paths, names and counts into fixed sentences. Nothing is stored, so calls
 * may come in any order. Clauses in lower case without a full stop are made to stand behind a
 * prefix: cause() or schemaVersion() fits into serverProblem(), a refused setting into
 * settingProblem(). headline() takes a finished problem apart again at its first line break.
 */
#include "texts.h"

namespace Texts {

QString Register::localSource(const QString &path)
{
    return QStringLiteral("локальный реестр %1").arg(path);
}

QString Register::folderNotMade(const QString &folder)
{
    return QStringLiteral("не удалось создать папку %1").arg(folder);
}

// Both values go in with one arg call, which fills %1 and %2 in a single pass: a path such as
// a%2b.db keeps its own %2 instead of having the reason put there. The other messages with a path
// and a reason do the same.
QString Register::notOpened(const QString &path, const QString &why)
{
    return QStringLiteral("не удалось открыть %1: %2").arg(path, why);
}

QString Register::notRead(const QString &path, const QString &why)
{
    return QStringLiteral("не удалось прочитать %1: %2").arg(path, why);
}

QString Register::notWritten(const QString &path, const QString &why)
{
    return QStringLiteral("не удалось записать в %1: %2").arg(path, why);
}

QString Register::notConfigured(const QString &path, const QString &why)
{
    return QStringLiteral("не удалось настроить %1: %2").arg(path, why);
}

QString Register::notUpgraded(const QString &path, const QString &why)
{
    return QStringLiteral("не удалось обновить %1: %2").arg(path, why);
}

QString Register::writtenByNewerVersion(const QString &path)
{
    return QStringLiteral("%1 записан более новой версией программы").arg(path);
}

QString Register::damagedNotRenamed(const QString &path)
{
    return QStringLiteral("%1 повреждён, и его не удалось переименовать").arg(path);
}

QString Register::damagedSetAside(const QString &path, const QString &aside, qint64 luminaires,
                                  qint64 records, qint64 checks, bool whole)
{
    // The first arg call takes the two lowest places, %1 and %2, and each later one the lowest
    // place left, so the calls must keep this order. Counts of 12, 340 and 7 read светильники
    // (12), записи операций и правок (340) and проверки (7). They stand in brackets so that no
    // Russian noun has to agree with them.
    QString text = QStringLiteral("Файл реестра %1 повреждён: он сохранён как %2, начат новый "
                                  "реестр. В новый реестр перенесены светильники (%3), записи "
                                  "операций и правок (%4) и проверки (%5)")
                       .arg(path, aside)
                       .arg(luminaires)
                       .arg(records)
                       .arg(checks);
    // The suffix is a text of its own: its arg belongs to this literal alone, so its %1 is the
    // file set aside, not the register. It opens with a semicolon because the sentence above is
    // left without a full stop.
    if (!whole)
        text += QStringLiteral("; часть записей прочитать не удалось, они остались только в %1")
                    .arg(aside);
    return text;
}

QString Register::damagedInUse(const QString &path, const QString &why)
{
    return QStringLiteral("реестр %1 занят другой программой, проверить его сейчас не удалось "
                          "(%2); он оставлен как есть")
        .arg(path, why);
}

QString Register::outcomeSuccess()
{
    return QStringLiteral("успешно");
}

QString Register::outcomeWarning()
{
    return QStringLiteral("с предупреждением");
}

QString Register::outcomeError()
{
    return QStringLiteral("ошибка");
}

QString Register::outcomeAddressNotReset()
{
    return QStringLiteral("адрес не сброшен");
}

// Without a default label the compiler can point out an enumerator that has no title; a value
// outside the enum falls through to the empty string.
QString Register::column(Column column)
{
    switch (column) {
    case Column::SerialNumber:
        return QStringLiteral("Серийный номер");
    case Column::Place:
        return QStringLiteral("Место");
    case Column::Note:
        return QStringLiteral("Примечание");
    case Column::Firmware:
        return QStringLiteral("Прошивка");
    case Column::FirmwareVersion:
        return QStringLiteral("Версия прошивки");
    case Column::Temperature:
        return QStringLiteral("Температура, °C");
    case Column::TemperatureMeasured:
        return QStringLiteral("Температура измерена");
    case Column::Mode:
        return QStringLiteral("Режим");
    case Column::PreviousMode:
        return QStringLiteral("Режим до");
    case Column::LastOperation:
        return QStringLiteral("Последняя операция");
    case Column::Outcome:
        return QStringLiteral("Результат");
    case Column::FirstSeen:
        return QStringLiteral("Впервые");
    case Column::LastSeen:
        return QStringLiteral("Последний раз");
    case Column::Started:
        return QStringLiteral("Начало");
    case Column::Duration:
        return QStringLiteral("Длительность, мс");
    case Column::Operation:
        return QStringLiteral("Операция");
    case Column::Port:
        return QStringLiteral("Порт");
    case Column::Host:
        return QStringLiteral("Компьютер");
    case Column::User:
        return QStringLiteral("Пользователь");
    case Column::Log:
        return QStringLiteral("Журнал");
    }
    return {};
}

// Each sentence names the fault first and, after a dash, what to do or what happens next. It has
// no full stop and starts in lower case, so that serverProblem can put the server's name ahead of
// it.
QString Team::cause(Cause cause)
{
    switch (cause) {
    // This sentence sends the reader to the server's own text, so that text has to be shown along
    // with it, as the three-argument serverProblem allows.
    case Cause::ServerError:
        return QStringLiteral("сервер ответил ошибкой — покажите её текст (подсказка к строке "
                              "состояния) администратору сервера");
    case Cause::WrongPassword:
        return QStringLiteral("вход не принят: неверный пароль или имя пользователя — исправьте "
                              "пароль в файле паролей PostgreSQL (~/.pgpass) или имя в настройке "
                              "сервера");
    case Cause::PasswordNeeded:
        return QStringLiteral("нужен пароль — запишите его в файл паролей PostgreSQL (~/.pgpass)");
    case Cause::NoSuchDatabaseOrRole:
        return QStringLiteral("нет такой базы данных или роли — проверьте их имена в настройке "
                              "сервера");
    case Cause::NoSuchDatabase:
        return QStringLiteral("на сервере нет такой базы данных — проверьте её имя в настройке "
                              "сервера");
    case Cause::NoSuchRole:
        return QStringLiteral("на сервере нет такой роли — проверьте имя пользователя в настройке "
                              "сервера или попросите администратора создать роль");
    // The role's name is spelled out in the text, as server/register.sql is further down, so
    // renaming either on the server side means changing the wording here too.
    case Cause::NoRights:
        return QStringLiteral("у роли нет прав на реестр — попросите администратора включить её "
                              "в talvera_recorder");
    case Cause::HostNotAccepted:
        return QStringLiteral("сервер не пускает эту роль с этого компьютера — попросите "
                              "администратора разрешить вход в pg_hba.conf");
    case Cause::TlsNotOffered:
        return QStringLiteral("сервер не предлагает TLS, а настройка требует его — попросите "
                              "администратора включить TLS на сервере");
    case Cause::CertificateRefused:
        return QStringLiteral("сертификат сервера не принят — положите сертификат, которым он "
                              "подписан, в ~/.postgresql/root.crt и проверьте имя сервера в "
                              "настройке");
    // This cause and the next three tell the technician that records wait on this computer, and
    // ConnectionLost that they will be sent later. The wording holds only while the caller really
    // keeps those records.
    case Cause::Unreachable:
        return QStringLiteral("сервер недоступен — проверьте, что он запущен, и адрес и порт в "
                              "настройке; записи ждут на этом компьютере");
    case Cause::HostNotFound:
        return QStringLiteral("имя сервера не найдено — проверьте адрес в настройке и "
                              "подключение к сети; записи ждут на этом компьютере");
    case Cause::NoAnswer:
        return QStringLiteral("сервер недоступен: нет ответа — проверьте сеть и что сервер "
                              "запущен; записи ждут на этом компьютере");
    case Cause::NoNetwork:
        return QStringLiteral("сервер недоступен: нет сети — подключитесь к сети; записи ждут на "
                              "этом компьютере");
    case Cause::ConnectionLost:
        return QStringLiteral("связь с сервером прервана — записи будут отправлены, когда она "
                              "вернётся");
    case Cause::NoRegister:
        return QStringLiteral("на сервере нет реестра — администратору нужно выполнить на нём "
                              "server/register.sql");
    case Cause::NoDriver:
        return QStringLiteral("нет драйвера PostgreSQL для Qt — установите пакет "
                              "libqt6sql6-psql");
    }
    return {};
}

QString Team::serverProblem(const QString &server, const QString &cause)
{
    return QStringLiteral("Сервер реестра %1: %2").arg(server, cause);
}

// The technician's sentence on the first line, the server's or libpq's own words after it.
QString Team::serverProblem(const QString &server, const QString &cause, const QString &said)
{
    // The first line comes from the two-argument form, so both forms begin alike. headline()
    // relies on this layout: neither the server's name nor the cause may hold a line break, or the
    // headline is cut short.
    return serverProblem(server, cause) + QLatin1Char('\n') + said;
}

QString Team::headline(const QString &problem)
{
    // Takes section 0, up to the first line break. A problem without one comes back whole, and an
    // empty one stays empty.
    return problem.section(QLatin1Char('\n'), 0, 0);
}

// With 3 found and 2 supported the text says that the server's register is version 3 and the
// program works with 2. It advises updating either side, so it reads right whichever number is
// larger.
QString Team::schemaVersion(int found, int supported)
{
    return QStringLiteral("на сервере реестр версии %1, а эта версия программы работает с версией "
                          "%2 — обновите программу или реестр на сервере")
        .arg(found)
        .arg(supported);
}

QString Team::settingProblem(const QString &problem)
{
    return QStringLiteral("Сервер реестра: %1").arg(problem);
}

QString Team::passwordInAddress()
{
    return QStringLiteral("пароль в адресе сервера не хранится: укажите его в файле паролей "
                          "PostgreSQL (~/.pgpass)");
}

QString Team::passwordInSetting()
{
    return QStringLiteral("пароль в настройке сервера не хранится: укажите его в файле паролей "
                          "PostgreSQL (~/.pgpass)");
}

QString Team::bracketNotClosed(const QString &host)
{
    return QStringLiteral("в адресе сервера не закрыта скобка: %1").arg(host);
}

QString Team::addressValueMissing(const QString &keyword)
{
    return QStringLiteral("в адресе сервера нет значения у «%1»").arg(keyword);
}

QString Team::settingValueMissing(const QString &keyword)
{
    return QStringLiteral("в настройке сервера нет значения у «%1»").arg(keyword);
}

QString Team::quoteNotClosed(const QString &keyword)
{
    return QStringLiteral("в настройке сервера не закрыта кавычка у «%1»").arg(keyword);
}

QString Team::notAKeyword(const QString &keyword)
{
    return QStringLiteral("«%1» не параметр подключения PostgreSQL").arg(keyword);
}

QString Team::semicolonInValue(const QString &keyword)
{
    return QStringLiteral("значение «%1» в настройке сервера содержит «;»").arg(keyword);
}

QString Team::service(const QString &name)
{
    // The name main gives служба main, which can take the server's place in serverProblem.
    return QStringLiteral("служба %1").arg(name);
}

} // namespace Texts
