#include "mainwindow.h"
#include "operatortexts.h"

#include <QApplication>
#include <QTextBrowser>
#include <QtTest>

// Under a dark desktop palette the log keeps its colours and stays legible: its page stays light.
class tst_DarkPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logStaysLight();
};

void tst_DarkPalette::initTestCase()
{
    QPalette dark;
    const QColor window(0x2B, 0x2B, 0x2B);
    const QColor base(0x1E, 0x1E, 0x1E);
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        dark.setColor(role, window);
    dark.setColor(QPalette::Base, base);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(dark);
}

static double luminance(const QColor &c)
{
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

static double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

void tst_DarkPalette::logStaysLight()
{
    MainWindow window;
    window.resize(700, 500);
    window.addToLog(Expected::versionTitle, MainWindow::Title);
    window.addToLog(Expected::contact, MainWindow::Info);
    window.addToLog(Expected::versionShown + QStringLiteral("1.04"), MainWindow::Success);
    window.addToLog(Expected::resetFailed + Expected::noAnswer, MainWindow::Warning);
    window.addToLog(Expected::modeNotSet + Expected::noAnswer, MainWindow::Error);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *log = window.findChild<QTextBrowser *>(QString::fromLatin1(Widget::logView));
    QVERIFY(log);
    const QImage page = log->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString shot = QDir::current().absoluteFilePath(QStringLiteral("dark-palette-log.png"));
    window.grab().save(shot);
    qInfo("window under a dark palette: %s", qPrintable(shot));

    // The window itself follows the desktop; only the log keeps a light page.
    QVERIFY(luminance(window.palette().color(QPalette::Window)) < 0.1);
    const QColor background = page.pixelColor(page.width() - 2, page.height() - 2);
    QVERIFY2(luminance(background) > 0.9, qPrintable(background.name()));

    // The grey of the info lines is drawn as it is, and reads on that page.
    const QColor grey(0x66, 0x66, 0x66);
    bool greyDrawn = false;
    bool blackDrawn = false;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            greyDrawn = greyDrawn || c == grey;
            blackDrawn = blackDrawn || luminance(c) < 0.01;
        }
    }
    QVERIFY(greyDrawn);
    // The bold title lines take the log's own text colour.
    QVERIFY(blackDrawn);
    QVERIFY2(contrast(grey, background) >= 4.5,
             qPrintable(QString::number(contrast(grey, background))));
}

QTEST_MAIN(tst_DarkPalette)
#include "tst_darkpalette.moc"
