/*
 * Measures how fast a local register's backlog drains to a PostgreSQL server, and whether sending
 * slows the clicks in the window. A bare RegisterSender empties one backlog first. A window with a
 * larger backlog then goes through four rounds of clicks: no server, an unreachable one, one being
 * sent to, and one stalled by a lock. The first round is the baseline for the other three, so it
 * has to run before any server is set.
 */
#include "benches.h"
#include "measure.h"
#include "operations.h"
#include "operatortexts.h"
#include "pgserver.h"
#include "registerbacklog.h"
#include "registersender.h"
#include "table.h"
#include "windowharness.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int Backlog = benchSize(10000);
// Fixed, whatever benchSize() makes of the backlog. For 10000 records it asks for at least 1000 a
// second.
constexpr double BacklogLimitS = 10;
constexpr int Clicks = 15;
// A click with the sender at work may cost this much more than one without a server: the noise
// of one core shared with the server's process.
constexpr double ClickSlackMs = 2;

// Keeps this thread's events running while it polls, at most 5 ms at a time. Both conditions are
// needed: a waiting count of zero says nothing about sending before the server has been reached.
// On a timeout it returns false and leaves the sender's state for the caller to report.
bool waitUntilSent(RegisterSender &sender, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!(sender.state().reached && sender.state().waiting == 0)) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Wall time of each h.click() call by itself, turned from nanoseconds to milliseconds: 1500000
// becomes 1.5.
QList<double> clickMs(WindowHarness &h, int clicks)
{
    QList<double> ms;
    for (int i = 0; i < clicks; ++i) {
        const qint64 start = wallNs();
        h.click(Widget::request);
        ms.append((wallNs() - start) / 1e6);
    }
    return ms;
}

} // namespace

