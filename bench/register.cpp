/*
 * Measures what a large register costs the tool. A database is filled through plain SQL, then
 * clicks, single records, the register window, its search, sorting and CSV export, and the memory
 * of fresh processes are measured on that one file. The steps share it and run in order, so the
 * later ones also see the operations that the clicks and the single records added. Steps that
 * repeat are judged by their medians, and the results go to the table as goals, infos and notes.
 */
#include "benches.h"
#include "luminaireregister.h"
#include "luminairetablemodel.h"
#include "measure.h"
#include "operatortexts.h"
#include "registerreader.h"
#include "registerwindow.h"
#include "serial.h"
#include "serialnumber.h"
#include "table.h"
#include "texts.h"
#include "timeformat.h"
#include "windowharness.h"
#include "windowrun.h"
#include "workplace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The full size gives 100,000 luminaires and 1,000,000 operations; a BENCH_SHRINK of 10 leaves
// 10,000 and 100,000. OperationCount is worked out from Luminaires at start-up, so it has to stay
// below it.
const int Luminaires = benchSize(100'000);
constexpr int OperationsEach = 10;
const int OperationCount = Luminaires * OperationsEach;

// What technicians type: buildings, floors and spots, and now and then a note.
const char *const spots[] = {"коридор",          "лестница А", "лестница Б", "холл у лифта",
                             "выход к парковке", "склад",      "серверная",  "актовый зал"};
const char *const notes[] = {"замена АКБ в 2023", "плафон треснул", "проверить крепление",
                             "пиктограмма «Выход» выцвела", "после ремонта; заменён драйвер"};
const char *const firmware[] = {"1.04", "1.05", "2.01"};

// A NULL that is typed as text, for columns without a value. The place and the note use an empty
// string instead.
QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

// Puts the database's message in `error` when the statement fails and leaves it alone otherwise,
// so that calls can be chained with || and the caller can return `error` either way.
bool run(QSqlQuery &query, const QString &sql, QString &error)
{
    if (query.exec(sql))
        return true;
    error = query.lastError().text();
    return false;
}

// Luminaires as a year of rounds leaves them, written one by one; then ten operations of each,
// made by SQLite itself from the log lines the tool writes, in one transaction.
QString fillRegister(const QString &path)
{
    {
        // Opening through LuminaireRegister makes the tables the inserts below rely on. The block
        // ends its life before the plain connection opens the same file.
        LuminaireRegister created;
        if (!created.open(path))
            return created.problem();
    }
    const QString connection = QStringLiteral("bench-fill");
    QString error;
    {
        // The connection and its query live in this block alone, so that both are gone when the
        // connection's name is removed after it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery query(db);
        // Room for every page the fill touches, so that nothing is written twice.
        if (!run(query, QStringLiteral("PRAGMA cache_size = -1000000"), error) ||
            !run(query, QStringLiteral("BEGIN"), error))
            return error;

        // The fixed seed gives the same luminaires in every run of the same size, so their figures
        // can be compared. The operations' ids still differ, as SQLite's randomblob() makes them.
        QRandomGenerator random(18);
        const QDateTime firstRound(QDate(2024, 1, 8), QTime(6, 0), Qt::UTC);
        // Prepared once and run for each luminaire. The values are bound by position, so the
        // addBindValue() calls below must keep the order of this column list.
        query.prepare(QStringLiteral(
            "INSERT INTO luminaires (serial_number, first_seen, last_seen, place, note, "
            "place_changed_at, note_changed_at, firmware_version, temperature, temperature_at, "
            "light_mode, last_operation, last_outcome, search_text) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < Luminaires; ++i) {
            QByteArray serial(Serial::SerialNumberSize, Qt::Uninitialized);
            // The bytes are filled as whole 32-bit words; a size that is not a multiple of 4 would
            // leave the last bytes unset.
            random.fillRange(reinterpret_cast<quint32 *>(serial.data()), serial.size() / 4);
            // First seen within the 60 days after 8 January 2024, and last seen 300 to 599 days
            // after that, so the last time cannot come before the first.
            const QDateTime first = firstRound.addSecs(random.bounded(86'400 * 60));
            const QDateTime last = first.addDays(300 + random.bounded(300));
            // Never SQL's NULL: a place not given is an empty text.
            QString place = QStringLiteral("");
            // About seven in ten have a place. Buildings run from 1 to 12 and floors from 1 to 9,
            // repeating every 108 luminaires: i = 100 gives building 1 + 100 % 12 = 5 and floor 1
            // + 8 % 9 = 9. The search for a building and floor further down therefore finds a
            // small share of the rows.
            if (random.bounded(10) < 7)
                place = QStringLiteral("Корпус %1, этаж %2, %3")
                            .arg(1 + i % 12)
                            .arg(1 + (i / 12) % 9)
                            .arg(QString::fromUtf8(spots[random.bounded(int(std::size(spots)))]));
            const QString note =
                random.bounded(100) < 12
                    ? QString::fromUtf8(notes[random.bounded(int(std::size(notes)))])
                    : QStringLiteral("");
            const QString firstText = TimeFormat::stored(first);
            const QString lastText = TimeFormat::stored(last);
            // An index into the first six operation names, the same six kinds that the SQL below
            // numbers 0 to 5.
            const int kind = random.bounded(6);
            query.addBindValue(SerialNumber::stored(serial));
            query.addBindValue(firstText);
            query.addBindValue(lastText);
            query.addBindValue(place);
            query.addBindValue(note);
            // The time of a change is NULL where the text is empty, so that no row claims a change
            // to a place or note it does not have.
            query.addBindValue(place.isEmpty() ? nullText() : QVariant(firstText));
            query.addBindValue(note.isEmpty() ? nullText() : QVariant(firstText));
            query.addBindValue(random.bounded(20) == 0
                                   ? nullText()
                                   : QVariant(QString::fromLatin1(
                                         firmware[random.bounded(int(std::size(firmware)))])));
            // From 18 to 44.9375 degrees in steps of 1/16, as bounded(432) gives 0 to 431.
            query.addBindValue(18 + random.bounded(27 * 16) / 16.0);
            query.addBindValue(lastText);
            query.addBindValue(QList<int>{0, 30, 100}.at(random.bounded(3)));
            query.addBindValue(operationKindNames().at(kind));
            query.addBindValue(random.bounded(100) < 96 ? QStringLiteral("success")
                                                        : QStringLiteral("error"));
            // Built from the place and note by the reader's own function, so that a search sees
            // these rows as the reader expects them. Changing either text without this one would
            // leave the row findable by its old words.
            query.addBindValue(RegisterReader::searchText(place, note));
            if (!query.exec())
                return query.lastError().text();
        }

        // One operation in a hundred finds no luminaire; the others log what the tool logs.
        query.prepare(QStringLiteral(R"(
            WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n + 1 < ?),
            t(title0, title1, title2, title3, title4, title5, contact, reset, measuring, mode1,
              mode2, mode3, temperature, version, serial, failure, host, user_name) AS
                (SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?),
            made AS (
                SELECT l.serial_number AS serial_number, hex(randomblob(16)) AS h,
                       (l.rowid + k.n) % 6 AS kind,
                       (l.rowid * 7 + k.n * 11) % 100 = 0 AS failed,
                       20 + ((l.rowid * 13 + k.n * 7) % 200) / 10.0 AS celsius,
                       julianday('2024-01-08 06:00:00') + k.n * 70
                           + ((l.rowid * 37) % 600) / 1440.0 + (l.rowid % 1000) / 86400.0 AS day
                FROM luminaires l, k ORDER BY l.rowid, k.n),
            told AS (
                SELECT made.*, t.*,
                       json_object('kind', 'title', 'text',
                                   CASE kind WHEN 0 THEN title0 WHEN 1 THEN title1
                                             WHEN 2 THEN title2 WHEN 3 THEN title3
                                             WHEN 4 THEN title4 ELSE title5 END) AS titled,
                       json_object('kind', 'info', 'text', contact) AS contacted,
                       json_object('kind', 'info', 'text', reset) AS reset_line
                FROM made, t)
            INSERT INTO operations (uuid, started_at, duration_ms, operation, serial_number,
                answered, outcome, previous_mode, light_mode, temperature, firmware_version, port,
                host, user_name, entries)
            SELECT lower(substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3)
                       || '-a' || substr(h, 18, 3) || '-' || substr(h, 21, 12)),
                   strftime('%Y-%m-%dT%H:%M:%fZ', day),
                   CASE kind WHEN 0 THEN 27 WHEN 4 THEN 1405 ELSE 289 END,
                   CASE kind WHEN 0 THEN 'serial' WHEN 1 THEN 'off' WHEN 2 THEN 'standby'
                             WHEN 3 THEN 'alarm' WHEN 4 THEN 'temperature' ELSE 'version' END,
                   CASE WHEN kind = 0 AND failed THEN NULL ELSE serial_number END,
                   NOT failed, CASE WHEN failed THEN 'error' ELSE 'success' END,
                   CASE WHEN NOT failed THEN CASE kind WHEN 1 THEN 100 WHEN 2 THEN 0
                                                      WHEN 3 THEN 30 END END,
                   CASE WHEN NOT failed THEN CASE kind WHEN 1 THEN 0 WHEN 2 THEN 30
                                                      WHEN 3 THEN 100 END END,
                   CASE WHEN kind = 4 AND NOT failed THEN celsius END,
                   CASE WHEN kind = 5 AND NOT failed THEN '1.04' END,
                   '/dev/ttyUSB0', host, user_name,
                   CASE
                   WHEN failed THEN
                       json_array(titled, json_object('kind', 'error', 'text', failure))
                   WHEN kind = 0 THEN
                       json_array(titled, json_object('kind', 'success', 'text', serial
                           || substr(serial_number, 1, 4) || ' ' || substr(serial_number, 5, 4)
                           || ' ' || substr(serial_number, 9, 4) || ' '
                           || substr(serial_number, 13, 4)))
                   WHEN kind IN (1, 2, 3) THEN
                       json_array(titled, contacted, json_object('kind', 'success', 'text',
                           CASE kind WHEN 1 THEN mode1 WHEN 2 THEN mode2 ELSE mode3 END),
                           reset_line)
                   WHEN kind = 4 THEN
                       json_array(titled, contacted,
                                  json_object('kind', 'info', 'text', measuring),
                                  json_object('kind', 'success', 'text',
                                              printf(temperature, celsius)),
                                  reset_line)
                   ELSE
                       json_array(titled, contacted,
                                  json_object('kind', 'success', 'text', version || '1.04'),
                                  reset_line)
                   END
            FROM told)"));
        // The values follow the question marks: first the count for k, then the eighteen texts of
        // t in its column order. k counts 0 to 9 and is joined with every luminaire, so the row
        // with rowid 1 gets the kinds 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, each 70 days after the one
        // before. An operation fails when rowid * 7 + n * 11 is a multiple of 100: rowid 100 with
        // n = 0 gives 700 and fails, rowid 81 with n = 3 gives 600 and fails.
        query.addBindValue(OperationsEach);
        // The six operations of one click each; a check is filled by its own bench.
        for (const QString &name : operationKindNames().first(6))
            query.addBindValue(Texts::Operation::title(*operationKindNamed(name)));
        query.addBindValue(Expected::contact);
        query.addBindValue(Expected::addressReset);
        query.addBindValue(Expected::measuring);
        // The three texts must agree with previous_mode and light_mode in the SQL: alarm to off is
        // 100 to 0, off to standby 0 to 30, standby to alarm 30 to 100.
        query.addBindValue(Expected::changedMode(Expected::lightAlarm, Expected::lightOff));
        query.addBindValue(Expected::changedMode(Expected::lightOff, Expected::lightStandby));
        query.addBindValue(Expected::changedMode(Expected::lightStandby, Expected::lightAlarm));
        // SQLite's printf() fills in the number, row by row, so Qt's %1 becomes %.1f: 24.3 degrees
        // appear as 24.3.
        query.addBindValue(QString(Expected::temperatureShown)
                               .replace(QStringLiteral("%1"), QStringLiteral("%.1f")));
        query.addBindValue(Expected::versionShown);
        query.addBindValue(Expected::serialShown);
        query.addBindValue(Expected::noContact + Expected::noAnswer);
        query.addBindValue(QStringLiteral("service-laptop"));
        query.addBindValue(QStringLiteral("ivanov"));
        if (!query.exec())
            return query.lastError().text();
        // COMMIT ends the one transaction that holds both fills. The checkpoint can only run after
        // it, and moves what a write-ahead log holds into the main file, so that the size read
        // next is that of the whole register.
        if (!run(query, QStringLiteral("COMMIT"), error) ||
            !run(query, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), error))
            return error;
    }
    // Qt warns that a connection is still in use if it is removed while a database or query object
    // refers to it, so this comes after the block.
    QSqlDatabase::removeDatabase(connection);
    return error;
}

} // namespace

namespace {

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// The register's file alone, with everything its journal held written into it.
qint64 settledSize(LuminaireRegister &luminaireRegister)
{
    QSqlQuery(luminaireRegister.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return fileSize(luminaireRegister.path());
}

// An operation as the window records it, in the turn a technician takes with each luminaire:
// the serial number, a mode, the temperature, the firmware version.
OperationRecord madeOperation(const QByteArray &serialNumber, int i)
{
    OperationRecord r;
    r.id = QUuid::createUuid();
    r.started = QDateTime::currentDateTimeUtc();
    r.serialNumber = serialNumber;
    r.answered = true;
    r.port = QStringLiteral("/dev/ttyUSB0");
    r.host = QStringLiteral("service-laptop");
    r.user = QStringLiteral("ivanov");
    // i % 4 picks the kind, so four calls in a row make one technician's turn. The caller has to
    // keep the serial number the same for those four.
    const OperationKind kinds[] = {OperationKind::SerialNumber, OperationKind::Alarm,
                                   OperationKind::Temperature, OperationKind::Version};
    r.kind = kinds[i % std::size(kinds)];
    r.entries = {{LogKind::Title, Texts::Operation::title(r.kind)}};
    switch (r.kind) {
    case OperationKind::SerialNumber:
        r.durationMs = 27;
        r.entries.append(
            {LogKind::Success, Expected::serialShown + SerialNumber::shown(serialNumber)});
        // The serial number returns here, without the address-reset line that the other kinds get
        // after the switch.
        return r;
    case OperationKind::Alarm:
        r.durationMs = 289;
        r.previousMode = 30;
        r.mode = 100;
        r.entries.append({{LogKind::Info, Expected::contact},
                          {LogKind::Success,
                           Expected::changedMode(Expected::lightStandby, Expected::lightAlarm)}});
        break;
    case OperationKind::Temperature:
        r.durationMs = 1405;
        r.temperature = 27.5;
        r.entries.append(
            {{LogKind::Info, Expected::contact},
             {LogKind::Info, Expected::measuring},
             {LogKind::Success, Expected::temperatureShown.arg(QStringLiteral("27.5"))}});
        break;
    // Of the four kinds above, only the firmware version comes here.
    default:
        r.durationMs = 294;
        r.firmwareVersion = QStringLiteral("1.04");
        r.entries.append({{LogKind::Info, Expected::contact},
                          {LogKind::Success, Expected::versionShown + QStringLiteral("1.04")}});
        break;
    }
    r.entries.append({LogKind::Info, Expected::addressReset});
    return r;
}

// Notes when a widget is painted. `painted` is never set back, so a new watch is needed for each
// thing timed, made just before it; an older one could answer with an earlier paint. The filter
// sees the event before the widget does, but wait() looks at the flag only after processEvents()
// has returned, so the painting itself is part of the time.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

    // Lets the window work until the widget has painted; false when it never did.
    bool wait()
    {
        const QDeadlineTimer deadline(10'000);
        // Turns over without sleeping, so that no late wake-up adds to the time measured, and
        // gives up after 10 s.
        while (!painted && !deadline.hasExpired())
            QCoreApplication::processEvents();
        return painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // The event is only noted: the base class does not filter it out, so the widget still
        // paints.
        return QObject::eventFilter(watched, event);
    }
};

QTableView *tableOf(RegisterWindow *window)
{
    return window->findChild<QTableView *>(QStringLiteral("tableView_luminaires"));
}

void closeRegisterWindow(RegisterWindow *window)
{
    window->close();
    // The bench runs no event loop between its steps, so a deletion that close() put off is
    // carried out here. Otherwise an old window could live on into the next measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each button through two windows on one simulated luminaire, one recording to the register and
// one recording nothing, the clicks taking turns. Both remember the same port, so neither writes
// its settings.
void benchClicks(Table &table, const QString &path)
{
    struct Button
    {
        const char *name;
        const char *title;
        int rounds;
        QList<double> withMs;
        QList<double> withoutMs;
        // Recorded less not recorded, for the two clicks of one round. Pairing them takes out what
        // slows both clicks of a round alike, which the difference of the two separate medians
        // would not.
        QList<double> differenceMs;
    };
    // Every operation ends in the same one commit; the temperature's click adds only a longer
    // sleep, whose late wake-ups would hide it.
    Button buttons[] = {{"pushButton_request", "request (serial number)", 41, {}, {}, {}},
                        {"pushButton_3", "alarm 100 %", 15, {}, {}, {}}};
    WindowHarness h;
    h.window.useRegister(path);
    MainWindow other;
    other.useRegister(QString());
    auto *box = other.findChild<QComboBox *>(QString::fromLatin1(Widget::portBox));
    box->setEditText(h.device.portName());
    other.show();
    // Clicks one button, returns the milliseconds and reports each warning or error the click
    // logged. The log is counted before the clock starts and read after it stops, so neither adds
    // to the time; mid(seen) leaves out what earlier clicks logged.
    const auto click = [&table](MainWindow &window, const char *button) {
        const qsizetype seen = readLog(window).size();
        const qint64 start = wallNs();
        QTest::mouseClick(window.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        const double ms = (wallNs() - start) / 1e6;
        for (const LogLine &line : readLog(window).mid(seen)) {
            if (line.kind == MainWindow::Error || line.kind == MainWindow::Warning)
                table.error(
                    QStringLiteral("register: %1: %2").arg(QLatin1String(button), line.text));
        }
        return ms;
    };
    // Both windows read the serial number into their fields first.
    click(h.window, "pushButton_request");
    click(other, "pushButton_request");
    for (Button &b : buttons) {
        for (int round = 0; round < b.rounds; ++round) {
            double ms[2];
            for (int k = 0; k < 2; ++k) {
                // The windows swap places each round: in round 0 the recording one is clicked
                // first, in round 1 the other. Whatever going first costs or saves so falls on
                // both. ms[0] holds the recording window's time in either case.
                const bool recording = (round + k) % 2 == 0;
                ms[recording ? 0 : 1] = click(recording ? h.window : other, b.name);
            }
            b.withMs.append(ms[0]);
            b.withoutMs.append(ms[1]);
            b.differenceMs.append(ms[0] - ms[1]);
        }
    }
    for (const Button &b : buttons) {
        // Judged by the median of the paired differences: 1, 2 and 5 ms give 2 ms, which just
        // meets the goal.
        const double difference = median(b.differenceMs);
        table.goal(QStringLiteral("8 one click, recorded to the register of %L1 operations: %2")
                       .arg(OperationCount)
                       .arg(QLatin1String(b.title)),
                   Table::value(median(b.withMs), "ms"),
                   QStringLiteral("not recorded ") + Table::value(median(b.withoutMs), "ms"),
                   Table::difference(difference, "ms"), QStringLiteral("≤ +2 ms"), difference <= 2);
    }
    table.note(QStringLiteral("8: two windows on one simulated luminaire answering at once, one "
                              "recording and one not, taking turns; each difference is the median "
                              "of the paired clicks (%1 and %2)")
                   .arg(buttons[0].rounds)
                   .arg(buttons[1].rounds));
}

// What a synchronous commit costs at the least on this disk: one page written and flushed.
double syncMs(const QString &folder)
{
    QFile file(folder + QStringLiteral("/sync-probe"));
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    const QByteArray page(4096, 'x');
    QList<double> ms;
    for (int i = 0; i < 50; ++i) {
        // The page reaches the kernel before the clock starts, so only the wait for the disk is
        // timed. The file grows by 4 KiB a turn, so each fdatasync() has the new length to store
        // as well as the page.
        file.write(page);
        file.flush();
        const qint64 start = wallNs();
        ::fdatasync(file.handle());
        ms.append((wallNs() - start) / 1e6);
    }
    file.remove();
    return median(ms);
}

} // namespace

// Runs the whole series on one register. It stops when the fill fails, since every later figure
// needs those rows, and also when a single record fails, as the growth is divided by the full
// number of records.
void benchRegister(Table &table)
{
    // Declared first and so destroyed last: the windows and registers below are gone before the
    // folder is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("register.sqlite"));
    const qint64 fillStart = wallNs();
    const QString fillError = fillRegister(path);
    const double fillMs = (wallNs() - fillStart) / 1e6;
    if (!fillError.isEmpty()) {
        table.error(QStringLiteral("register: filling failed: %1").arg(fillError));
        return;
    }
    const qint64 filledSize = fileSize(path);

    // The bytes an operation come from the whole file, luminaires and indexes included, so they
    // are more than an operation's own row takes. The growth measured further down leaves out the
    // luminaires already there.
    table.info(QStringLiteral("9 register of %L1 luminaires and %L2 operations: made in one "
                              "transaction / file")
                   .arg(Luminaires)
                   .arg(OperationCount),
               Table::value(fillMs / 1000, "s"), Table::value(filledSize / 1048576.0, "MiB"),
               Table::value(double(filledSize) / OperationCount, "B") +
                   QStringLiteral(" an operation"));

    benchClicks(table, path);

    // How much one more operation adds, written as the window writes it.
    {
        constexpr int Records = 1000;
        LuminaireRegister luminaireRegister;
        luminaireRegister.open(path);
        QList<QByteArray> serialNumbers;
        QSqlQuery query(luminaireRegister.database());
        query.exec(QStringLiteral("SELECT serial_number FROM luminaires ORDER BY rowid LIMIT 250"));
        // The serial numbers are stored as hex text, while an operation record takes the bytes.
        while (query.next())
            serialNumbers.append(QByteArray::fromHex(query.value(0).toString().toLatin1()));
        // A SELECT left open would hold on to its view of the database and could keep the
        // checkpoint in settledSize() from emptying the log.
        query.finish();
        const qint64 before = settledSize(luminaireRegister);
        QList<double> recordMs;
        for (int i = 0; i < Records; ++i) {
            // Four records go to each luminaire in turn: i = 0 to 3 take the first, i = 4 to 7 the
            // second, and with 250 luminaires i = 999 takes the last. With fewer, the remainder
            // starts again from the first. The record is made before the clock starts, so only
            // writing it is timed.
            const OperationRecord operation =
                madeOperation(serialNumbers.at(i / 4 % serialNumbers.size()), i);
            const qint64 start = wallNs();
            if (!luminaireRegister.record(operation)) {
                table.error(QStringLiteral("register: %1").arg(luminaireRegister.problem()));
                return;
            }
            recordMs.append((wallNs() - start) / 1e6);
        }
        // Both sizes are taken after a checkpoint, so records still in the log are not missed. The
        // file grows by whole pages, which evens out over many records: 512,000 bytes more after
        // 1000 records make 512 bytes each.
        const double growth = double(settledSize(luminaireRegister) - before) / Records;
        table.goal(QStringLiteral("9 file growth per operation recorded (%L1 luminaires, four "
                                  "operations each)")
                       .arg(serialNumbers.size()),
                   Table::value(growth, "B"), QStringLiteral("a fixed limit"), QStringLiteral("—"),
                   QStringLiteral("≤ 1 kB"), growth <= 1024);
        table.info(QStringLiteral("9 `LuminaireRegister::record`, one operation (committed, "
                                  "synchronous)"),
                   Table::value(median(recordMs), "ms"),
                   QStringLiteral("max ") + Table::value(maximum(recordMs), "ms"),
                   QStringLiteral("—"));
        table.info(QStringLiteral("9 `fdatasync` of one 4 KiB page on the register's disk (the "
                                  "least a synchronous commit costs)"),
                   Table::value(syncMs(dir.path()), "ms"), QStringLiteral("—"),
                   QStringLiteral("—"));
    }

    MainWindow window;
    window.useRegister(path);
    window.show();
    // Lets the main window handle its pending events first, so that they do not count in the first
    // opening below.
    QCoreApplication::processEvents();

    // First rows, from the menu entry to the table painted.
    constexpr int Opens = 7;
    QList<double> openMs;
    for (int i = 0; i < Opens; ++i) {
        const qint64 start = wallNs();
        RegisterWindow *registerWindow = window.showRegisterWindow();
        // The table view exists only once the window does, so the watch comes after it; the clock
        // has been running since before, and the making of the window counts.
        PaintWatch watch(tableOf(registerWindow)->viewport());
        // A paint alone proves little, as an empty table paints too, so the rows are checked as
        // well.
        if (!watch.wait() || registerWindow->findChild<QTableView *>()->model()->rowCount() == 0)
            table.error(QStringLiteral("register: the register window showed no rows"));
        openMs.append((wallNs() - start) / 1e6);
        closeRegisterWindow(registerWindow);
    }
    table.goal(
        QStringLiteral("10 register window, first rows shown (%L1 luminaires)").arg(Luminaires),
        Table::value(median(openMs), "ms"), QStringLiteral("a fixed limit"), QStringLiteral("—"),
        QStringLiteral("≤ 300 ms"), median(openMs) <= 300);

    // This window stays open for the search, the sorting and the export through the window.
    RegisterWindow *registerWindow = window.showRegisterWindow();
    QTableView *view = tableOf(registerWindow);
    // Waits for the opening's own paint, which could otherwise be taken for the answer to a later
    // step.
    PaintWatch(view->viewport()).wait();
    auto *search = registerWindow->findChild<QLineEdit *>(QStringLiteral("lineEdit_search"));
    // The cast is unchecked and holds only while the view shows this model directly; a proxy model
    // put in between would break it.
    const auto *model = static_cast<const LuminaireTableModel *>(view->model());
    // Taken from a row on show, so the register is known to hold it. It is typed in lower case, as
    // a technician may do.
    const QString serialTyped = SerialNumber::shown(model->serialNumber(7)).toLower();

    // Typed a key at a time, each answered when the table has painted what it found.
    constexpr int Repeats = 3;
    const QString typed[] = {QStringLiteral("корпус 7, этаж 3"), serialTyped,
                             QStringLiteral("замена"), QStringLiteral("нет такого")};
    // The slowest key of all four texts decides the goal, so one slow prefix is enough to miss it.
    double slowest = 0;
    QString slowestAt;
    QList<double> allKeys;
    for (const QString &text : typed) {
        // One list for each key's position in the text, filled over the repeats, so that the same
        // prefix is compared with itself.
        QList<QList<double>> keyMs(text.size());
        for (int r = 0; r < Repeats; ++r) {
            search->clear();
            // The table for the emptied search has to be painted before the first key; a paint
            // still to come would end that key's wait too early.
            PaintWatch(view->viewport()).wait();
            for (qsizetype k = 0; k < text.size(); ++k) {
                // Installed before the key is typed, so that a paint the key causes at once is not
                // missed.
                PaintWatch watch(view->viewport());
                const qint64 start = wallNs();
                typeText(search, text.mid(k, 1));
                // A key whose paint never comes is kept as about 10 s, far over the goal.
                watch.wait();
                keyMs[k].append((wallNs() - start) / 1e6);
            }
            // Makes sure every key arrived: a lost one would leave times that belong to another
            // search.
            if (search->text() != text)
                table.error(QStringLiteral("register: typed %1, the search holds %2")
                                .arg(text, search->text()));
        }
        for (qsizetype k = 0; k < text.size(); ++k) {
            // The median of a key's runs is taken before the slowest key is looked for, so one
            // stray run does not decide the goal: 20, 21 and 90 ms count as 21.
            const double ms = median(keyMs[k]);
            allKeys.append(ms);
            if (ms > slowest) {
                slowest = ms;
                // What the search held at that moment, with the key just typed: k = 0 gives one
                // character.
                slowestAt = text.left(k + 1);
            }
        }
    }
    table.goal(QStringLiteral("10 search as you type, slowest keystroke to the table painted"),
               Table::value(slowest, "ms"), QStringLiteral("a fixed limit"), QStringLiteral("—"),
               QStringLiteral("≤ 50 ms"), slowest <= 50);
    table.note(
        QStringLiteral("10: keystrokes typing «%1»: median of %2 runs each; the slowest at "
                       "«%3», the median keystroke %4 ms")
            .arg(QStringList(std::begin(typed), std::end(typed)).join(QStringLiteral("», «")))
            .arg(Repeats)
            .arg(slowestAt)
            .arg(median(allKeys), 0, 'f', 1));

    // Sorting by a column other than the serial number, from the header's click to the table.
    search->clear();
    PaintWatch(view->viewport()).wait();
    QStringList sortTimes;
    for (const auto &[column, order] :
         {std::pair{LuminaireTableModel::Place, Qt::AscendingOrder},
          std::pair{LuminaireTableModel::LastSeen, Qt::DescendingOrder},
          std::pair{LuminaireTableModel::Temperature, Qt::DescendingOrder}}) {
        QList<double> ms;
        for (int r = 0; r < Repeats; ++r) {
            // Goes back to the serial number first, outside the time: sorting by the order already
            // in force need not read or paint anything, and the second repeat would measure
            // nothing.
            view->sortByColumn(LuminaireTableModel::SerialNumber, Qt::AscendingOrder);
            PaintWatch(view->viewport()).wait();
            // A new watch, as the one before has already seen its paint.
            PaintWatch watch(view->viewport());
            const qint64 start = wallNs();
            view->sortByColumn(column, order);
            watch.wait();
            ms.append((wallNs() - start) / 1e6);
        }
        sortTimes.append(QStringLiteral("%1 %2 ms")
                             .arg(model->headerData(column, Qt::Horizontal).toString())
                             .arg(median(ms), 0, 'f', 1));
    }
    // Leaves the window sorted by serial number, with no search, for the export that follows.
    view->sortByColumn(LuminaireTableModel::SerialNumber, Qt::AscendingOrder);
    table.note(QStringLiteral("10: sorted by another column, from the header's click to the table "
                              "painted: %1")
                   .arg(sortTimes.join(QStringLiteral(", "))));

    // Every luminaire to CSV, through the window.
    QList<double> exportMs;
    const QString csv = dir.filePath(QStringLiteral("luminaires.csv"));
    for (int r = 0; r < Repeats; ++r) {
        // Times the whole call through the window, unlike the export below, which goes to the
        // register directly.
        const qint64 start = wallNs();
        if (!registerWindow->exportLuminaires(csv))
            table.error(QStringLiteral("register: the CSV export failed"));
        exportMs.append((wallNs() - start) / 1e6);
    }
    table.goal(QStringLiteral("10 CSV export of every luminaire (%L1)").arg(Luminaires),
               Table::value(median(exportMs), "ms"), QStringLiteral("a fixed limit"),
               QStringLiteral("—"), QStringLiteral("≤ 2 s"), median(exportMs) <= 2000);
    // The same rows in the same order, by the tool and by SQLite's own shell, side by side.
    {
        // A register object of its own, so the comparison leaves out what the window adds to an
        // export.
        LuminaireRegister exporting;
        exporting.open(path);
        const QString shellCsv = dir.filePath(QStringLiteral("shell.csv"));
        QList<double> toolMs;
        QList<double> shellMs;
        for (int r = 0; r < Repeats; ++r) {
            QFile out(csv);
            qint64 start = wallNs();
            if (!out.open(QIODevice::WriteOnly) || !exporting.exportLuminairesCsv(&out))
                table.error(QStringLiteral("register: the CSV export failed"));
            // Closing belongs to the time, because rows still in QFile's buffer are written only
            // then.
            out.close();
            toolMs.append((wallNs() - start) / 1e6);
            QProcess shell;
            // The shell writes straight to a file, as the tool does, so no pipe through the bench
            // slows it. The file is a separate one, which leaves the tool's CSV in place.
            shell.setStandardOutputFile(shellCsv);
            start = wallNs();
            // Uses the reader's own SELECT, so both sides fetch the same columns. The shell's time
            // includes starting its process.
            shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), path,
                                                    RegisterReader::luminaireSelect() +
                                                        QStringLiteral(" ORDER BY serial_number")});
            if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
                table.error(
                    QStringLiteral("register: sqlite3 -csv failed (is sqlite3 installed?)"));
            shellMs.append((wallNs() - start) / 1e6);
        }
        // Times of 900 and 600 ms give 1.5 and meet the goal.
        const double ratio = median(toolMs) / median(shellMs);
        table.goal(QStringLiteral("10 CSV export of every luminaire, against sqlite3 -csv of the "
                                  "same rows"),
                   Table::value(median(toolMs), "ms"),
                   QStringLiteral("sqlite3 -csv %1 ms").arg(median(shellMs), 0, 'f', 0),
                   Table::ratio(ratio), QStringLiteral("≤ 2×"), ratio <= 2.0);
    }
    // The size of the file that the last direct export wrote.
    table.info(QStringLiteral("10 CSV of every luminaire, size"),
               Table::value(fileSize(csv) / 1048576.0, "MiB"), QStringLiteral("—"),
               QStringLiteral("—"));
    closeRegisterWindow(registerWindow);

    // Memory, each window in a process of its own.
    constexpr int Runs = 5;
    // The helper program has to lie in the same folder as the bench.
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench-window-tool");
    QList<double> aloneKb;
    QList<double> openKb;
    QList<double> aloneMs;
    QList<double> openShownMs;
    for (int r = 0; r < Runs; ++r) {
        const WindowRun alone = WindowRun::start(tool, {QStringLiteral("alone"), path});
        const WindowRun open = WindowRun::start(tool, {QStringLiteral("register"), path});
        // A pair counts only when both of its runs worked, so that the medians with and without
        // the register window come from the same rounds.
        if (!alone.ok || !open.ok) {
            table.error(QStringLiteral("register: a window process failed"));
            continue;
        }
        aloneKb.append(alone.peakKb);
        openKb.append(open.peakKb);
        // The same index means a different moment in each mode: the window shown when alone, the
        // register window's first rows when that is opened.
        aloneMs.append(alone.ms[WindowRun::Shown]);
        openShownMs.append(open.ms[WindowRun::Shown]);
    }
    // The peaks are in KiB, so 1024 makes them MiB: 60 alone and 110 with the register window give
    // about 1.8 and meet the goal.
    const double alone = median(aloneKb) / 1024;
    const double open = median(openKb) / 1024;
    table.goal(QStringLiteral("10 peak resident memory (VmHWM), register window open on it"),
               Table::value(open, "MiB"),
               QStringLiteral("the window alone ") + Table::value(alone, "MiB"),
               Table::ratio(open / alone), QStringLiteral("≤ 2×"), open <= 2 * alone);
    table.note(QStringLiteral("10: a fresh process: start to the window shown %1 ms; to the "
                              "register window's first rows, with the first luminaire's history, "
                              "%2 ms (medians of %3)")
                   .arg(median(aloneMs), 0, 'f', 1)
                   .arg(median(openShownMs), 0, 'f', 1)
                   .arg(Runs));
}
