/*
 * Opens an existing serial device and sets it to raw 8N1, all in the constructor. If any step
 * fails, the descriptor ends up as -1 and the error text says why.
 */
#include "serialline.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace {

speed_t speedOf(int baudRate)
{
    static const std::pair<int, speed_t> speeds[] = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},    {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (const auto &[rate, speed] : speeds) {
        if (rate == baudRate)
            return speed;
    }
    // B0 doubles as "not found"; the constructor tests for it before opening, so an unsupported
    // rate leaves the device untouched.
    return B0;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SerialLine::SerialLine(const QString &path, int baudRate)
    : m_path(path)
{
    const speed_t speed = speedOf(baudRate);
    if (speed == B0) {
        m_error = QStringLiteral("unsupported baud rate %1").arg(baudRate);
        return;
    }
    // Non-blocking, so that opening does not wait for a carrier and a reader can drain the line
    // until EAGAIN.
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = systemError();
        return;
    }

    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0) {
        // The message is taken before close(), which may change errno.
        m_error = errno == ENOTTY ? QStringLiteral("not a serial device") : systemError();
        close();
        return;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN 0 an empty read returns 0, which the luminaire would take for a hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // Whatever the adapter buffered before we took it is not a request to answer.
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0 || tcflush(m_fd, TCIOFLUSH) != 0 ||
        ioctl(m_fd, TIOCEXCL) != 0) {
        m_error = systemError();
        close();
    }
}

SerialLine::~SerialLine()
{
    close();
}

void SerialLine::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second close() harmless, such as the destructor's after an explicit one.
    m_fd = -1;
}