void benchTeamRegister(Table &table)
{
    PgServer server(true);
    // The steps depend on each other and stop at the first that fails, so server.error() tells of
    // that one.
    if (!server.start() || !server.createRegister(QStringLiteral("bench")) ||
        !server.createRole(QStringLiteral("bench"))) {
        table.error(QStringLiteral("team register: ") + server.error());
        return;
    }
    const ServerSetting loopback(
        server.loopbackSetting(QStringLiteral("bench"), QStringLiteral("bench")));
    // Declared before the sender and the window, hence destroyed after them: the directory and its
    // databases are removed only when both are gone.
    QTemporaryDir dir;

    const QString backlogPath = dir.filePath(QStringLiteral("backlog.sqlite"));
    if (!writeBacklog(backlogPath, Backlog)) {
        table.error(QStringLiteral("team register: cannot write the backlog"));
        return;
    }
    {
        // The block ends this sender before the window starts its own, so that the two never share
        // the core or the server.
        RegisterSender sender;
        // Taken before start(), so connecting to the server counts towards the time.
        const qint64 start = wallNs();
        sender.start(backlogPath, loopback);
        // The wait is far longer than the limit of 10 s, so a slow run still gives a figure and a
        // missed goal; only one beyond 60 s becomes an error.
        if (!waitUntilSent(sender, 60000)) {
            table.error(QStringLiteral("team register: backlog not sent: ") +
                        sender.state().problem);
            return;
        }
        const double seconds = (wallNs() - start) / 1e9;
        table.goal(QStringLiteral("8 team register: a backlog of %L1 records to a loopback "
                                  "server")
                       .arg(Backlog),
                   Table::value(seconds * 1000, "ms"), QStringLiteral("a fixed limit"),
                   QStringLiteral("—"), QStringLiteral("≤ %1 s").arg(BacklogLimitS),
                   seconds <= BacklogLimitS);
        table.info(QStringLiteral("8 team register: records sent a second"),
                   QString::number(qRound(Backlog / seconds)), QStringLiteral("—"),
                   QStringLiteral("—"));
    }

    // The window's own register holds a backlog big enough to keep its sender at work through
    // every click of the busy round.
    WindowHarness h;
    h.device.setBaudRate(Operations::BaudRate);
    const QString windowPath = dir.filePath(QStringLiteral("window.sqlite"));
    // With 10000 as Backlog this is 200000 records, some 200 s of work at the slowest rate that
    // meets the limit above.
    writeBacklog(windowPath, 20 * Backlog);
    h.window.useRegister(windowPath);
    h.window.useServer(QString());
    // Three clicks with their times dropped, so that the baseline does not include what only the
    // first ones cost.
    clickMs(h, 3);
    const double without = median(clickMs(h, Clicks));
    // Nothing is expected to listen on port 1, so the sender has a server set but cannot get
    // through to it.
    h.window.useServer(QStringLiteral("postgresql://bench@127.0.0.1:1/bench"));
    const double silent = median(clickMs(h, Clicks));
    h.window.useServer(loopback.text());
    QElapsedTimer timer;
    timer.start();
    // Sending has begun once the server was reached.
    auto *label = h.window.findChild<QLabel *>(QStringLiteral("label_sending"));
    // The bench reads the sender's state from the window itself, so the label's object name and
    // the first word of its text must match those used here. After 10 s the round goes ahead
    // anyway, and the check after the clicks reports it.
    while (!label->text().startsWith(QStringLiteral("Отправляется")) && !timer.hasExpired(10000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double busy = median(clickMs(h, Clicks));
    // Looked at again after the clicks, since the backlog may have run out in the middle of the
    // round; the busy figure would then not show a working sender.
    if (!label->text().startsWith(QStringLiteral("Отправляется")))
        table.error(QStringLiteral("team register: the sender was not at work during the clicks "
                                   "(%1)")
                        .arg(label->text()));
    // A long migration, a stuck transaction: the sender waits on the lock until the server gives
    // up on it, again and again, while the technician works.
    double stalled = 0;
    // The lock covers just this round of clicks and is released as soon as they are timed.
    if (server.holdLock(QStringLiteral("bench"), QStringLiteral("luminaires, operations, edits"))) {
        stalled = median(clickMs(h, Clicks));
        server.releaseLocks();
    } else {
        table.error(QStringLiteral("team register: no lock held: ") + server.error());
    }
    h.window.useServer(QString());

    // The limit is an added amount, not a ratio: with 160 ms without a server, up to 162 ms holds.
    table.goal(QStringLiteral("8 one click (request), window: sender at work / no server"),
               Table::value(busy, "ms"), QStringLiteral("no server ") + Table::value(without, "ms"),
               Table::difference(busy - without, "ms"),
               QStringLiteral("≤ + %1 ms").arg(ClickSlackMs), busy <= without + ClickSlackMs);
    table.goal(QStringLiteral("8 one click (request), window: server not answering / no server"),
               Table::value(silent, "ms"),
               QStringLiteral("no server ") + Table::value(without, "ms"),
               Table::difference(silent - without, "ms"),
               QStringLiteral("≤ + %1 ms").arg(ClickSlackMs), silent <= without + ClickSlackMs);
    table.goal(QStringLiteral("8 one click (request), window: server stalled by a lock on its "
                              "tables / no server"),
               Table::value(stalled, "ms"),
               QStringLiteral("no server ") + Table::value(without, "ms"),
               Table::difference(stalled - without, "ms"),
               QStringLiteral("≤ + %1 ms").arg(ClickSlackMs), stalled <= without + ClickSlackMs);
    table.note(QStringLiteral("8: the backlog goes from a local register to a PostgreSQL cluster "
                              "started for the run on 127.0.0.1, in batches of %1; clicks at "
                              "9600 Bd on the simulated luminaire, medians of %2, the window's "
                              "register holding %L3 records waiting")
                   .arg(RegisterSender::BatchSize)
                   .arg(Clicks)
                   .arg(20 * Backlog));
}
