#ifndef LOGHTML_H
#define LOGHTML_H

#include "logcolours.h"
#include "logkind.h"

#include <QString>

// How a log entry looks: in the window's log, and in a luminaire's history in the register
// window. A title is bold behind its time; the other entries are indented, marked and coloured
// by their kind.
class LogHtml
{
public:
    static QString line(LogKind kind, const QString &text, const QString &time,
                        const LogColours &colours = LogColours::light());
};

#endif // LOGHTML_H
