/*
 * Starts the reader program as a separate process on a simulated offscreen display and checks what
 * it prints about its register window. Each run writes a screen description, sets the environment,
 * waits for the process to end and turns its labelled output lines into rectangles and sizes. The
 * runs share one temporary home, so a window position saved by one process can be found by the
 * next. Another test compares the Russian labels of two standard buttons.
 */
#include "operatortexts.h"
#include "programrun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What the window as a process of its own says of its register window.
struct Placement
{
    QRect available;
    QRect frame;
    // The window without its frame, which is what a saved place is compared by; the frame
    // rectangle serves for the fit on the screen.
    QRect geometry;
    QSize minimum;
    QString output;
};

// Word 0 is the label, so "frame 10 20 300 200" gives x 10, y 20, width 300, height 200. A line
// with fewer than five words gives a null rectangle, which the callers' checks reject.
QRect rectFrom(const QString &line)
{
    const QStringList n = line.split(QLatin1Char(' '));
    if (n.size() < 5)
        return {};
    return QRect(n.at(1).toInt(), n.at(2).toInt(), n.at(3).toInt(), n.at(4).toInt());
}

} // namespace

// The register window on small and scaled screens: it opens within the screen's available area,
// nothing in it squeezed below what it needs, and where it was left.
class tst_WindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithinTheScreen_data();
    void opensWithinTheScreen();
    void remembersWhereItStood();
    void qtSpeaksRussian();

private:
    Placement run(const QSize &screen, const QString &scale, const QStringList &more = {});

    QTemporaryDir m_home;
};

void tst_WindowPlace::initTestCase()
{
    QVERIFY(m_home.isValid());
}

// Runs the program once to its end. If it has not finished within 30 seconds, the result has null
// rectangles and an empty output, so the failure shows up in the caller's checks.
Placement tst_WindowPlace::run(const QSize &screen, const QString &scale, const QStringList &more)
{
    // One file per screen size, such as screen-800x600.json; the scale is not part of it, as it
    // goes through the environment.
    const QString config = m_home.filePath(
        QStringLiteral("screen-%1x%2.json").arg(screen.width()).arg(screen.height()));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(
            QJsonDocument(QJsonObject{{QStringLiteral("screens"),
                                       QJsonArray{QJsonObject{
                                           {QStringLiteral("name"), QStringLiteral("screen")},
                                           {QStringLiteral("x"), 0},
                                           {QStringLiteral("y"), 0},
                                           {QStringLiteral("width"), screen.width()},
                                           {QStringLiteral("height"), screen.height()},
                                           {QStringLiteral("logicalDpi"), 96}}}}})
                .toJson());
    // Closing flushes the JSON to disk before the child process starts and reads it.
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    // The extra arguments follow the option, so a width, height, x and y land at indexes 2 to 5,
    // where the program looks for them.
    ProgramRun program(QStringLiteral(WINDOW_PROCESS),
                       QStringList{QStringLiteral("--register-window")} + more, environment);
    Placement placement;
    if (!program.process().waitForFinished(30000))
        return placement;
    placement.output = program.output();
    for (const QString &line : placement.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("available ")))
            placement.available = rectFrom(line);
        else if (line.startsWith(QLatin1String("frame ")))
            placement.frame = rectFrom(line);
        else if (line.startsWith(QLatin1String("geometry ")))
            placement.geometry = rectFrom(line);
        else if (line.startsWith(QLatin1String("minimum "))) {
            const QStringList n = line.split(QLatin1Char(' '));
            placement.minimum = QSize(n.value(1).toInt(), n.value(2).toInt());
        }
    }
    return placement;
}

void tst_WindowPlace::opensWithinTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");

    QTest::newRow("1920×1080") << QSize(1920, 1080) << "1";
    QTest::newRow("1366×768") << QSize(1366, 768) << "1";
    QTest::newRow("800×600") << QSize(800, 600) << "1";
    // Qt reports scaled coordinates, so this screen offers only about 911×512 to the window, and
    // the next one about 533×400.
    QTest::newRow("1366×768 at 1.5") << QSize(1366, 768) << "1.5";
    QTest::newRow("800×600 at 1.5") << QSize(800, 600) << "1.5";
}

void tst_WindowPlace::opensWithinTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);

    // The home outlives each row, so a place saved earlier must go for the window to open at its
    // default.
    QFile::remove(m_home.filePath(QStringLiteral("config/Talvera/talvera-reader.conf")));
    const Placement p = run(screen, scale);
    QVERIFY2(p.available.isValid(), qPrintable(p.output));
    QVERIFY2(p.available.contains(p.frame), qPrintable(p.output));
    // Nothing in it is squeezed below what it needs to be read and used.
    QVERIFY2(p.geometry.width() >= p.minimum.width() && p.geometry.height() >= p.minimum.height(),
             qPrintable(p.output));
}

// Left somewhere on a large screen, it opens there again; on a smaller one, within it.
void tst_WindowPlace::remembersWhereItStood()
{
    QFile::remove(m_home.filePath(QStringLiteral("config/Talvera/talvera-reader.conf")));
    const QStringList place{QStringLiteral("900"), QStringLiteral("500"), QStringLiteral("120"),
                            QStringLiteral("90")};
    const Placement left = run(QSize(1920, 1080), QStringLiteral("1"), place);
    // The "placed" line is not parsed by run(), so it is cut out of the raw output here, up to the
    // line's end.
    const qsizetype at = left.output.indexOf(QStringLiteral("placed "));
    QVERIFY2(at >= 0, qPrintable(left.output));
    const QRect placed = rectFrom(left.output.mid(at).section(QLatin1Char('\n'), 0, 0));
    // Only the size is compared with the request: move() positions the frame, while geometry()
    // leaves the frame out.
    QCOMPARE(placed.size(), QSize(900, 500));
    // Without a place among the arguments the program moves nothing, so a match can only come from
    // what the first run saved.
    const Placement again = run(QSize(1920, 1080), QStringLiteral("1"));
    QCOMPARE(again.geometry, placed);
    const Placement smaller = run(QSize(800, 600), QStringLiteral("1.5"));
    QVERIFY2(smaller.available.contains(smaller.frame), qPrintable(smaller.output));
}

// Qt's own words in Russian: a standard dialog's buttons.
void tst_WindowPlace::qtSpeaksRussian()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    ProgramRun program(QStringLiteral(WINDOW_PROCESS), {QStringLiteral("--standard-buttons")},
                       environment);
    QVERIFY(program.process().waitForFinished(30000));
    QCOMPARE(program.output(), QStringLiteral("Отмена\nЗакрыть\n"));
}

// No GUI application is needed here, as the windows live in the child process.
QTEST_GUILESS_MAIN(tst_WindowPlace)
#include "tst_windowplace.moc"
