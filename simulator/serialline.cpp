#include "serialline.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t speedOf(int baudRate)
{
    switch (baudRate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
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
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = systemError();
        return;
    }

    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0) {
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
    m_fd = -1;
}
