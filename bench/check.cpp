/*
 * Times a full luminaire check run through the window and sets it against a computed floor, the
 * same check in a window that records nothing, and five separate clicks. The serial number is read
 * first, then the simulated line is paced, and each round runs both windows in turn before the
 * clicks, all on one simulated device. The medians over the rounds go to the table. Last comes a
 * separate measurement, the command-line tool listing due luminaires from a register filled
 * directly by SQL.
 */
#include "benches.h"
#include "checkactions.h"
#include "luminaireregister.h"
#include "measure.h"
#include "operationrunner.h"
#include "operations.h"
#include "operatortexts.h"
#include "pacedline.h"
#include "table.h"
#include "timeformat.h"
#include "windowharness.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Shared by both benchmarks here. An odd count makes each median a value that was really measured:
// with 5, the third after sorting.
constexpr int Rounds = 5;

struct Click
{
    const char *button;
    QList<double> measuredMs;
};

// The default plan's steps as a technician runs them today, one click each: the version, the two
// modes, the temperature, and the mode the luminaire was found in set again.
double separateOperations(WindowHarness &h, LineLog &line, QList<Click> &clicks)
{
    double total = 0;
    for (Click &click : clicks) {
        // Both logs are emptied before the clock starts, so the sum holds nothing but the clicks
        // themselves.
        h.device.clearLog();
        line.clear();
        const qint64 start = wallNs();
        h.click(click.button);
        const qint64 end = wallNs();
        click.measuredMs.append((end - start) / 1e6);
        total += (end - start) / 1e6;
    }
    return total;
}

