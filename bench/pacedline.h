#ifndef PACEDLINE_H
#define PACEDLINE_H

#include "simdevice.h"

#include <QList>

#include <atomic>
#include <mutex>

// The simulated luminaire paces its replies at wire speed, writing each byte as its time begins,
// and answers once the request's last byte has crossed the line. Holding each reply back by one
// more byte time, in the simulator's whole milliseconds, gives the line the time a real one
// takes. firstRequestNs and lastReplyEndNs, when zero, take when the first request arrived and
// when the last reply's last byte went out.
class LineLog
{
public:
    std::atomic<qint64> firstRequestNs = 0;
    std::atomic<qint64> lastReplyEndNs = 0;

    void clear();
    // What was held for each request, in the order they arrived: its wire time and the byte.
    QList<double> holdsMs() const;
    double heldMs() const;
    void hold(double ms);

private:
    mutable std::mutex m_mutex;
    QList<double> m_holdsMs;
};

double wireMs(qsizetype bytes);
void paceLine(SimDevice &device, LineLog &log);
// The least time the line took since the device's log was cleared: the holds, then every reply
// from its first byte to its last. Requests and replies whose index is in `overlapped` ran while
// the tool had to wait anyway and add nothing.
double lineMs(const SimDevice &device, const LineLog &log, const QList<int> &overlapped = {});

#endif // PACEDLINE_H
