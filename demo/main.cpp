/*
 * Runs the reader's window against a simulated luminaire, either left open for a person or driven
 * by a script. main sets up the environment first, then the device, then the window with the
 * device's port typed into it. The scripted path clicks the window's own buttons and judges each
 * step from the log text alone. It then gives the luminaire a place before it shows and exports
 * the register, and it goes through all of this even when a step has failed.
 */
#include "luminaireregister.h"
#include "luminairetablemodel.h"
#include "mainwindow.h"
#include "qttranslation.h"
#include "registerwindow.h"
#include "simdevice.h"
#include "simoptions.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>

#include <cstdio>

namespace {

const QChar nbsp(0x00A0);

void print(const QString &line, FILE *stream = stdout)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    // Flushed after each line, so the output keeps up with the session even when stdout goes to a
    // pipe or a file and is buffered in blocks.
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
    // replace() changes the string it is called on, so it works on a copy and the line keeps the
    // no-break spaces tested below.
    const QString trimmed = QString(line).replace(nbsp, QLatin1Char(' ')).trimmed();
    // A line without an indent gives a null QChar, which equals none of the marks runSession looks
    // for, so titles count neither for a step nor against it.
    return line.startsWith(nbsp) && !trimmed.isEmpty() ? trimmed.at(0) : QChar();
}

// One button to click, by object name, and the words that name the step if it fails.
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
    // Prints and returns the log lines added since the last call. seen is the number of the first
    // block not yet read: after blocks 0 to 4 it is 5, and if there is no block 5 the list comes
    // back empty. Empty blocks are left out of the list but still move seen on.
    const auto printNewLines = [&] {
        QStringList lines;
        for (QTextBlock block = log->findBlockByNumber(seen); block.isValid();
             block = block.next()) {
            if (!block.text().isEmpty())
                lines.append(block.text());
            seen = block.blockNumber() + 1;
        }
        // Only the printed copy gets plain spaces; the returned lines keep their no-break spaces,
        // because markOf knows an indent by them.
        for (const QString &line : std::as_const(lines))
            print(QString(line).replace(nbsp, QLatin1Char(' ')));
        return lines;
    };

    // Uses up what the window logged before the session, so that the first step is judged on its
    // own lines only.
    printNewLines();
    for (const Step &step : steps) {
        // The log is read as soon as click() returns, so a step is judged by what its handler has
        // written by then.
        window.findChild<QPushButton *>(QLatin1String(step.button))->click();
        bool success = false;
        bool trouble = false;
        for (const QString &line : printNewLines()) {
            const QChar mark = markOf(line);
            success = success || mark == QChar(0x2713);
            trouble = trouble || mark == QLatin1Char('!') || mark == QChar(0x2717);
        }
        // A step that wrote nothing fails as well, since success is still false.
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

bool savePicture(QWidget *widget, const QString &path, const QString &what)
{
    // On a scaled display the picture is larger than the widget: at a ratio of 2 an 800x600 window
    // gives 1600x1200 pixels. That is why both sizes are printed.
    const QPixmap shot = widget->grab();
    if (!shot.save(path, "PNG"))
        return false;
    print(QStringLiteral("%1: %2 (%3x%4, window %5x%6)")
              .arg(what, path)
              .arg(shot.width())
              .arg(shot.height())
              .arg(widget->width())
              .arg(widget->height()));
    return true;
}

// The luminaire just read gets its place, typed below the log as a technician types it.
void givePlace(MainWindow &window)
{
    auto *place = window.findChild<QLineEdit *>(QStringLiteral("lineEdit_place"));
    place->setText(QStringLiteral("Демо-стенд, этаж 1"));
    // setText() does not emit editingFinished, which Qt sends when a person presses Enter or
    // leaves the field, so it is emitted by hand.
    emit place->editingFinished();
}

// The register as the session left it, shown in the register window and exported for handing
// over.
bool showRegister(MainWindow &window, const QString &csv, const QString &picture)
{
    RegisterWindow *registerWindow = window.showRegisterWindow();
    auto *table = registerWindow->findChild<QTableView *>(QStringLiteral("tableView_luminaires"));
    table->selectRow(0);
    // Lets events queued by opening the window and selecting the row run before the picture is
    // taken.
    QCoreApplication::processEvents();
    // The cells are read through the view's own model, so the printout has the rows, order and
    // display texts of the table.
    const QAbstractItemModel *model = table->model();
    print(QStringLiteral("Register window: %1 luminaire(s)").arg(model->rowCount()));
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->headerData(column, Qt::Horizontal).toString() +
                         QStringLiteral(": ") + model->index(row, column).data().toString());
        print(QStringLiteral("  ") + cells.join(QStringLiteral("; ")));
    }
    if (!registerWindow->exportLuminaires(csv))
        return false;
    print(QStringLiteral("CSV: %1").arg(csv));
    return savePicture(registerWindow, picture, QStringLiteral("Register window"));
}

} // namespace

