/*
 * Makes the simulated device keep a real line's pace and works out how long its traffic had to
 * take. paceLine() installs a callback that stamps the first request and the last reply and stores
 * a hold for each request; lineMs() later adds those holds to the replies' wire time. The log must
 * outlive the callback's use of it.
 */
#include "pacedline.h"

#include "measure.h"
#include "operations.h"

void LineLog::clear()
{
    firstRequestNs = 0;
    lastReplyEndNs = 0;
    std::lock_guard lock(m_mutex);
    m_holdsMs.clear();
}

QList<double> LineLog::holdsMs() const
{
    std::lock_guard lock(m_mutex);
    return m_holdsMs;
}

double LineLog::heldMs() const
{
    double sum = 0;
    for (double ms : holdsMs())
        sum += ms;
    return sum;
}

void LineLog::hold(double ms)
{
    std::lock_guard lock(m_mutex);
    m_holdsMs.append(ms);
}

double wireMs(qsizetype bytes)
{
    // A byte is 10 bits on the line: at 9600 baud it takes about 1.04 ms.
    return bytes * 10 * 1000.0 / Operations::BaudRate;
}

void paceLine(SimDevice &device, LineLog &log)
{
    const int byteMs = qRound(wireMs(1));
    device.setBaudRate(Operations::BaudRate);
    device.setReplyLatency(byteMs);
    device.setTrafficCallback(
        [&log, byteMs](SimDevice::Direction direction, const QByteArray &bytes, const QString &) {
            const qint64 now = wallNs();
            if (direction == SimDevice::Direction::Sent) {
                // Reported as the first byte goes out.
                if (!bytes.isEmpty())
                    log.lastReplyEndNs = now + qint64(wireMs(bytes.size() - 1) * 1e6);
                return;
            }
            qint64 none = 0;
            // Only the first request after clear() finds the zero and stores its time; later ones
            // leave it alone.
            log.firstRequestNs.compare_exchange_strong(none, now);
            log.hold(wireMs(bytes.size()) + byteMs);
        });
}

double lineMs(const SimDevice &device, const LineLog &log, const QList<int> &overlapped)
{
    double ms = 0;
    const QList<double> holds = log.holdsMs();
    for (int i = 0; i < holds.size(); ++i) {
        if (!overlapped.contains(i))
            ms += holds.at(i);
    }
    const QList<QByteArray> replies = device.sentFrames();
    for (int i = 0; i < replies.size(); ++i) {
        if (!overlapped.contains(i))
            ms += wireMs(replies.at(i).size() - 1);
    }
    return ms;
}
