#ifndef LOGLINES_H
#define LOGLINES_H

#include "logreader.h"
#include "operatortexts.h"

#include <QList>
#include <QString>

Q_DECLARE_METATYPE(QList<LogLine>)

using Kind = MainWindow::LogKind;
using Lines = QList<LogLine>;

// Log lines the window tests expect.
inline LogLine line(Kind kind, const QString &text)
{
    return {kind, text, {}};
}

inline const LogLine requestTitle = line(Kind::Title, Expected::requestTitle);
inline const LogLine wiringHint = line(Kind::Info, Expected::wiringHint);
inline const LogLine contact = line(Kind::Info, Expected::contact);
inline const LogLine reset = line(Kind::Info, Expected::addressReset);
inline const LogLine alarmTitle = line(Kind::Title, Expected::modeTitle + Expected::lightAlarm);
inline const LogLine alarmSet =
    line(Kind::Success, Expected::changedMode(Expected::lightOff, Expected::lightAlarm));
inline const LogLine temperatureTitle = line(Kind::Title, Expected::temperatureTitle);
inline const LogLine measuring = line(Kind::Info, Expected::measuring);
inline const LogLine versionTitle = line(Kind::Title, Expected::versionTitle);

// What the simulated luminaire reports unless a test sets otherwise.
inline const QString shownSerial = QStringLiteral("0123 4567 89AB CDEF");
inline const LogLine serialNumberShown = line(Kind::Success, Expected::serialShown + shownSerial);
inline const LogLine versionRead =
    line(Kind::Success, Expected::versionShown + QStringLiteral("1.04"));

#endif // LOGLINES_H
