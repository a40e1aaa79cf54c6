#include "serversetting.h"
#include "enteredtext.h"
#include "texts.h"

#include <cstring>

#include <QLibrary>
#include <QRegularExpression>
#include <QUrl>

#include <libpq-fe.h>

namespace {

const QString uriSchemes[] = {QStringLiteral("postgresql://"), QStringLiteral("postgres://")};

// Applied to parts already split off, so an encoded separator stays inside its value: the host
// "%2Frun%2Fpg" becomes "/run/pg" and is not cut as a path. A "+" stays a plus.
QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// libpq's quoting for keyword=value strings.
QString quoted(QString value)
{
    // Backslashes go first; in the other order, the one put before a quote would itself be doubled
    // and the quote would end the value early.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

ServerSetting::ServerSetting(const QString &text)
    : m_text(text)
{
    const QString trimmed = text.trimmed();
    // Blank text leaves no keywords and no problem, so it is not reported as a mistake.
    if (trimmed.isEmpty())
        return;
    // From the server dialog, talvera-cli's --register and the settings file alike.
    m_problem = EnteredText::check(trimmed, EnteredText::Field::ServerSetting);
    if (!m_problem.isEmpty())
        return;
    bool uri = false;
    for (const QString &scheme : uriSchemes)
        uri = uri || trimmed.startsWith(scheme, Qt::CaseInsensitive);
    // Text without a known scheme is read as keywords, even a bare host name: "db1" ends in the
    // problem that "db1" has no value.
    if (uri)
        parseUri(trimmed);
    else
        parseKeywords(trimmed);
    // A secret is refused before anything else, so that a setting holding one is never kept.
    refuseSecrets();
    if (m_problem.isEmpty())
        check();
}

// Looks at the shape alone, so a setting accepted here may still have a problem when parsed.
// "host=db1" and " port = 5" match; "/home/ann/a=b" does not, since a slash comes before any
// keyword.
bool ServerSetting::namesServer(const QString &text)
{
    static const QRegularExpression keyword(QStringLiteral("^\\s*[a-z_]+\\s*="));
    const QString trimmed = text.trimmed();
    for (const QString &scheme : uriSchemes) {
        if (trimmed.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    }
    return keyword.match(trimmed).hasMatch();
}

// postgresql://[user@][host][:port][,host[:port]…][/dbname][?keyword=value&…]
void ServerSetting::parseUri(const QString &text)
{
    QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    QString query;
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    QString path;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        path = rest.mid(slash + 1);
        rest.truncate(slash);
    }
    // The last "@" divides, so one typed unencoded in the user name stays with the name.
    if (const qsizetype at = rest.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = rest.left(at);
        rest = rest.mid(at + 1);
        // Tested before decoding, so a colon written as %3A is part of the name. m_secret is set
        // here because the user part never reaches m_keywords, where refuseSecrets() looks.
        if (userInfo.contains(QLatin1Char(':'))) {
            m_problem = Texts::Team::passwordInAddress();
            m_secret = true;
            return;
        }
        if (!userInfo.isEmpty())
            add(QStringLiteral("user"), decoded(userInfo));
    }
    QStringList hosts;
    QStringList ports;
    bool anyPort = false;
    // Splitting an empty string still gives one empty item, so both lists have at least one entry
    // and constFirst() below is valid.
    for (const QString &hostAndPort : rest.split(QLatin1Char(','))) {
        QString host = hostAndPort;
        QString port;
        // An IPv6 address has colons of its own, so the brackets mark where it ends: "[::1]:5433"
        // has its "]" at 4, giving host "::1" and port "5433".
        if (hostAndPort.startsWith(QLatin1Char('['))) {
            const qsizetype close = hostAndPort.indexOf(QLatin1Char(']'));
            if (close < 0) {
                m_problem = Texts::Team::bracketNotClosed(hostAndPort);
                return;
            }
            host = hostAndPort.mid(1, close - 1);
            if (hostAndPort.mid(close + 1).startsWith(QLatin1Char(':')))
                port = hostAndPort.mid(close + 2);
        } else if (const qsizetype colon = hostAndPort.lastIndexOf(QLatin1Char(':')); colon >= 0) {
            host = hostAndPort.left(colon);
            port = hostAndPort.mid(colon + 1);
        }
        hosts.append(decoded(host));
        // An empty port is kept too, so that ports and hosts stay in step; libpq matches the two
        // lists by position and takes an empty entry as the default port.
        ports.append(decoded(port));
        anyPort = anyPort || !port.isEmpty();
    }
    if (hosts.size() > 1 || !hosts.constFirst().isEmpty())
        add(QStringLiteral("host"), hosts.join(QLatin1Char(',')));
    if (anyPort)
        add(QStringLiteral("port"), ports.join(QLatin1Char(',')));
    if (!path.isEmpty())
        add(QStringLiteral("dbname"), decoded(path));
    if (query.isEmpty())
        return;
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Refuses a missing "=" and an empty keyword, but not an empty value. The first "="
        // divides, so "options=-c a=b" keeps the second one in its value.
        if (equals <= 0) {
            m_problem = Texts::Team::addressValueMissing(pair);
            return;
        }
        add(decoded(pair.left(equals)), decoded(pair.mid(equals + 1)));
    }
}

// keyword=value keyword='value with spaces' …, as libpq reads them.
void ServerSetting::parseKeywords(const QString &text)
{
    // Reads one pair per round, and the index only moves forward. The loop ends at the end of the
    // text or at the first fault; pairs added before a fault stay in the list for refuseSecrets()
    // to see.
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipSpaces();
        if (i >= text.size())
            return;
        QString keyword;
        while (i < text.size() && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            keyword += text.at(i++);
        skipSpaces();
        if (i >= text.size() || text.at(i) != QLatin1Char('=')) {
            m_problem = Texts::Team::settingValueMissing(keyword);
            return;
        }
        ++i;
        // Spaces after "=" are skipped as well, so in "host= port=5" the value of host is
        // "port=5".
        skipSpaces();
        QString value;
        if (i < text.size() && text.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const QChar c = text.at(i++);
                // A backslash takes the next character as it is, so \' does not close the value.
                // This undoes what quoted() writes.
                if (c == QLatin1Char('\\') && i < text.size()) {
                    value += text.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) {
                m_problem = Texts::Team::quoteNotClosed(keyword);
                return;
            }
        } else {
            while (i < text.size() && !text.at(i).isSpace()) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\') && i < text.size())
                    value += text.at(i++);
                else
                    value += c;
            }
        }
        // With "=x" the keyword is empty here; check() refuses it later, as its form needs at
        // least one character.
        add(keyword, value);
    }
}

