#ifndef LOGREADER_H
#define LOGREADER_H

#include "mainwindow.h"

#include <QList>
#include <QString>

class QTextBrowser;

// One line of the window's log as the operator sees it: its kind told by weight and colour,
// its text without time stamp, indentation or mark.
struct LogLine
{
    MainWindow::LogKind kind;
    QString text;
    QString time;

    bool operator==(const LogLine &other) const { return kind == other.kind && text == other.text; }
};

QList<LogLine> readLog(const QTextBrowser *log);
QList<LogLine> readLog(const MainWindow &window);
char *toString(const LogLine &line);

#endif // LOGREADER_H
