#include "mycombobox.h"
#include "serial.h"

MyCombobox::MyCombobox(QWidget *parent)
    : QComboBox(parent)
{}

// Ports come and go with USB adapters, so the list is probed afresh each time it opens.
void MyCombobox::showPopup()
{
    const QString current = currentText();
    clear();
    addItems(Serial::findComPorts());
    const int index = findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        setCurrentIndex(index);
    QComboBox::showPopup();
}