void ServerSetting::add(const QString &keyword, const QString &value)
{
    m_keywords.append({keyword, value});
}

// Keywords are written unquoted by connectOptions(), so their form is checked here; values are
// quoted there and need only be free of what quoting cannot carry.
void ServerSetting::check()
{
    static const QRegularExpression keywordForm(QStringLiteral("^[a-z_]+$"));
    for (const auto &[keyword, value] : std::as_const(m_keywords)) {
        if (!keywordForm.match(keyword).hasMatch()) {
            m_problem = Texts::Team::notAKeyword(keyword);
            return;
        }
        // Qt hands the options to libpq with every ';' turned into a space.
        if (value.contains(QLatin1Char(';')) || value.contains(QChar(0))) {
            // libpq takes a C string, which a zero character, possible through %00 in an address,
            // would cut short.
            m_problem = Texts::Team::semicolonInValue(keyword);
            return;
        }
    }
}

// Runs even after a parsing fault and replaces its message: in "password=x foo" the password is
// reported, not the missing value of foo. Trimming and lower case catch "Password" too, which
// check() would refuse only for its form, without setting m_secret.
void ServerSetting::refuseSecrets()
{
    for (const auto &entry : std::as_const(m_keywords)) {
        const QString keyword = entry.first.trimmed().toLower();
        if (secretKeywords().contains(keyword)) {
            m_problem = keyword == QLatin1String("password")
                            ? Texts::Team::passwordInSetting()
                            : Texts::Team::secretInSetting(keyword);
            m_secret = true;
            return;
        }
    }
}

