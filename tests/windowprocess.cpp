#include "checkactions.h"
#include "mainwindow.h"
#include "operatortexts.h"
#include "readerapp.h"
#include "registerwindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString rect(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Opens the register window and says where it stands on its screen; given a size and a place,
// moves it there and closes it, for the next run to open it there again.
void placeRegisterWindow(MainWindow &window, const QStringList &arguments)
{
    RegisterWindow *shown = window.showRegisterWindow();
    QCoreApplication::processEvents();
    say(QStringLiteral("available %1").arg(rect(shown->screen()->availableGeometry())));
    say(QStringLiteral("frame %1").arg(rect(shown->frameGeometry())));
    say(QStringLiteral("geometry %1").arg(rect(shown->geometry())));
    const QSize minimum = shown->minimumSizeHint();
    say(QStringLiteral("minimum %1 %2").arg(minimum.width()).arg(minimum.height()));
    if (arguments.size() >= 6) {
        shown->resize(arguments.at(2).toInt(), arguments.at(3).toInt());
        shown->move(arguments.at(4).toInt(), arguments.at(5).toInt());
        QCoreApplication::processEvents();
        say(QStringLiteral("placed %1").arg(rect(shown->geometry())));
        shown->close();
    }
    QCoreApplication::quit();
}

} // namespace

// talvera-reader as a process of its own, which a test can end from outside the way a technician's
// system would. Once the window is up it types the port given as its argument and presses "Запрос"
// and then the button or menu action whose object name is given second, as a technician would; or,
// when the second names a text field, types the third argument into it and says "typed" on stdout.
// With --register-window it opens the register window instead (see placeRegisterWindow), and with
// --standard-buttons it says the texts Qt gives a dialog's standard buttons.
int main(int argc, char *argv[])
{
    return runReader(argc, argv, [](MainWindow &window) {
        QTimer::singleShot(0, &window, [&window] {
            const QStringList arguments = QCoreApplication::arguments();
            if (arguments.value(1) == QLatin1String("--register-window"))
                return placeRegisterWindow(window, arguments);
            if (arguments.value(1) == QLatin1String("--standard-buttons")) {
                QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
                say(buttons.button(QDialogButtonBox::Cancel)->text());
                say(buttons.button(QDialogButtonBox::Close)->text());
                return QCoreApplication::quit();
            }
            if (window.checkActions()->technician().isEmpty())
                window.checkActions()->setTechnician(QStringLiteral("Техник стенда"));
            auto *box = window.findChild<QComboBox *>(QString::fromLatin1(Widget::portBox));
            box->setEditText(arguments.value(1));
            window.findChild<QPushButton *>(QString::fromLatin1(Widget::request))->click();
            QWidget *target = window.findChild<QWidget *>(arguments.value(2));
            if (auto *field = qobject_cast<QLineEdit *>(target)) {
                field->setFocus();
                field->setText(arguments.value(3));
                say(QStringLiteral("typed"));
            } else if (auto *action = window.findChild<QAction *>(arguments.value(2))) {
                action->trigger();
            } else if (auto *button = qobject_cast<QPushButton *>(target)) {
                button->click();
            }
        });
    });
}
