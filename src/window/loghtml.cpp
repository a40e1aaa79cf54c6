#include "loghtml.h"

QString LogHtml::line(LogKind kind, const QString &text, const QString &time)
{
    const QString escaped = text.toHtmlEscaped();
    const QString marked = logMark(kind) + QLatin1Char(' ') + escaped;
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    switch (kind) {
    case LogKind::Title:
        return QStringLiteral("<b>%1&nbsp;&nbsp;%2</b>").arg(time, escaped);
    case LogKind::Info:
        return indent + QStringLiteral("<span style='color:#666666'>%1</span>").arg(marked);
    case LogKind::Success:
        return indent + QStringLiteral("<span style='color:#1a7f37'>%1</span>").arg(marked);
    case LogKind::Warning:
        return indent + QStringLiteral("<span style='color:#b36b00'>%1</span>").arg(marked);
    case LogKind::Error:
        return indent + QStringLiteral("<span style='color:#c62828'>%1</span>").arg(marked);
    }
    return text.toHtmlEscaped();
}
