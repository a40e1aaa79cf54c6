/*
 * Shows a MainWindow under light and dark palettes and measures whether its log stays readable.
 * logEveryKind() fills the log, lineColours() reads back the colours stored in its document, and
 * contrast() rates them against the page. The application palette is shared by all tests here:
 * initTestCase() fixes the light one, a test may replace it, and cleanup() puts it back. One test
 * sets the palette before the window exists, the other changes it under a window already showing
 * its lines.
 */
#include "mainwindow.h"
#include "operatortexts.h"
#include "windowharness.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Relative luminance, from 0 for black to 1 for white. Channels are converted from sRGB to linear
// light before weighting, as stored values do not grow in step with brightness: grey #2a2a2a is
// 0.165 as stored but only about 0.023 linear.
double luminance(const QColor &c)
{
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Contrast ratio from 1 to 21, the same whichever colour comes first. White on #2a2a2a gives (1 +
// 0.05) / (0.023 + 0.05), about 14.35. The 0.05 also keeps the divisor above zero for black.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Setting a role without naming a group covers active, inactive and disabled alike, so the result
// does not depend on whether the window has the focus.
QPalette dark(const QColor &window, const QColor &base, const QColor &text)
{
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        palette.setColor(role, window);
    palette.setColor(QPalette::Base, base);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    return palette;
}

// The colour each kind's line was written in, by its mark.
QMap<QChar, QColor> lineColours(const QTextBrowser *log)
{
    QMap<QChar, QColor> colours;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text().trimmed();
            // Text without a foreground of its own is drawn in the palette's text colour and is
            // left out. That is the case for titles, so five logged lines give four entries.
            if (!text.isEmpty() && fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush))
                colours.insert(text.at(0), fragment.charFormat().foreground().color());
        }
    }
    return colours;
}

// Keys into the map from lineColours(). The order matters, because the light-palette check pairs
// indexes 0 to 3 with fixed colours.
const QChar marks[] = {QChar(0x00B7), QChar(0x2713), QChar('!'), QChar(0x2717)};

// One line of each kind. Both tests need all of them, since a missing mark would yield an invalid
// colour from the map.
void logEveryKind(MainWindow &window)
{
    window.addToLog(Expected::versionTitle, MainWindow::Title);
    window.addToLog(Expected::contact, MainWindow::Info);
    window.addToLog(Expected::versionShown + QStringLiteral("1.04"), MainWindow::Success);
    window.addToLog(Expected::resetFailed + Expected::noAnswer, MainWindow::Warning);
    window.addToLog(Expected::modeNotSet + Expected::noAnswer, MainWindow::Error);
}

} // namespace

// The log follows the desktop: its own colours on white under a light palette, a dark page with
// readable colours under a dark one.
class tst_DarkPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after each data row too, and also when a check has ended the test early, so a dark
    // palette cannot leak into the next one.
    void cleanup() { QApplication::setPalette(m_light); }
    void logFollowsThePalette_data();
    void logFollowsThePalette();
    void switchedWhileRunning();

private:
    QPalette m_light;
};

void tst_DarkPalette::initTestCase()
{
    useTestSettings();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    m_light = QApplication::style()->standardPalette();
    QApplication::setPalette(m_light);
}

void tst_DarkPalette::logFollowsThePalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("isDark");

    QTest::newRow("light") << m_light << false;
    QTest::newRow("dark Fusion") << dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a),
                                         QColor(Qt::white))
                                 << true;
    QTest::newRow("dark GTK, grey page")
        << dark(QColor(0x24, 0x24, 0x24), QColor(0x1e, 0x1e, 0x1e), QColor(0xee, 0xee, 0xee))
        << true;
    // The hard row: #9a9a9a on #3b4252 has a contrast of only about 3.6, so the log has to choose
    // a lighter text colour than the palette offers to reach 4.5.
    QTest::newRow("dark, blue-grey page, dim text")
        << dark(QColor(0x2b, 0x30, 0x3b), QColor(0x3b, 0x42, 0x52), QColor(0x9a, 0x9a, 0x9a))
        << true;
}

