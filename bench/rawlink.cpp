/*
 * Exchanges frames through bare POSIX calls: the constructor opens the path and sets raw mode,
 * exchange() writes a request and gathers the reply, with poll() doing the waiting.
 */
#include "rawlink.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

RawLink::RawLink(const QString &path)
{
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_fd, TCSANOW, &tio);
    }
}

RawLink::~RawLink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawLink::exchange(const QByteArray &request, int replySize)
{
    if (::write(m_fd, request.constData(), size_t(request.size())) != request.size())
        return false;
    int got = 0;
    while (got < replySize) {
        pollfd fd{m_fd, POLLIN, 0};
        // The 500 ms begin anew for each piece of the reply.
        if (::poll(&fd, 1, 500) <= 0)
            return false;
        const ssize_t n = ::read(m_fd, m_reply + got, sizeof m_reply - size_t(got));
        if (n <= 0)
            return false;
        got += int(n);
    }
    // More bytes than asked for count as a failure too.
    return got == replySize;
}
