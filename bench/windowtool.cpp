#include "mainwindow.h"
#include "qttranslation.h"
#include "registerwindow.h"
#include "serial.h"
#include "shownprobe.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Whatever it records goes to a register of its own, never to the technician's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // As the tool starts: Qt's own words in Russian.
    QtTranslation::install();
    const QStringList arguments = app.arguments();
    // "request PORT" shows the window and presses "Запрос" on that port as soon as it can.
    // As the tool opens its window: the register after the first paint.
    constexpr auto opening = MainWindow::RegisterOpening::AfterFirstPaint;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("request")) {
        MainWindow window(nullptr, opening);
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
    MainWindow window(nullptr, opening);
    // "alone FILE" records to that register; "register FILE" also shows it in the register
    // window, with the first luminaire's history.
    if (arguments.size() == 3 && (arguments.at(1) == QLatin1String("alone") ||
                                  arguments.at(1) == QLatin1String("register"))) {
        window.useRegister(arguments.at(2));
        if (arguments.at(1) == QLatin1String("register")) {
            window.show();
            auto *table = window.showRegisterWindow()->findChild<QTableView *>();
            table->selectRow(0);
            ShownProbe::stamp();
            new ShownProbe(table->viewport());
            return app.exec();
        }
    }
    ShownProbe::stamp();
    new ShownProbe(&window);
    window.show();
    return app.exec();
}