// Built once, on the first call, and shared from then on. The three names written out are refused
// even where libpq cannot be loaded.
QStringList ServerSetting::secretKeywords()
{
    static const QStringList secrets = [] {
        QStringList list{QStringLiteral("password"), QStringLiteral("sslpassword"),
                         QStringLiteral("oauth_client_secret")};
        // libpq marks a secret with '*', for dialogs to hide as they would a password. It is
        // loaded here, when a setting is first read, rather than with the tool: with its TLS and
        // Kerberos libraries it would be a sixth of the window's memory at start.
        QLibrary libpq(QStringLiteral("pq"), 5);
        // decltype takes only the type from the header, so these lines do not link the tool to
        // libpq; resolve() gives null when the library or the function is not found.
        const auto conndefaults =
            reinterpret_cast<decltype(&PQconndefaults)>(libpq.resolve("PQconndefaults"));
        const auto conninfoFree =
            reinterpret_cast<decltype(&PQconninfoFree)>(libpq.resolve("PQconninfoFree"));
        // Both are needed: the array that PQconndefaults allocates has to be released by libpq
        // itself.
        if (!conndefaults || !conninfoFree)
            return list;
        if (PQconninfoOption *defaults = conndefaults()) {
            // The array ends with an entry whose keyword is null. The names are copied into
            // QStrings, so the list stays valid after the array is freed.
            for (const PQconninfoOption *option = defaults; option->keyword; ++option) {
                const QString keyword = QString::fromLatin1(option->keyword);
                if (option->dispchar && std::strchr(option->dispchar, '*') &&
                    !list.contains(keyword))
                    list.append(keyword);
            }
            conninfoFree(defaults);
        }
        return list;
    }();
    return secrets;
}

QString ServerSetting::value(const QString &keyword) const
{
    QString found;
    for (const auto &[name, value] : m_keywords) {
        if (name == keyword)
            found = value;
    }
    return found;
}

QString ServerSetting::connectOptions() const
{
    Keywords all;
    // The limits go ahead of the options given, which may set their own.
    QString options = QStringLiteral("-c statement_timeout=%1 -c lock_timeout=%2 -c TimeZone=UTC")
                          .arg(StatementTimeoutMs)
                          .arg(LockTimeoutMs);
    // The given "options" are joined to the limits in a single entry; as a second entry they would
    // replace the first in libpq, and the limits would be lost.
    for (const auto &entry : m_keywords) {
        if (entry.first == QLatin1String("options"))
            options += QLatin1Char(' ') + entry.second;
        else
            all.append(entry);
    }
    all.append({QStringLiteral("options"), options});
    const Keywords defaults = {
        {QStringLiteral("connect_timeout"), QString::number(ConnectTimeoutS)},
        {QStringLiteral("application_name"), QStringLiteral("talvera")},
        {QStringLiteral("tcp_user_timeout"), QString::number(TcpUserTimeoutMs)},
        {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("2")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
    };
    for (const auto &entry : defaults) {
        // A default is added only when its keyword is absent, because coming last it would
        // override the given value. "connect_timeout=30" stays 30, and an empty value counts as
        // given.
        const bool given = std::any_of(m_keywords.cbegin(), m_keywords.cend(),
                                       [&](const auto &k) { return k.first == entry.first; });
        if (!given)
            all.append(entry);
    }
    QStringList pairs;
    for (const auto &[keyword, value] : std::as_const(all))
        pairs.append(keyword + QLatin1Char('=') + quoted(value));
    return pairs.join(QLatin1Char(' '));
}

// Builds a label for people, not for connecting: the "localhost" it falls back to is not added to
// connectOptions(). "host=db1 port=5432 dbname=reg" is shown as "db1:5432/reg".
QString ServerSetting::shown() const
{
    const QString service = value(QStringLiteral("service"));
    if (!service.isEmpty())
        return Texts::Team::service(service);
    QString host = value(QStringLiteral("host"));
    if (host.isEmpty())
        host = value(QStringLiteral("hostaddr"));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString port = value(QStringLiteral("port"));
    // With several hosts the port is left out, since after "db1,db2" it would seem to belong to
    // the last one alone.
    if (!port.isEmpty() && !host.contains(QLatin1Char(',')))
        host += QLatin1Char(':') + port;
    const QString database = value(QStringLiteral("dbname"));
    return database.isEmpty() ? host : host + QLatin1Char('/') + database;
}