// Luminaires checked over the past year, each due a year after its check; a few failed theirs.
QString fillDueRegister(const QString &path, int count)
{
    {
        // Opening the register once gives the file the table that the inserts below need; the
        // scope ends that use before a second connection writes to the file.
        LuminaireRegister created;
        if (!created.open(path))
            return created.problem();
    }
    const QString connection = QStringLiteral("bench-due");
    QString error;
    {
        // The named connection leaves the default one alone. The database and query objects must
        // be gone before removeDatabase is called, which is why they live in an inner scope.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery query(db);
        // One transaction around all the inserts; otherwise SQLite would commit every row on its
        // own, and filling 100,000 of them would take far longer.
        query.exec(QStringLiteral("BEGIN"));
        query.prepare(
            QStringLiteral("INSERT INTO luminaires (serial_number, first_seen, last_seen, place, "
                           "last_checked_at, last_verdict, next_due, check_interval_days) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 365)"));
        const QDate today = QDate::currentDate();
        // The first insert that fails ends the loop, and its text is returned; an empty string
        // means the register was filled.
        for (int i = 0; i < count && error.isEmpty(); ++i) {
            // Spreads the checks evenly over 365 days, so every due date lies ahead: i = 0 was
            // checked today and is due in 365 days, i = 364 was checked 364 days ago and is due
            // tomorrow. Remainders 335 to 364 fall due in 30 days or fewer, which keeps the list
            // asked for below to about 30 in 365.
            const QDate checked = today.addDays(-(i % 365));
            const QString when = TimeFormat::stored(checked.startOfDay(Qt::UTC));
            const bool failed = i % 50 == 0;
            // Values bind by position, so these calls must follow the column order of the INSERT.
            // The number is 16 upper-case hex digits and unique for each i: i = 10 gives
            // 100000000000000A.
            query.addBindValue(QStringLiteral("%1")
                                   .arg(0x1000000000000000ULL + i, 16, 16, QLatin1Char('0'))
                                   .toUpper());
            query.addBindValue(when);
            query.addBindValue(when);
            query.addBindValue(QStringLiteral("Корпус %1, этаж %2").arg(i / 1000).arg(i % 9));
            query.addBindValue(when);
            query.addBindValue(failed ? QStringLiteral("not-fit") : QStringLiteral("fit"));
            query.addBindValue(TimeFormat::storedDate(checked.addDays(365)));
            if (!query.exec())
                error = query.lastError().text();
        }
        query.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

// Times whole runs of the program, from start to exit, so its start-up counts against the goal as
// well as the query. A failed fill or run reports an error and leaves without a figure.
void benchDue(Table &table)
{
    // BENCH_SHRINK can make the register smaller, while the goal in milliseconds stays the same.
    const int Luminaires = benchSize(100'000);
    constexpr double GoalMs = 300;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("register.sqlite"));
    if (const QString error = fillDueRegister(path, Luminaires); !error.isEmpty()) {
        table.error(QStringLiteral("check: due register: ") + error);
        return;
    }
    QList<double> spentMs;
    qsizetype listed = 0;
    for (int round = 0; round < Rounds; ++round) {
        QProcess cli;
        const qint64 start = wallNs();
        cli.start(QStringLiteral(TALVERA_CLI), {QStringLiteral("--register"), path,
                                                QStringLiteral("--due"), QStringLiteral("30")});
        if (!cli.waitForFinished(30'000) || cli.exitCode() != 0) {
            table.error(QStringLiteral("check: --due: ") +
                        QString::fromUtf8(cli.readAllStandardError()));
            return;
        }
        // The clock is read before the output is counted, so counting lines is not part of the
        // figure.
        spentMs.append((wallNs() - start) / 1e6);
        listed = cli.readAllStandardOutput().count('\n');
    }
    const double spent = median(spentMs);
    table.goal(QStringLiteral("13 `talvera-cli --due 30` over %1 luminaires, %2 lines listed")
                   .arg(Luminaires)
                   .arg(listed),
               Table::value(spent, "ms"), QString(), QString(),
               QStringLiteral("≤ %1 ms").arg(GoalMs), spent <= GoalMs);
}

} // namespace

void benchCheck(Table &table)
{
    constexpr double SlackMs = 30;
    constexpr double RecordingMs = 2;
    // One assignment and one reset, each with its pause, and the measurement's wait.
    constexpr int PausesMs = 2 * Operations::AddressPauseMs + Operations::MeasurementMs;

    // Declared before the windows so that it is destroyed after them: the folder is removed only
    // once no window uses the register in it.
    QTemporaryDir registerFolder;
    const QString registerPath = registerFolder.filePath(QStringLiteral("register.sqlite"));
    WindowHarness h;
    h.window.useRegister(registerPath);
    // A second window on the same luminaire, recording nothing: the register's share of a check.
    MainWindow unrecorded;
    unrecorded.useRegister(QString());
    unrecorded.findChild<QComboBox *>(QLatin1String(Widget::portBox))
        ->setEditText(h.device.portName());
    unrecorded.show();
    // Every question answered at once, as `--confirm yes` does.
    for (MainWindow *window : {&h.window, &unrecorded})
        window->findChild<OperationRunner *>()->setAsker(
            [](const QString &) { return Answer::Yes; });
    // Done before the line is paced and outside the timed rounds. The number is then copied into
    // the second window, so both check the same luminaire.
    if (!h.readSerialNumber()) {
        table.error(QStringLiteral("check: the serial number was not read"));
        return;
    }
    unrecorded.findChild<QLineEdit *>(QStringLiteral("lineEdit_response"))->setText(h.field());
    LineLog line;
    paceLine(h.device, line);

    QList<double> checkMs;
    QList<double> floorMs;
    // From the last reply to the end of the run, with the check recorded and without a register.
    QList<double> recordedAfterMs;
    QList<double> unrecordedAfterMs;
    QList<double> recordingMs;
    QList<double> separateMs;
    QList<Click> clicks{{"pushButton_version", {}},
                        {"pushButton_3", {}},
                        {"pushButton_2", {}},
                        {"pushButton_4", {}},
                        {"pushButton", {}}};
    for (int round = 0; round < Rounds; ++round) {
        // Index 0 is the recording window, index 1 the one without a register.
        double afterMs[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            // Each window runs once a round and the order swaps: in round 0 the recording one goes
            // first, in round 1 second. Neither gains from a fixed place in the turn.
            const bool recording = (round + k) % 2 == 0;
            MainWindow &window = recording ? h.window : unrecorded;
            h.newLines();
            // The floor is worked out from these logs, so they must hold the frames of this one
            // check and nothing earlier.
            h.device.clearLog();
            line.clear();
            const qint64 start = wallNs();
            window.checkActions()->check();
            const qint64 end = wallNs();
            // Counting from the last reply leaves out the line and the pauses, which would
            // otherwise drown the few milliseconds that recording may take.
            afterMs[recording ? 0 : 1] = (end - line.lastReplyEndNs) / 1e6;
            if (recording) {
                // The check's time and its floor come from the recording window alone; the other
                // window serves just to show what recording adds.
                checkMs.append((end - start) / 1e6);
                floorMs.append(PausesMs + lineMs(h.device, line));
            }
            // A check that ended early or failed would look fast, so one without a passing verdict
            // is reported as an error.
            const auto last = window.checkActions()->lastCheck();
            if (!last || !last->check || !isPassing(last->check->verdict()))
                table.error(QStringLiteral("check: the luminaire was not judged fit"));
        }
        recordedAfterMs.append(afterMs[0]);
        unrecordedAfterMs.append(afterMs[1]);
        // Paired within the round, so slow drift of the machine cancels out. The median of these
        // differences need not equal the difference of the two medians shown: 5, 6, 9 against 4,
        // 4, 8 gives differences 1, 2, 1 with median 1, while the medians differ by 2.
        recordingMs.append(afterMs[0] - afterMs[1]);
        separateMs.append(separateOperations(h, line, clicks));
    }

    const double measured = median(checkMs);
    const double floor = median(floorMs);
    table.goal(QStringLiteral("13 a check of the default plan at %1 Bd, window (questions "
                              "answered at once)")
                   .arg(Operations::BaudRate),
               Table::value(measured, "ms"), QStringLiteral("floor ") + Table::value(floor, "ms"),
               Table::difference(measured - floor, "ms"),
               QStringLiteral("≤ floor + %1 ms").arg(SlackMs), measured <= floor + SlackMs);
    const double recording = median(recordingMs);
    table.goal(QStringLiteral("13 a check, last reply to the end of the run: recorded"),
               Table::value(median(recordedAfterMs), "ms"),
               QStringLiteral("not recorded ") + Table::value(median(unrecordedAfterMs), "ms"),
               Table::difference(recording, "ms"), QStringLiteral("≤ +%1 ms").arg(RecordingMs),
               recording <= RecordingMs);
    const double separate = median(separateMs);
    // A ratio above 1 means the single check is quicker than the clicks: 6000 ms against 4000 ms
    // gives 1.5.
    table.info(QStringLiteral("13 the same steps as five clicks today (version, alarm, standby, "
                              "temperature, off) / the check"),
               Table::value(separate, "ms"), Table::value(measured, "ms"),
               Table::ratio(separate / measured));
    table.note(QStringLiteral(
                   "13: floor = one assignment and one reset, each with its %1 ms "
                   "pause, + the %2 ms measurement + the wire time of every request "
                   "and reply; medians of %3 runs each, the recording window and one that records "
                   "nothing taking turns")
                   .arg(Operations::AddressPauseMs)
                   .arg(Operations::MeasurementMs)
                   .arg(Rounds));
    benchDue(table);
}
