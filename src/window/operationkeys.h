#ifndef OPERATIONKEYS_H
#define OPERATIONKEYS_H

#include "operationkind.h"

#include <QKeySequence>

class QPushButton;
class QWidget;

// The keys that press an operation's button anywhere in its window, said in the button's tooltip.
// A locked button ignores its keys as it ignores a click.
class OperationKeys
{
public:
    static void bind(QWidget *window, QPushButton *button, OperationKind kind,
                     const QKeySequence &keys);
};

#endif // OPERATIONKEYS_H
