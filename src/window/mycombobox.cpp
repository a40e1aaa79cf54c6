#include "mycombobox.h"
#include "portchoice.h"
#include "serial.h"

#include <QSerialPortInfo>

static constexpr Qt::MatchFlags exactName = Qt::MatchExactly | Qt::MatchCaseSensitive;

// Editable, because the list cannot show every port: virtual ones, and ones another program
// held while the list was probed. A typed name stays text and never becomes an item, and it is
// never completed: COM1 typed with COM10 listed must stay COM1.
MyCombobox::MyCombobox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

// Ports come and go with USB adapters, so the list is probed afresh each time it opens.
void MyCombobox::showPopup()
{
    refill();
    QComboBox::showPopup();
}

void MyCombobox::refill()
{
    const QString current = currentText();
    const bool typed = findText(current, exactName) < 0;

    QList<PortChoice::Port> ports;
    const QList<QSerialPortInfo> infos = Serial::openablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append(PortChoice::Port::from(info));

    clear();
    for (const PortChoice::Port &port : std::as_const(ports)) {
        addItem(port.name);
        setItemData(count() - 1, port.toolTip(), Qt::ToolTipRole);
    }
    const QString chosen = PortChoice::choose(ports, PortChoice::remembered(), current, typed);
    const int index = findText(chosen, exactName);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(chosen);
}
