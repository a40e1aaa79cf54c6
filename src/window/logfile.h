#ifndef LOGFILE_H
#define LOGFILE_H

#include "logcolours.h"

#include <QString>

class QTextDocument;

// The window's log in a file: as shown (.html, .htm), or as talvera-cli prints the same lines
// (any other name).
class LogFile
{
public:
    static QString plainText(const QTextDocument *log);
    // Written whole or not at all; empty when it was, otherwise why not. `shown` is what the log's
    // lines are coloured in.
    static QString save(const QString &path, const QTextDocument *log, const LogColours &shown);
};

#endif // LOGFILE_H
