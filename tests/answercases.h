#ifndef ANSWERCASES_H
#define ANSWERCASES_H

#include "fault.h"
#include "logreader.h"
#include "simdevice.h"

#include <QJsonValue>
#include <QList>
#include <QMap>

// Answers that come late, are lost after the luminaire acted, or are still being sent when a
// repeat is due: what the tool may say about them, told once for the window and the shell tool.
namespace AnswerCases {

enum class Operation { Alarm, Version };

struct Case
{
    const char *name;
    QList<Operation> operations;
    quint8 modeBefore;
    // The line always runs at 9600 Bd; the luminaire may take its time to answer, and a USB
    // adapter may hand its bytes over on a latency timer.
    int replyLatencyMs;
    int latencyTimerMs;
    QList<Fault> faults;
    QList<LogLine> lines;
    // Requests on the wire, by command code.
    QMap<int, int> requests;
    // What the shell tool reports as the previous mode, one for each light-mode operation.
    QList<QJsonValue> previousModes;
    quint8 modeAfter;
    quint8 addressAfter;
};

const QList<Case> &cases();
// Sets the luminaire and its line up as the case has them, faults queued.
void setUp(const Case &c, SimDevice &device);
QMap<int, int> requestsOnTheWire(const SimDevice &device);

} // namespace AnswerCases

#endif // ANSWERCASES_H
