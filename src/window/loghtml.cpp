/*
 * Builds one log entry's HTML, escaping its text so that markup characters show literally.
 */
#include "loghtml.h"

QString LogHtml::line(LogKind kind, const QString &text, const QString &time,
                      const LogColours &colours)
{
    const QString escaped = text.toHtmlEscaped();
    // Given no colour, so recolouring passes it by and the palette's text colour applies.
    if (kind == LogKind::Title)
        return QStringLiteral("<b>%1&nbsp;&nbsp;%2</b>").arg(time, escaped);
    const QString marked = logMark(kind) + QLatin1Char(' ') + escaped;
    return QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<span style='color:%1'>%2</span>")
        .arg(colours.kind(kind).name(), marked);
}
