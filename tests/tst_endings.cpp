#include "operations.h"
#include "operatortexts.h"
#include "programrun.h"
#include "serial.h"
#include "simdevice.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

const QStringList chainedRun{"serial", "alarm", "temperature", "version", "off"};

// A printed line with the time taken off a title.
QString printed(LogKind kind, const QString &text)
{
    return kind == LogKind::Title ? text : plainLogLine(kind, text, QTime());
}

const QString contact = printed(LogKind::Info, Expected::contact);
const QString reset = printed(LogKind::Info, Expected::addressReset);
const QString interrupted = printed(LogKind::Error, Expected::interrupted);
const QStringList stoppedAtContact{contact, interrupted, reset};
const QString lostOutputText = QStringLiteral(
    "talvera-cli: вывод не записывается (%1): запуск останавливается; остаток журнала — здесь");

QString stoppedBy(const char *name)
{
    return QStringLiteral("talvera-cli: остановлено сигналом ") + QLatin1String(name);
}

// The chained run, request by request, as the luminaire receives them. A stop that comes while
// the luminaire works on a request lets that exchange end and its operation put the luminaire back
// at address 0; `frames` is what the luminaire has received by then, `tail` what the tool prints
// after that request's answer, and `linesBefore` what it printed before the request went out.
struct Step
{
    const char *name;
    int frames;
    QStringList tail;
    int linesBefore;
};

const QList<Step> &steps()
{
    static const QList<Step> list{
        {"serial number read",
         1,
         {printed(LogKind::Success, Expected::serialShown + QStringLiteral("0123 4567 89AB CDEF"))},
         1},
        {"alarm, work address", 3, stoppedAtContact, 3},
        {"alarm, mode",
         4,
         {printed(LogKind::Success,
                  Expected::changedMode(Expected::lightOff, Expected::lightAlarm)),
          reset},
         4},
        {"alarm, reset", 4, {reset}, 5},
        {"temperature, work address", 6, stoppedAtContact, 7},
        {"temperature, start",
         7,
         {printed(LogKind::Info, Expected::measuring), interrupted, reset},
         8},
        {"temperature, read",
         8,
         {printed(LogKind::Success, Expected::temperatureShown.arg(QStringLiteral("25.0"))), reset},
         9},
        {"temperature, reset", 8, {reset}, 10},
        {"version, work address", 10, stoppedAtContact, 12},
        {"version, read",
         11,
         {printed(LogKind::Success, Expected::versionShown + QStringLiteral("1.04")), reset},
         13},
        {"version, reset", 11, {reset}, 14},
        {"off, work address", 13, stoppedAtContact, 16},
        {"off, mode",
         14,
         {printed(LogKind::Success,
                  Expected::changedMode(Expected::lightAlarm, Expected::lightOff)),
          reset},
         17},
        {"off, reset", 14, {reset}, 18},
    };
    return list;
}
constexpr int chainedRunLines = 19;

using SignalAt = QPair<int, int>; // request, signal

// How the process is started, set up in the child just before it runs the program.
enum class Start { Plain, StopSignalsHeld, HangupIgnored, OutputFull, OutputClosed, ErrorsClosed };

std::function<void()> childSetup(Start start)
{
    switch (start) {
    case Start::Plain:
        break;
    case Start::StopSignalsHeld:
        // As a signal that comes while the program is still loading, before it can catch any.
        return [] {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, SIGTERM);
            sigprocmask(SIG_BLOCK, &held, nullptr);
        };
    case Start::HangupIgnored:
        return [] { std::signal(SIGHUP, SIG_IGN); }; // as nohup starts it
    case Start::OutputFull:
        return [] {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
        };
    case Start::OutputClosed:
        return [] { ::close(STDOUT_FILENO); };
    case Start::ErrorsClosed:
        return [] { ::close(STDERR_FILENO); };
    }
    return {};
}

