/*
 * Gives each kind of log entry a fixed name, a mark and a plain-text line. logKindNamed() reverses
 * logKindName() by trying the listed kinds in turn, so the names are written in one place only.
 */
#include "logkind.h"
#include "timeformat.h"

namespace {

// A kind left out of this list would still get a name, but that name could not be read back.
const LogKind allKinds[] = {LogKind::Title, LogKind::Info, LogKind::Success, LogKind::Warning,
                            LogKind::Error};

} // namespace

QString logKindName(LogKind kind)
{
    switch (kind) {
    case LogKind::Title:
        return QStringLiteral("title");
    case LogKind::Info:
        return QStringLiteral("info");
    case LogKind::Success:
        return QStringLiteral("success");
    case LogKind::Warning:
        return QStringLiteral("warning");
    case LogKind::Error:
        return QStringLiteral("error");
    }
    return {};
}

// The match is exact, including case: "Error" gives nothing.
std::optional<LogKind> logKindNamed(const QString &name)
{
    for (LogKind kind : allKinds) {
        if (logKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

QString logMark(LogKind kind)
{
    switch (kind) {
    case LogKind::Title:
        break;
    case LogKind::Info:
        return QStringLiteral("·");
    case LogKind::Success:
        return QStringLiteral("✓");
    case LogKind::Warning:
        return QStringLiteral("!");
    case LogKind::Error:
        return QStringLiteral("✗");
    }
    return {};
}

QString plainLogLine(LogKind kind, const QString &text, const QTime &time)
{
    // Only a title carries the time; the entries under it are indented and marked instead.
    if (kind == LogKind::Title)
        return TimeFormat::logTime(time) + QStringLiteral("  ") + text;
    return QStringLiteral("    ") + logMark(kind) + QLatin1Char(' ') + text;
}
