/*
 * Starts a program for a test with its data and cache homes moved to a temporary folder, and
 * gathers what it prints in one buffer. output() moves whatever has arrived into that buffer, and
 * waitForOutput() polls through it, so text seen by one call is still there for the next.
 */
#include "programrun.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

const QString dataHomeName = QStringLiteral("XDG_DATA_HOME");
const QString cacheHomeName = QStringLiteral("XDG_CACHE_HOME");

} // namespace

// The programs keep their register in the user's data folder: in tests, a folder of the test's.
QProcessEnvironment withTestDataHome(const QProcessEnvironment &environment)
{
    static QTemporaryDir home;
    QProcessEnvironment own = environment;
    // An equal value, or one unset in both, counts as not chosen by the test.
    if (own.value(dataHomeName) == qEnvironmentVariable(qPrintable(dataHomeName)))
        own.insert(dataHomeName, home.path());
    // The copy of a team register lives in the user's cache.
    if (own.value(cacheHomeName) == qEnvironmentVariable(qPrintable(cacheHomeName)))
        own.insert(cacheHomeName, home.filePath(QStringLiteral("cache")));
    return own;
}

ProgramRun::ProgramRun(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(withTestDataHome(environment));
    m_process.start(program, arguments);
}

ProgramRun::~ProgramRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ProgramRun::output()
{
    while (m_process.waitForReadyRead(0)) {
    }
    m_output += m_process.readAllStandardOutput();
    return QString::fromUtf8(m_output);
}

bool ProgramRun::waitForOutput(const QString &text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!output().contains(text)) {
        // Read once more, since the text may have come after the loop's last look, just before the
        // program ended.
        if (timer.hasExpired(timeoutMs) || m_process.state() == QProcess::NotRunning)
            return output().contains(text);
        m_process.waitForReadyRead(50);
    }
    return true;
}