// A program run against a simulated luminaire and ended from outside in step with what the
// luminaire receives: each signal is sent the moment its request has arrived, before the luminaire
// answers it (request 0: as soon as the process exists), and an output pipe is read as each
// request arrives and closed there once enough lines came through. Nothing depends on how fast
// either side runs.
class EndedRun
{
public:
    EndedRun()
    {
        m_process.setProcessEnvironment(withTestDataHome(QProcessEnvironment::systemEnvironment()));
        device.setTrafficCallback(
            [this](SimDevice::Direction direction, const QByteArray &, const QString &) {
                if (direction == SimDevice::Direction::Received)
                    onRequest();
            });
    }

    ~EndedRun()
    {
        device.setTrafficCallback({});
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        if (m_pipe[0] >= 0)
            ::close(m_pipe[0]);
    }

    SimDevice device;

    void signalAt(int request, int signal) { m_signals.append({request, signal}); }
    // 0 closes the pipe before the program starts.
    void closeOutputAfter(int lines) { m_closeAfter = lines; }
    void setChildSetup(const std::function<void()> &setup) { m_childSetup = setup; }
    void setEnvironment(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(withTestDataHome(environment));
    }

    void start(const QString &program, const QStringList &arguments)
    {
        std::function<void()> setup = m_childSetup;
        if (m_closeAfter >= 0) {
            QVERIFY(::pipe2(m_pipe, O_CLOEXEC) == 0);
            QVERIFY(::fcntl(m_pipe[0], F_SETFL, O_NONBLOCK) == 0);
            const int writeEnd = m_pipe[1];
            setup = [writeEnd, setup] {
                ::dup2(writeEnd, STDOUT_FILENO);
                if (setup)
                    setup();
            };
            if (m_closeAfter == 0)
                closeReadEnd();
        }
        if (setup)
            m_process.setChildProcessModifier(setup);
        m_process.start(program, arguments);
        QVERIFY(m_process.waitForStarted(10000));
        if (m_pipe[1] >= 0) {
            ::close(m_pipe[1]);
            m_pipe[1] = -1;
        }
        std::lock_guard lock(m_mutex);
        m_pid = pid_t(m_process.processId());
        m_pidKnown.notify_all();
        sendSignals();
    }

    // The exit code, or killedBySignal; -1 for a run that did not end.
    int finish()
    {
        if (!m_process.waitForFinished(30000))
            return -1;
        m_errors = QString::fromUtf8(m_process.readAllStandardError());
        std::lock_guard lock(m_mutex);
        if (m_closeAfter < 0)
            m_output = m_process.readAllStandardOutput();
        readOutput(true);
        if (m_process.exitStatus() == QProcess::CrashExit)
            return killedBySignal;
        return m_process.exitCode();
    }
    static constexpr int killedBySignal = -2;

    QStringList errorLines() const { return lines(m_errors); }
    QStringList outputLines() const { return lines(QString::fromUtf8(m_output)); }

private:
    static QStringList lines(const QString &text)
    {
        static const QRegularExpression titleTime(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  "));
        QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : lines)
            line.remove(titleTime);
        return lines;
    }

    // On the luminaire's thread, before it answers.
    void onRequest()
    {
        std::unique_lock lock(m_mutex);
        m_pidKnown.wait_for(lock, std::chrono::seconds(10), [this] { return m_pid > 0; });
        ++m_requests;
        readOutput(false);
        if (m_pipe[0] >= 0 && m_output.count('\n') >= m_closeAfter)
            closeReadEnd();
        sendSignals();
    }

    void sendSignals()
    {
        for (const SignalAt &at : std::as_const(m_signals)) {
            if (at.first == m_requests)
                ::kill(m_pid, at.second);
        }
    }

    void readOutput(bool toTheEnd)
    {
        if (m_pipe[0] < 0)
            return;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_pipe[0], buffer, sizeof buffer);
            if (got > 0)
                m_output.append(buffer, got);
            else if (got < 0 && errno == EINTR)
                continue;
            else if (got == 0 || !toTheEnd || errno != EAGAIN)
                return;
        }
    }

    void closeReadEnd()
    {
        ::close(m_pipe[0]);
        m_pipe[0] = -1;
    }

    QList<SignalAt> m_signals;
    int m_closeAfter = -1;
    std::function<void()> m_childSetup;
    QProcess m_process;
    QString m_errors;

    std::mutex m_mutex;
    std::condition_variable m_pidKnown;
    pid_t m_pid = 0;
    int m_requests = 0;
    int m_pipe[2] = {-1, -1};
    QByteArray m_output;
};

} // namespace

