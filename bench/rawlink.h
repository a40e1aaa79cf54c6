#ifndef RAWLINK_H
#define RAWLINK_H

#include <QByteArray>
#include <QString>

// The floor of an exchange on a pty: write the request, then poll and read until the reply's
// length byte says it is complete. No checks, no retries, no buffering beyond one frame.
class RawLink
{
public:
    explicit RawLink(const QString &path);
    ~RawLink();
    RawLink(const RawLink &) = delete;
    RawLink &operator=(const RawLink &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool exchange(const QByteArray &request);

private:
    int m_fd = -1;
    unsigned char m_reply[64];
};

#endif // RAWLINK_H
