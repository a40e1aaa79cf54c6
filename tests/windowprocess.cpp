#include "mainwindow.h"
#include "operatortexts.h"
#include "readerapp.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

// talvera-reader as a process of its own, which a test can end from outside the way a technician's
// system would. Once the window is up it types the port given as its argument and presses "Запрос"
// and then the button whose object name is given second, as a technician would.
int main(int argc, char *argv[])
{
    return runReader(argc, argv, [](MainWindow &window) {
        QTimer::singleShot(0, &window, [&window] {
            const QStringList arguments = QCoreApplication::arguments();
            auto *box = window.findChild<QComboBox *>(QString::fromLatin1(Widget::portBox));
            box->setEditText(arguments.value(1));
            window.findChild<QPushButton *>(QString::fromLatin1(Widget::request))->click();
            window.findChild<QPushButton *>(arguments.value(2))->click();
        });
    });
}
