/*
 * Plugs closed standard descriptors at startup and remembers whether output was among them, so
 * outputWasMissing() tells something only after guard() has run.
 */
#include "standardstreams.h"

#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
bool outputMissing = false;
}

void StandardStreams::guard()
{
#ifdef Q_OS_UNIX
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            outputMissing = true;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // open() takes the lowest free number, normally fd itself, which must then stay open.
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
#endif
}

bool StandardStreams::outputWasMissing()
{
    return outputMissing;
}