int main(int argc, char *argv[])
{
    // With no display and no platform chosen by the caller, Qt would find nothing to draw on. This
    // has to come before QApplication, which loads the platform plugin; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window records every operation: to a register of the demo's own, which goes with it,
    // never to the technician's.
    QTemporaryDir registerFolder;
    // QStandardPaths takes the data folder from this variable on Linux, so it is set before the
    // window asks for its register. The folder object is declared ahead of app and window and is
    // therefore destroyed, and the folder removed, after both.
    if (registerFolder.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(registerFolder.path()));
    QApplication app(argc, argv);
    // The window remembers the port that answered: the demo's own settings, not the tool's.
    QApplication::setOrganizationName(QStringLiteral("Talvera"));
    QApplication::setApplicationName(QStringLiteral("talvera-demo"));
    QtTranslation::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The reader's window against a simulated luminaire on a pseudo-terminal. "
                       "With a display it opens the window; without one, or with --scripted, it "
                       "reads the serial number, sets standby, alarm and alarm again, measures the "
                       "temperature and reads the firmware version, prints the log, gives the "
                       "luminaire its place, shows the register window, exports it to CSV and "
                       "saves screenshots of both windows. The demo keeps its register in a "
                       "temporary folder of its own."));
    parser.addHelpOption();
    const QCommandLineOption scriptedOption(QStringLiteral("scripted"),
                                            QStringLiteral("Run the scripted session."));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Where the scripted session saves its screenshot (default "
                       "demo-session.png)."),
        QStringLiteral("png"), QStringLiteral("demo-session.png"));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("Where the scripted session exports the register (default "
                       "demo-luminaires.csv)."),
        QStringLiteral("file"), QStringLiteral("demo-luminaires.csv"));
    parser.addOptions({scriptedOption, screenshotOption, csvOption});
    SimOptions::addTo(parser);
    SimOptions options;
    if (!options.parse(parser, QApplication::arguments()))
        return fail(options.errorString());

    SimDevice device;
    if (!device.isOpen())
        return fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(device.errorString()));
    // The options reach the device before the window exists, so even its first request meets the
    // simulated luminaire as configured.
    options.applyTo(device);

    MainWindow window;
    print(QStringLiteral("Register: %1").arg(LuminaireRegister::defaultPath()));
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBox_com_ports"));
    // Typed in as text, because a pseudo-terminal is not in the list of ports the box offers.
    ports->setEditText(device.portName());
    window.show();

    print(QStringLiteral("Simulated luminaire on %1").arg(device.portName()));
    for (const QString &line : options.summary())
        print(QStringLiteral("  ") + line);

    // On the offscreen and minimal platforms nobody could close the window, so the script runs
    // there without being asked for.
    const bool scripted = parser.isSet(scriptedOption) ||
                          QGuiApplication::platformName() == QLatin1String("offscreen") ||
                          QGuiApplication::platformName() == QLatin1String("minimal");
    if (!scripted) {
        print(QStringLiteral("The window is open; close it to stop."));
        return app.exec();
    }

    print(QString());
    const bool worked = runSession(window);
    givePlace(window);
    // A relative name is taken from the current folder; an absolute one stays as given.
    const QString path = QDir::current().absoluteFilePath(parser.value(screenshotOption));
    if (!savePicture(&window, path, QStringLiteral("Screenshot")))
        return fail(QStringLiteral("cannot save the screenshot to %1").arg(path));
    const QFileInfo shot(path);
    // The second picture goes beside the first: out/demo-session.png gives
    // out/demo-session-register.png. completeBaseName() drops only the last suffix, so a.b.png
    // becomes a.b-register.png.
    const QString registerShot =
        shot.dir().filePath(shot.completeBaseName() + QStringLiteral("-register.png"));
    const QString csv = QDir::current().absoluteFilePath(parser.value(csvOption));
    if (!showRegister(window, csv, registerShot))
        return fail(
            QStringLiteral("cannot export the register to %1 or save %2").arg(csv, registerShot));
    // Exit codes: 0 when each step worked, 1 when one failed, 2 from fail() when the demo could
    // not be set up or its output not saved.
    return worked ? 0 : 1;
}
