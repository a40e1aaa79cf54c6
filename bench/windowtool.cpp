#include "mainwindow.h"
#include "serial.h"
#include "shownprobe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ShownProbe::stamp();
    // "probe" times only the port probe that the window's constructor makes.
    if (app.arguments().contains(QStringLiteral("probe"))) {
        Serial::findComPorts();
        ShownProbe::stamp();
        ShownProbe::stamp();
        ShownProbe::peakMemory();
        return 0;
    }
    MainWindow window;
    ShownProbe::stamp();
    new ShownProbe(&window);
    window.show();
    return app.exec();
}
