/*
 * Lines go to standard output until a write fails; the error is then kept for the rest of the
 * process and all later lines go to standard error.
 */
#include "clioutput.h"
#include "enteredtext.h"
#include "standardstreams.h"
#include "texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// 0 while standard output takes the lines, then why it stopped taking them.
int &lostError()
{
    static int error = StandardStreams::outputWasMissing() ? EBADF : 0;
    return error;
}

bool told = false;

bool writeAll(FILE *stream, const QByteArray &bytes)
{
    // Flushing with each write makes a full disk or closed pipe show up at the line it affects.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) ==
               size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}

} // namespace

bool CliOutput::print(const QByteArray &text)
{
    if (!lostError()) {
        errno = 0;
        if (writeAll(stdout, text))
            return true;
        // A failed write need not set errno, and 0 would mean output still works, so EIO stands
        // in.
        lostError() = errno ? errno : EIO;
        std::clearerr(stdout);
    }
    usable();
    writeAll(stderr, text);
    return false;
}

bool CliOutput::printLine(const QByteArray &line)
{
    return print(line + '\n');
}

void CliOutput::printError(const QByteArray &line)
{
    writeAll(stderr, line + '\n');
}

// Messages carry the server's own words, and what anyone stored there.
void CliOutput::tell(const QString &message)
{
    printError("talvera-cli: " + EnteredText::forTerminal(message, true).toUtf8());
}

bool CliOutput::usable()
{
    if (!lostError())
        return true;
    if (!told) {
        // Set first, so the reason is told once; tell() writes through printError(), which does
        // not come back here.
        told = true;
        tell(Texts::Cli::outputLost(QString::fromLocal8Bit(std::strerror(lostError()))));
    }
    return false;
}

bool CliOutput::outputLost()
{
    return lostError() != 0;
}
