#ifndef PROGRAMRUN_H
#define PROGRAMRUN_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The environment with a data folder of the test's own, unless the test chose one.
QProcessEnvironment withTestDataHome(const QProcessEnvironment &environment);

// A program the test starts, with what it prints collected as it comes; killed if the test ends
// before it does.
class ProgramRun
{
public:
    ProgramRun(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    QProcess &process() { return m_process; }
    // Everything printed to standard output so far.
    QString output();
    // False when the time runs out or the program ends without printing the text.
    bool waitForOutput(const QString &text, int timeoutMs = 10000);

private:
    QProcess m_process;
    QByteArray m_output;
};

#endif // PROGRAMRUN_H
