#include "logreader.h"
#include "operatortexts.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

static MainWindow::LogKind kindOfColour(const QString &colour, QChar mark)
{
    struct Style
    {
        const char *colour;
        QChar mark;
        MainWindow::LogKind kind;
    };
    static const Style styles[] = {{"#666666", QChar(0x00B7), MainWindow::Info},
                                   {"#1a7f37", QChar(0x2713), MainWindow::Success},
                                   {"#b36b00", QChar('!'), MainWindow::Warning},
                                   {"#c62828", QChar(0x2717), MainWindow::Error}};
    for (const Style &style : styles) {
        if (colour == QLatin1String(style.colour) && mark == style.mark)
            return style.kind;
    }
    qWarning() << "unexpected log style" << colour << mark;
    return MainWindow::Title;
}

QList<LogLine> readLog(const QTextBrowser *log)
{
    // The register window's history dates its titles as well.
    static const QRegularExpression title(
        QStringLiteral("^((?:\\d\\d\\.\\d\\d\\.\\d{4} )?\\d\\d:\\d\\d:\\d\\d)\u00a0\u00a0(.*)$"));
    static const QString indent(4, QChar(0x00A0));

    QList<LogLine> lines;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (text.isEmpty())
            continue;
        const QTextCharFormat format = block.begin().fragment().charFormat();
        if (format.fontWeight() == QFont::Bold) {
            const QRegularExpressionMatch match = title.match(text);
            lines.append({MainWindow::Title, match.captured(2), match.captured(1)});
            continue;
        }
        QTextBlock::iterator it = block.begin();
        QTextFragment fragment = it.fragment();
        while (!(it.atEnd()) && fragment.text().startsWith(QChar(0x00A0)) &&
               fragment.text().trimmed().isEmpty()) {
            ++it;
            fragment = it.fragment();
        }
        const QString colour = fragment.charFormat().foreground().color().name();
        if (!text.startsWith(indent) || text.size() < indent.size() + 2)
            qWarning() << "unexpected log line" << text;
        const QChar mark = text.at(indent.size());
        lines.append({kindOfColour(colour, mark), text.mid(indent.size() + 2), QString()});
    }
    return lines;
}

QList<LogLine> readLog(const MainWindow &window)
{
    return readLog(window.findChild<QTextBrowser *>(QString::fromLatin1(Widget::logView)));
}

char *toString(const LogLine &line)
{
    static const char *names[] = {"Title", "Info", "Success", "Warning", "Error"};
    return QTest::toString(
        QStringLiteral("%1: %2").arg(QLatin1String(names[line.kind]), line.text));
}
