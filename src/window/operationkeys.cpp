/*
 * Connects a shortcut owned by the window to the button's click() and writes the keys, in the
 * platform's notation, into its tooltip.
 */
#include "operationkeys.h"
#include "texts.h"

#include <QPushButton>
#include <QShortcut>

void OperationKeys::bind(QWidget *window, QPushButton *button, OperationKind kind,
                         const QKeySequence &keys)
{
    auto *shortcut = new QShortcut(keys, window);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    button->setToolTip(Texts::Window::buttonTip(kind, keys.toString(QKeySequence::NativeText)));
}
