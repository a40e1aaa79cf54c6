/*
 * Exchanges bytes over a pseudo-terminal and times them. send() restarts the clock against which
 * receive() stamps the first and last piece, so a test can measure how long the answer to its
 * latest request took. The descriptor opened from a path is non-blocking, and receive() waits in
 * poll() for at most 50 ms at a time to keep to its own timeout.
 */
#include "ptyend.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyEnd::PtyEnd(const QString &path)
    : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    , m_owned(true)
{
    m_clock.start();
}

PtyEnd::PtyEnd(int fd)
    : m_fd(fd)
    , m_owned(false)
{
    m_clock.start();
}

PtyEnd::~PtyEnd()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

bool PtyEnd::send(const QByteArray &bytes)
{
    m_clock.restart();
    return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

PtyEnd::Received PtyEnd::receive(qsizetype count, int timeoutMs)
{
    Received received;
    QElapsedTimer timeout;
    timeout.start();
    while (received.bytes.size() < count && !timeout.hasExpired(timeoutMs)) {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        char buffer[256];
        // Asks for no more than is still missing, so bytes past count stay in the line for the
        // next call.
        const ssize_t got =
            ::read(m_fd, buffer,
                   size_t(std::min<qsizetype>(sizeof buffer, count - received.bytes.size())));
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0) {
            received.closed = true;
            break;
        }
        if (received.firstMs < 0)
            received.firstMs = m_clock.elapsed();
        received.lastMs = m_clock.elapsed();
        received.bytes.append(buffer, got);
        ++received.pieces;
    }
    return received;
}

QByteArray PtyEnd::drain()
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    QByteArray got;
    char chunk[4096];
    for (ssize_t n; (n = ::read(m_fd, chunk, sizeof chunk)) > 0;)
        got.append(chunk, n);
    return got;
}

int jamLine(const QString &slavePath)
{
    const int jam =
        ::open(slavePath.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (jam < 0)
        return jam;
    const QByteArray filler(4096, '\0');
    // Three refusals running, 50 ms apart, mean jammed; a write that gets through starts the count
    // again, as the line was still draining.
    for (int idle = 0; idle < 3;) {
        if (::write(jam, filler.constData(), size_t(filler.size())) > 0) {
            idle = 0;
            continue;
        }
        ++idle;
        QThread::msleep(50);
    }
    return jam;
}
