#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Where the port that last answered is kept between runs.
    QApplication::setOrganizationName(QStringLiteral("Talvera"));
    QApplication::setApplicationName(QStringLiteral("talvera-reader"));
    MainWindow window;
    window.show();
    return app.exec();
}
