/*
 * Tests the reading of check plans on two levels. Most rows build JSON text in memory and give it
 * to CheckPlan::parse together with a date, expecting either a refusal that names the faulty field
 * or a plan with the right name and number of modes. The last test gives CheckPlan::load paths
 * that are not regular files and expects a prompt refusal. Many limits are tested from both sides,
 * with the last accepted value in taken_data and the first refused one in refused_data.
 */
#include "checkplan.h"
#include "checktexts.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes format, name, version and intervalDays itself and appends the caller's members. Repeating
// one of those four in rest is therefore how a row makes a duplicate key.
QByteArray plan(const QByteArray &rest, int interval = 365)
{
    return R"({"format": 1, "name": "План", "version": "1.0", "intervalDays": )" +
           QByteArray::number(interval) + ", " + rest + "}";
}

// Builds its own object because plan() already writes a name, and a second would be refused as a
// duplicate. The text goes in unescaped, so a caller who needs quotes or backslashes must pass
// them as JSON escapes.
QByteArray withName(const QString &name)
{
    return R"({"format": 1, "version": "1.0", "intervalDays": 30, "modes": [{"mode": "off"}], )"
           R"("name": ")" +
           name.toUtf8() + "\"}";
}

// The question sits in the second mode, so a refusal must name modes[1].question and not merely
// the first entry. As with the name, the text is not escaped here.
QByteArray withQuestion(const QString &question)
{
    return plan(R"("modes": [{"mode": "off"}, {"mode": "alarm", "question": ")" +
                question.toUtf8() + "\"}]");
}

// Used only as the name shown in messages; parse gets the text itself and reads nothing from disk.
const QString file = QStringLiteral("plan.json");
// A fixed day far from the end of the calendar, so that rows not about dates do not depend on the
// clock.
const QDate ordinaryDay(2024, 5, 14);

} // namespace

// The plan as read: refused whole, naming the file and the field, for anything that would run
// otherwise than its reader expects; taken as written otherwise.
class tst_CheckPlan : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void taken_data();
    void taken();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
};

void tst_CheckPlan::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDate>("today");
    // The path to the fault as the message spells it: dots lead into objects, and list indexes
    // start at 0.
    QTest::addColumn<QString>("field");

    const QString zeroWidth = QString(QChar(0x200B)) + QChar(0x2060) + QChar(0xFEFF);
    const QDate day = ordinaryDay;
    // Qt's reader keeps the last of two equal keys: the earlier value would vanish unseen.
    QTest::newRow("interval given twice")
        << plan(R"("modes": [{"mode": "off"}], "intervalDays": 3660)", 30) << day
        << QStringLiteral("intervalDays");
    // Both values are 1, so even a harmless repetition is refused.
    QTest::newRow("format given twice")
        << plan(R"("modes": [{"mode": "off"}], "format": 1)") << day << QStringLiteral("format");
    QTest::newRow("twice inside the temperature")
        << plan(R"("temperature": {"min": 0, "max": 70, "min": -50})") << day
        << QStringLiteral("temperature.min");
    QTest::newRow("twice in the second mode")
        << plan(R"("modes": [{"mode": "off"}, {"mode": "alarm", "question": "А?", )"
                R"("question": "Б?"}])")
        << day << QStringLiteral("modes[1].question");
    QTest::newRow("twice, once spelled with an escape")
        << plan(R"("modes": [{"mode": "off"}], "na\u006De": "Другой")") << day
        << QStringLiteral("name");

    // U+202E makes the text after it display from right to left, so the technician would see
    // something other than what is stored.
    QTest::newRow("name turned around")
        << withName(QStringLiteral("План ") + QChar(0x202E) + QStringLiteral("йынчес")) << day
        << QStringLiteral("name");
    QTest::newRow("name of zero-width characters only")
        << withName(zeroWidth) << day << QStringLiteral("name");
    QTest::newRow("name of spaces only")
        << withName(QStringLiteral("   ")) << day << QStringLiteral("name");
    // One past the limit; the row with 100 is in taken_data. The letter takes two bytes in UTF-8,
    // so the accepted name is 200 bytes long and the limit cannot be counting bytes.
    QTest::newRow("name of 101") << withName(QStringLiteral("ж").repeated(101)) << day
                                 << QStringLiteral("name");
    QTest::newRow("question with a direction mark")
        << withQuestion(QStringLiteral("Горит") + QChar(0x200F) + QStringLiteral("?")) << day
        << QStringLiteral("modes[1].question");
    QTest::newRow("question with a line separator")
        << withQuestion(QStringLiteral("Горит?") + QChar(0x2028) + QStringLiteral("Да")) << day
        << QStringLiteral("modes[1].question");
    // The JSON escape hides the control character from a look at the raw text; it appears only
    // once the string is decoded, as the start of a terminal sequence that clears the screen.
    QTest::newRow("question with an escape") << withQuestion(QStringLiteral("\\u001b[2JГорит?"))
                                             << day << QStringLiteral("modes[1].question");
    QTest::newRow("question of zero-width characters only")
        << withQuestion(zeroWidth) << day << QStringLiteral("modes[1].question");

    // Each of these lets every temperature pass, or none, once its sum or difference is infinite.
    QTest::newRow("band and window at the largest numbers")
        << plan(R"("temperature": {"min": -1e308, "max": 1e308, "band": 1e308})") << day
        << QStringLiteral("temperature");
    // 1e308 minus -1e308 is 2e308, beyond the largest double of about 1.8e308, so the width
    // becomes infinite.
    QTest::newRow("window wider than a number holds")
        << plan(R"("temperature": {"min": -1e308, "max": 1e308})") << day
        << QStringLiteral("temperature");
    // Here the width, 0.7e308, still fits, but max plus band is 2.7e308 and does not.
    QTest::newRow("band at the largest number")
        << plan(R"("temperature": {"min": 1e308, "max": 1.7e308, "band": 1e308})") << day
        << QStringLiteral("temperature");

    QTest::newRow("due past the last day of the calendar")
        << plan(R"("modes": [{"mode": "off"}])", 3660) << QDate(9999, 6, 1)
        << QStringLiteral("intervalDays");
    // December 30 plus 2 days is January 1 of the year 10000. One day less is accepted in
    // taken_data.
    QTest::newRow("due one day past it") << plan(R"("modes": [{"mode": "off"}])", 2)
                                         << QDate(9999, 12, 30) << QStringLiteral("intervalDays");
}

