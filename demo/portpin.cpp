/*
 * Swallows mouse presses, wheel turns and key presses on the watched widget, but lets Tab and
 * Backtab through so that keyboard focus can still leave.
 */
#include "portpin.h"

#include <QKeyEvent>

bool PortPin::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
