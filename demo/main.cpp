#include "mainwindow.h"
#include "simdevice.h"
#include "simoptions.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>

#include <cstdio>

namespace {

const QChar nbsp(0x00A0);

void print(const QString &line, FILE *stream = stdout)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

int fail(const QString &error)
{
    print(QStringLiteral("talvera-demo: %1").arg(error), stderr);
    return 2;
}

// A log line's mark follows its indent; title lines have none and start with the time.
QChar markOf(const QString &line)
{
    const QString trimmed = QString(line).replace(nbsp, QLatin1Char(' ')).trimmed();
    return line.startsWith(nbsp) && !trimmed.isEmpty() ? trimmed.at(0) : QChar();
}

struct Step
{
    const char *button;
    const char *name;
};

// Clicks each button in turn and prints the log lines it wrote; a step has worked when it wrote
// a success line and no warning or error.
bool runSession(MainWindow &window)
{
    static const Step steps[] = {
        {"pushButton_request", "read the serial number"},
        {"pushButton_2", "standby"},
        {"pushButton_3", "alarm"},
        {"pushButton_3", "alarm again"},
        {"pushButton_4", "temperature"},
        {"pushButton_version", "firmware version"},
    };
    const QTextDocument *log =
        window.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->document();
    QStringList failed;
    int seen = 0;
    const auto printNewLines = [&] {
        QStringList lines;
        for (QTextBlock block = log->findBlockByNumber(seen); block.isValid();
             block = block.next()) {
            if (!block.text().isEmpty())
                lines.append(block.text());
            seen = block.blockNumber() + 1;
        }
        for (const QString &line : std::as_const(lines))
            print(QString(line).replace(nbsp, QLatin1Char(' ')));
        return lines;
    };

    printNewLines();
    for (const Step &step : steps) {
        window.findChild<QPushButton *>(QLatin1String(step.button))->click();
        bool success = false;
        bool trouble = false;
        for (const QString &line : printNewLines()) {
            const QChar mark = markOf(line);
            success = success || mark == QChar(0x2713);
            trouble = trouble || mark == QLatin1Char('!') || mark == QChar(0x2717);
        }
        if (!success || trouble)
            failed.append(QLatin1String(step.name));
    }
    print(QString());
    if (failed.isEmpty())
        print(QStringLiteral("All %1 steps worked.").arg(std::size(steps)));
    else
        print(QStringLiteral("Failed: %1").arg(failed.join(QStringLiteral(", "))));
    return failed.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window remembers the port that answered: the demo's own settings, not the tool's.
    QApplication::setOrganizationName(QStringLiteral("Talvera"));
    QApplication::setApplicationName(QStringLiteral("talvera-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The reader's window against a simulated luminaire on a pseudo-terminal. "
                       "With a display it opens the window; without one, or with --scripted, it "
                       "reads the serial number, sets standby, alarm and alarm again, measures the "
                       "temperature and reads the firmware version, prints the log and saves a "
                       "screenshot."));
    parser.addHelpOption();
    const QCommandLineOption scriptedOption(QStringLiteral("scripted"),
                                            QStringLiteral("Run the scripted session."));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Where the scripted session saves its screenshot (default "
                       "demo-session.png)."),
        QStringLiteral("png"), QStringLiteral("demo-session.png"));
    parser.addOptions({scriptedOption, screenshotOption});
    SimOptions::addTo(parser);
    SimOptions options;
    if (!options.parse(parser, QApplication::arguments()))
        return fail(options.errorString());

    SimDevice device;
    if (!device.isOpen())
        return fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(device.errorString()));
    options.applyTo(device);

    MainWindow window;
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBox_com_ports"));
    ports->setEditText(device.portName());
    window.show();

    print(QStringLiteral("Simulated luminaire on %1").arg(device.portName()));
    for (const QString &line : options.summary())
        print(QStringLiteral("  ") + line);

    const bool scripted = parser.isSet(scriptedOption) ||
                          QGuiApplication::platformName() == QLatin1String("offscreen") ||
                          QGuiApplication::platformName() == QLatin1String("minimal");
    if (!scripted) {
        print(QStringLiteral("The window is open; close it to stop."));
        return app.exec();
    }

    print(QString());
    const bool worked = runSession(window);
    const QString path = QDir::current().absoluteFilePath(parser.value(screenshotOption));
    const QPixmap shot = window.grab();
    if (!shot.save(path, "PNG"))
        return fail(QStringLiteral("cannot save the screenshot to %1").arg(path));
    print(QStringLiteral("Screenshot: %1 (%2x%3, window %4x%5)")
              .arg(path)
              .arg(shot.width())
              .arg(shot.height())
              .arg(window.width())
              .arg(window.height()));
    return worked ? 0 : 1;
}
