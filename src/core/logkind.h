#ifndef LOGKIND_H
#define LOGKIND_H

#include <QString>

#include <optional>

class QTime;

// What a line of the log says about the step it tells: a title heads an operation, the others
// follow it as information, success, warning or error. The window colours them, talvera-cli marks
// them, the register keeps them by name.
enum class LogKind { Title, Info, Success, Warning, Error };

// The name the register and talvera-cli's JSON give the kind.
QString logKindName(LogKind kind);
std::optional<LogKind> logKindNamed(const QString &name);
// The sign ahead of a step's text; a title has none.
QString logMark(LogKind kind);
// The line as talvera-cli prints it and a saved text log holds it: a title behind its time, a
// step indented behind its mark.
QString plainLogLine(LogKind kind, const QString &text, const QTime &time);

#endif // LOGKIND_H
