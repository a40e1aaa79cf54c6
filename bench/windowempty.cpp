#include "shownprobe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ShownProbe::stamp();
    QMainWindow window;
    // "label" puts one line of text in it, to tell what text alone costs.
    if (app.arguments().contains(QStringLiteral("label")))
        window.setCentralWidget(new QLabel(QStringLiteral("Серийный номер")));
    ShownProbe::stamp();
    new ShownProbe(&window);
    window.show();
    return app.exec();
}
