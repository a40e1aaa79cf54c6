#ifndef RAWLINK_H
#define RAWLINK_H

#include <QByteArray>
#include <QString>

// The floor of an exchange on a pty: write the request, then poll and read until as many bytes
// have come as the reply has. No checks, no retries, no buffering beyond one frame.
class RawLink
{
public:
    explicit RawLink(const QString &path);
    ~RawLink();
    RawLink(const RawLink &) = delete;
    RawLink &operator=(const RawLink &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool exchange(const QByteArray &request, int replySize);

private:
    int m_fd = -1;
    char m_reply[256];
};

#endif // RAWLINK_H
