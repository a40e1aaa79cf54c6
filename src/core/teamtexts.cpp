/*
 * Builds more Russian wording for the team server and talvera-cli from the values the caller
 * passes; nothing is stored. A source worded by copySource or Register::localSource is a noun
 * phrase that fits the Cli messages, while copyNotRead adds its own ending to a finished problem.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

QString Team::secretInSetting(const QString &keyword)
{
    return QStringLiteral("«%1» в настройке сервера не хранится: это секрет, укажите его в файле "
                          "служб PostgreSQL (~/.pg_service.conf, доступ только владельцу) и "
                          "подключайтесь через service=ИМЯ; пароль — в файле паролей (~/.pgpass)")
        .arg(keyword);
}

QString Team::secretSettingRemoved(const QString &problem)
{
    return QStringLiteral("Настройка сервера реестра удалена: %1").arg(problem);
}

QString Team::olderSchema(int found, int supported)
{
    return QStringLiteral("схема реестра версии %1, а эта версия программы работает с версией "
                          "%2: обновите реестр на сервере (server/upgrade.sql)")
        .arg(found)
        .arg(supported);
}

// The arg calls follow the sentence, not the parameters: server, then count, then reason. The
// count stands after a colon, so 1, 2 and 5 read equally well without changing the noun.
QString Team::setAside(qint64 count, const QString &server, const QString &reason)
{
    return QStringLiteral("Сервер реестра %1 не принял записей: %2, они отложены на этом "
                          "компьютере — %3")
        .arg(server)
        .arg(count)
        .arg(reason);
}

QString Team::nulNotStored()
{
    return QStringLiteral("в тексте записи есть символ U+0000, а сервер такого текста не хранит");
}

QString Team::recordsResent(const QString &server)
{
    return QStringLiteral("Сервер реестра %1 потерял часть записей этого компьютера (восстановлен "
                          "из старой копии?): они отправляются снова")
        .arg(server);
}

QString Team::copyReading(const QString &server)
{
    return QStringLiteral("Реестр команды на сервере %1 читается; пока показан локальный реестр")
        .arg(server);
}

QString Team::copyNotRead(const QString &problem)
{
    return QStringLiteral("%1; показан локальный реестр").arg(problem);
}

// Both texts go in with one call, so a percent sign in the server's name cannot catch the time.
QString Team::copySource(const QString &server, const QDateTime &readAt)
{
    return QStringLiteral("реестр команды на сервере %1 (прочитан %2)")
        .arg(server, TimeFormat::shownWithSeconds(readAt));
}

QString Team::noAnswerWithin(const QString &server, int seconds)
{
    return QStringLiteral("Сервер реестра %1: нет ответа за %2 с").arg(server).arg(seconds);
}

QString Cli::exportedInstead(const QString &source)
{
    return QStringLiteral("реестр команды не прочитан, выгружен %1").arg(source);
}

// The colon lets source stay in the nominative, as copySource and Register::localSource give it;
// straight after по it would need another case.
QString Cli::listedFrom(const QString &source)
{
    return QStringLiteral("сроки проверки по: %1").arg(source);
}

QString Cli::listedInstead(const QString &source)
{
    return QStringLiteral("реестр команды не прочитан, сроки проверки по: %1").arg(source);
}

} // namespace Texts