Q_DECLARE_METATYPE(Start)

// Every way a person or a pipeline ends a run, short of SIGKILL, SIGQUIT or a power cut, leaves
// the luminaire at address 0 or says where it is, and a run whose output was lost never reports
// success.
class tst_Endings : public QObject
{
    Q_OBJECT

private slots:
    void stopSignals_data();
    void stopSignals() { cli(); }
    void lostOutput_data();
    void lostOutput() { cli(); }
    void window_data();
    void window();

private:
    static void cliColumns();
    static void cli();
};

void tst_Endings::cliColumns()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Start>("start");
    QTest::addColumn<QList<SignalAt>>("signalsAt");
    QTest::addColumn<int>("closeOutputAfter");
    QTest::addColumn<int>("exitCode");
    // Each line as it begins; the JSON objects carry times.
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("outputTail");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("address");
}

namespace {
const int noClose = -1;
const int stopped = 130;
const int outputLost = 4;
} // namespace

void tst_Endings::stopSignals_data()
{
    cliColumns();
    const struct
    {
        int number;
        const char *name;
    } named[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    // Each signal meets each kind of step somewhere in the run: the work address given, the
    // operation's own exchange, the reset.
    const int signalAtStep[] = {0, 1, 2, 0, 2, 1, 0, 1, 0, 1, 2, 2, 0, 1};
    QCOMPARE(std::size(signalAtStep), size_t(steps().size()));
    for (int request = 1; request <= steps().size(); ++request) {
        const Step &step = steps().at(request - 1);
        const auto &stop = named[signalAtStep[request - 1]];
        QTest::addRow("%s during %s", stop.name, step.name)
            << chainedRun << Start::Plain << QList<SignalAt>{{request, stop.number}} << noClose
            << stopped << QStringList{stoppedBy(stop.name)} << step.tail << step.frames << 0;
    }
    QTest::newRow("SIGHUP after SIGTERM, during the reset")
        << chainedRun << Start::Plain << QList<SignalAt>{{2, SIGTERM}, {3, SIGHUP}} << noClose
        << stopped << QStringList{stoppedBy("SIGTERM")} << stoppedAtContact << 3 << 0;
    // The third is for someone who must have the tool gone now, at the luminaire's expense. Which
    // of the three is the third depends on the order they are handled in.
    QTest::newRow("three signals end it at once")
        << chainedRun << Start::Plain << QList<SignalAt>{{2, SIGTERM}, {2, SIGHUP}, {2, SIGINT}}
        << noClose << EndedRun::killedBySignal << QStringList{} << QStringList{} << 2
        << int(Serial::WorkAddress);
    QTest::newRow("SIGTERM while starting")
        << chainedRun << Start::StopSignalsHeld << QList<SignalAt>{{0, SIGTERM}} << noClose
        << stopped << QStringList{stoppedBy("SIGTERM")} << QStringList{} << 0 << 0;
    QTest::newRow("SIGHUP under nohup")
        << chainedRun << Start::HangupIgnored << QList<SignalAt>{{2, SIGHUP}} << noClose << 0
        << QStringList{} << QStringList{reset} << 14 << 0;
}

void tst_Endings::lostOutput_data()
{
    cliColumns();
    const auto lost = [](int error) {
        return lostOutputText.arg(QString::fromLocal8Bit(strerror(error)));
    };
    const QStringList serialRead{Expected::requestTitle, steps().first().tail.first()};

    QTest::newRow("output closed before the start")
        << chainedRun << Start::Plain << QList<SignalAt>{} << 0 << outputLost
        << QStringList{lost(EPIPE)} + serialRead << QStringList{} << 1 << 0;
    for (int lines = 1; lines < chainedRunLines; ++lines) {
        const Step &step = *std::find_if(steps().cbegin(), steps().cend(),
                                         [lines](const Step &s) { return s.linesBefore >= lines; });
        QTest::addRow("output closed after %d lines", lines)
            << chainedRun << Start::Plain << QList<SignalAt>{} << lines << outputLost
            << QStringList{lost(EPIPE)} + step.tail << QStringList{} << step.frames << 0;
    }
    QTest::addRow("output closed after all %d lines", chainedRunLines)
        << chainedRun << Start::Plain << QList<SignalAt>{} << chainedRunLines << 0 << QStringList{}
        << QStringList{reset} << steps().last().frames << 0;

    QTest::newRow("disk full") << chainedRun << Start::OutputFull << QList<SignalAt>{} << noClose
                               << outputLost << QStringList{lost(ENOSPC)} + serialRead
                               << QStringList{} << 1 << 0;
    QTest::newRow("disk full, JSON")
        << QStringList{"--json"} + chainedRun << Start::OutputFull << QList<SignalAt>{} << noClose
        << outputLost << QStringList{lost(ENOSPC), "{\"command\":\"serial\","} << QStringList{} << 1
        << 0;
    // Nothing starts whose record cannot be kept.
    QTest::newRow("stdout closed")
        << chainedRun << Start::OutputClosed << QList<SignalAt>{} << noClose << outputLost
        << QStringList{lost(EBADF)} << QStringList{} << 0 << 0;
    // The line trace must not find the port where stderr used to be.
    QTest::newRow("stderr closed, traced")
        << QStringList{"--trace", "serial"} << Start::ErrorsClosed << QList<SignalAt>{} << noClose
        << 0 << QStringList{} << steps().first().tail << 1 << 0;
}

void tst_Endings::cli()
{
    QFETCH(QStringList, arguments);
    QFETCH(Start, start);
    QFETCH(QList<SignalAt>, signalsAt);
    QFETCH(int, closeOutputAfter);
    QFETCH(int, exitCode);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, outputTail);
    QFETCH(int, frames);
    QFETCH(int, address);

    EndedRun run;
    for (const SignalAt &at : std::as_const(signalsAt))
        run.signalAt(at.first, at.second);
    run.closeOutputAfter(closeOutputAfter);
    run.setChildSetup(childSetup(start));
    run.start(QStringLiteral(TALVERA_CLI),
              QStringList{QStringLiteral("--port"), run.device.portName()} + arguments);

    QCOMPARE(run.finish(), exitCode);
    const QStringList errorLines = run.errorLines();
    QCOMPARE(errorLines.size(), errors.size());
    for (int i = 0; i < errors.size(); ++i)
        QVERIFY2(errorLines.at(i).startsWith(errors.at(i)), qPrintable(errorLines.join('\n')));
    const QStringList output = run.outputLines();
    QCOMPARE(output.mid(output.size() - outputTail.size()), outputTail);

    const QList<RequestFrame> received = run.device.receivedFrames();
    QCOMPARE(received.size(), frames);
    QByteArray requests;
    for (const RequestFrame &frame : received)
        requests += frame.raw;
    QCOMPARE(run.device.receivedBytes(), requests);
    QCOMPARE(run.device.luminaire().address(), quint8(address));
}

void tst_Endings::window_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

// The window lets the operation under way finish, reset included, and then quits.
void tst_Endings::window()
{
    QFETCH(int, signal);

    QTemporaryDir settings;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    EndedRun run;
    run.setEnvironment(environment);
    // The serial number read, the work address given, then the measurement started.
    run.signalAt(3, signal);
    run.start(QStringLiteral(WINDOW_PROCESS),
              {run.device.portName(), QString::fromLatin1(Widget::temperature)});

    QCOMPARE(run.finish(), 0);
    const QList<RequestFrame> received = run.device.receivedFrames();
    QCOMPARE(received.size(), 5);
    QCOMPARE(received.at(2).command, quint8(Serial::StartTempMeasurement));
    QCOMPARE(received.at(3).command, quint8(Serial::ReadTemperature));
    QCOMPARE(received.at(4).command, quint8(Serial::SetAddress));
    QCOMPARE(run.device.luminaire().address(), quint8(Serial::DefaultAddress));
}

QTEST_GUILESS_MAIN(tst_Endings)
#include "tst_endings.moc"
