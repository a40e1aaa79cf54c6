#ifndef LOGCOLOURS_H
#define LOGCOLOURS_H

#include "logkind.h"

#include <QColor>

#include <array>

class QPalette;
class QTextBrowser;
class QTextDocument;

// The log's page, its text and each kind's colour. Under a light desktop they are the log's own
// fixed colours on white; under a dark one the page and text are the desktop's, and each kind's
// colour is a light shade of its own hue that reads on that page (4.5:1 at least, as WCAG AA asks
// of text).
class LogColours
{
public:
    static LogColours light();
    static LogColours forPalette(const QPalette &palette);
    // A palette whose text is lighter than its page.
    static bool isDark(const QPalette &palette);

    bool dark() const { return m_dark; }
    QColor page() const { return m_page; }
    QColor text() const { return m_text; }
    // No colour of its own for a title: it takes the text's.
    QColor kind(LogKind kind) const;
    // The colours of a log already written, changed from one set to another.
    static void recolour(QTextDocument *document, const LogColours &from, const LogColours &to);
    // A log's page and lines made to follow the palette; `shown` is what its lines were written
    // in, and becomes what they are now.
    static void apply(QTextBrowser *log, const QPalette &palette, LogColours &shown);

    static double contrast(const QColor &a, const QColor &b);
    static constexpr double ReadableContrast = 4.5;

    bool operator==(const LogColours &other) const;

private:
    bool m_dark = false;
    QColor m_page;
    QColor m_text;
    // Info, Success, Warning, Error.
    std::array<QColor, 4> m_kinds;
};

#endif // LOGCOLOURS_H
