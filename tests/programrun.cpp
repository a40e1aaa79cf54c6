#include "programrun.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

const QString dataHomeName = QStringLiteral("XDG_DATA_HOME");

// The programs keep their register in the user's data folder: in tests, a folder of the test's.
QString testDataHome()
{
    static QTemporaryDir home;
    return home.path();
}

} // namespace

ProgramRun::ProgramRun(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment)
{
    QProcessEnvironment own = environment;
    if (own.value(dataHomeName) == qEnvironmentVariable(qPrintable(dataHomeName)))
        own.insert(dataHomeName, testDataHome());
    m_process.setProcessEnvironment(own);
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
        if (timer.hasExpired(timeoutMs) || m_process.state() == QProcess::NotRunning)
            return output().contains(text);
        m_process.waitForReadyRead(50);
    }
    return true;
}
