#include "readerapp.h"
#include "mainwindow.h"
#include "qttranslation.h"
#include "standardstreams.h"
#include "stopsignals.h"

#include <QApplication>

int runReader(int argc, char *argv[], const std::function<void(MainWindow &)> &shown)
{
    StandardStreams::guard();
    StopSignals::install();
    QApplication app(argc, argv);
    // Where the port that last answered is kept between runs.
    QApplication::setOrganizationName(QStringLiteral("Talvera"));
    QApplication::setApplicationName(QStringLiteral("talvera-reader"));
    QtTranslation::install();
    // A program that drives the window as soon as it is shown has its register from the start.
    MainWindow window(nullptr, shown ? MainWindow::RegisterOpening::WithWindow
                                     : MainWindow::RegisterOpening::AfterFirstPaint);
    // A kill, a closed terminal or the end of the desktop session quits as closing the window
    // does: an operation under way runs to its end, the luminaire's reset included, and the
    // program quits once it returns to the event loop. A check, whose questions nobody would see,
    // ends unjudged at its next step, the luminaire put back as it was.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, [&window] {
        window.endCheck(CheckEnding::Signal);
        // Nobody is there to be asked: what was typed is saved if the register takes it.
        window.saveTypedFields();
        QCoreApplication::quit();
    });
    window.show();
    if (shown)
        shown(window);
    return app.exec();
}
