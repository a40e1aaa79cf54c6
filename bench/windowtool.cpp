#include "mainwindow.h"
#include "serial.h"
#include "shownprobe.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // "request PORT" shows the window and presses "Запрос" on that port as soon as it can.
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("request")) {
        MainWindow window;
        auto *box = window.findChild<QComboBox *>(QStringLiteral("comboBox_com_ports"));
        box->clear();
        box->addItem(arguments.at(2));
        window.show();
        QTimer::singleShot(0, &window, [&window] {
            window.findChild<QPushButton *>(QStringLiteral("pushButton_request"))->click();
            QCoreApplication::quit();
        });
        return app.exec();
    }
    ShownProbe::stamp();
    // "probe" times only the port probe that the window's constructor makes.
    if (arguments.contains(QStringLiteral("probe"))) {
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