void tst_DarkPalette::logFollowsThePalette()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, isDark);

    QApplication::setPalette(palette);
    MainWindow window;
    window.resize(700, 500);
    logEveryKind(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *log = window.findChild<QTextBrowser *>(QString::fromLatin1(Widget::logView));
    const QImage page = log->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Taken from the rendered image near the bottom right corner, away from the few lines of text,
    // so it is the page colour as painted and not merely as set.
    const QColor background = page.pixelColor(page.width() - 2, page.height() - 2);
    const QMap<QChar, QColor> colours = lineColours(log);
    QCOMPARE(colours.size(), 4);

    if (!isDark) {
        // Exactly as it always looked.
        QCOMPARE(background, QColor(Qt::white));
        QCOMPARE(colours.value(marks[0]), QColor(0x66, 0x66, 0x66));
        QCOMPARE(colours.value(marks[1]), QColor(0x1a, 0x7f, 0x37));
        QCOMPARE(colours.value(marks[2]), QColor(0xb3, 0x6b, 0x00));
        QCOMPARE(colours.value(marks[3]), QColor(0xc6, 0x28, 0x28));
        QCOMPARE(log->palette().color(QPalette::Text), QColor(Qt::black));
        return;
    }
    QCOMPARE(background, palette.color(QPalette::Base));
    // Keeps a picture of each dark row, named after its data tag, in the current directory for a
    // look by eye.
    const QString shot = QDir::current().absoluteFilePath(
        QStringLiteral("dark-palette-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    window.grab().save(shot);
    qInfo("log under a dark palette: %s", qPrintable(shot));
    // 4.5 is the usual minimum for normal-sized text. The light colours would miss it: #c62828 on
    // #2a2a2a reaches only about 2.6.
    for (const QChar mark : marks)
        QVERIFY2(contrast(colours.value(mark), background) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(colours.value(mark).name(), background.name())
                                .arg(contrast(colours.value(mark), background))));
    // The titles take the log's text colour, readable on its page.
    QVERIFY(contrast(log->palette().color(QPalette::Text), background) >= 4.5);
    // A file is read on a white page: the saved log keeps the light colours.
    QTemporaryDir dir;
    // The Cyrillic name also takes saving through a path outside ASCII.
    const QString path = dir.filePath(QStringLiteral("журнал.html"));
    QVERIFY(window.saveLog(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(saved.readAll());
    QVERIFY(html.contains(QStringLiteral("#c62828")));
    // The error line's dark-page colour must not leak into the file, which would mean the screen
    // colours had been saved.
    QVERIFY(!html.contains(colours.value(marks[3]).name()));
}

// The desktop turns dark while the tool runs: the lines already written change with it.
void tst_DarkPalette::switchedWhileRunning()
{
    MainWindow window;
    logEveryKind(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *log = window.findChild<QTextBrowser *>(QString::fromLatin1(Widget::logView));
    const QMap<QChar, QColor> light = lineColours(log);
    QApplication::setPalette(
        dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a), QColor(Qt::white)));
    // A desktop's change arrives through the event loop.
    QTRY_VERIFY(lineColours(log) != light);
    const QMap<QChar, QColor> darkened = lineColours(log);
    // The wait above ends as soon as one colour differs, so every mark is checked here for having
    // changed and for being readable on the new page.
    for (const QChar mark : marks) {
        QVERIFY2(darkened.value(mark) != light.value(mark), qPrintable(light.value(mark).name()));
        QVERIFY(contrast(darkened.value(mark), QColor(0x2a, 0x2a, 0x2a)) >= 4.5);
    }
    QApplication::setPalette(m_light);
    // Going back must restore the very same colours, so switching to and fro leaves no drift.
    QTRY_COMPARE(lineColours(log), light);
}

QTEST_MAIN(tst_DarkPalette)
#include "tst_darkpalette.moc"