void tst_CheckPlan::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QDate, today);
    QFETCH(QString, field);
    QString problem;
    const std::optional<CheckPlan> read = CheckPlan::parse(json, file, problem, today);
    QVERIFY2(!read, json.constData());
    // Only the beginning is compared, with the file and the field filled in; the explanation after
    // it may be worded freely.
    QVERIFY2(problem.startsWith(Expected::planRefused.arg(file, field)), qPrintable(problem));
}

void tst_CheckPlan::taken_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("modes");

    const QString name = QStringLiteral("План");
    const QDate day = ordinaryDay;
    // The same key in different objects, and keys and braces inside strings, are no duplicates.
    QTest::newRow("each mode with its own keys")
        << plan(
               R"("modes": [{"mode": "off", "question": "А?"}, {"mode": "alarm", "question": "Б?"}])")
        << day << name << 2;
    // Decoded, the name holds quotes, braces and the text of a key. A search for duplicates that
    // loses track of escaped quotes would take them for structure.
    QTest::newRow("a key's name as a value, braces in a string")
        << withName(QStringLiteral(R"(name \"{\\\"name\\\": 1}\" [format])")) << day
        << QStringLiteral(R"(name "{\"name\": 1}" [format])") << 1;
    // Visible text around a zero-width joiner still says something.
    QTest::newRow("joiner inside an emoji")
        << withName(QStringLiteral("Щит 👨") + QChar(0x200D) + QStringLiteral("🔧")) << day
        << QStringLiteral("Щит 👨") + QChar(0x200D) + QStringLiteral("🔧") << 1;
    QTest::newRow("name of 100") << withName(QStringLiteral("ж").repeated(100)) << day
                                 << QStringLiteral("ж").repeated(100) << 1;
    // The width and the sums with the band come to 2e307 at most, well within a double. Without a
    // modes list the plan has 0 modes.
    QTest::newRow("large limits whose arithmetic holds")
        << plan(R"("temperature": {"min": -1e307, "max": 1e307, "band": 1e307})") << day << name
        << 0;
    // 20 + 5 and 30 - 5 meet at 25, and a band that just reaches the middle is still accepted.
    QTest::newRow("band half the window")
        << plan(R"("temperature": {"min": 20, "max": 30, "band": 5})") << day << name << 0;
    QTest::newRow("due on the last day of the calendar")
        << plan(R"("modes": [{"mode": "off"}])", 1) << QDate(9999, 12, 30) << name << 1;
    QTest::newRow("longest interval today")
        << plan(R"("modes": [{"mode": "off"}])", 3660) << day << name << 1;
}

void tst_CheckPlan::taken()
{
    QFETCH(QByteArray, json);
    QFETCH(QDate, today);
    QFETCH(QString, name);
    QFETCH(int, modes);
    QString problem;
    const std::optional<CheckPlan> read = CheckPlan::parse(json, file, problem, today);
    // Must come before the plan is used: on failure it leaves the test, so the empty optional is
    // never dereferenced.
    QVERIFY2(read, qPrintable(problem));
    QCOMPARE(read->name, name);
    QCOMPARE(read->modes.size(), modes);
}

void tst_CheckPlan::onlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a FIFO") << "link";
    QTest::newRow("a device") << "device";
    QTest::newRow("a folder") << "folder";
    // No branch in the test handles this kind, so the path stays at a plan.json that was never
    // created.
    QTest::newRow("no file") << "missing";
}

// Refused at once: neither program waits on a FIFO no one writes to, at start or at a check.
void tst_CheckPlan::onlyRegularFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("plan.json"));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    if (kind == QLatin1String("fifo") || kind == QLatin1String("link")) {
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        if (kind == QLatin1String("fifo"))
            path = QFile::decodeName(fifo);
        else
            QVERIFY(QFile::link(QFile::decodeName(fifo), path));
    } else if (kind == QLatin1String("device")) {
        // Reading this device never reaches an end, so a loader that read until end of file would
        // not return.
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("folder")) {
        path = dir.path();
    }
    // Opening a FIFO for reading normally blocks until a writer appears, so the load runs on its
    // own thread. std::launch::async is required: a deferred call would not start until get() or
    // wait(), and the time limit below would measure nothing.
    auto loading = std::async(std::launch::async, [path] {
        QString problem;
        const bool read = CheckPlan::load(path, problem).has_value();
        return std::make_pair(read, problem);
    });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A writer lets the stuck open() go, so that the test can end and say so.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        loading.wait();
        ::close(writer);
        QFAIL("the plan's reader waited on the file");
    }
    const auto [read, problem] = loading.get();
    QVERIFY(!read);
    // The message must name the path as it was given, so for the link it is the link's own path
    // and not that of the FIFO behind it.
    QVERIFY2(problem.startsWith(Expected::planNotRead.arg(path)), qPrintable(problem));
}

// No widgets are used here, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(tst_CheckPlan)
#include "tst_checkplan.moc"
