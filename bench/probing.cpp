#include "benches.h"
#include "measure.h"
#include "serial.h"
#include "simdevice.h"
#include "table.h"

#include <QSerialPort>
#include <QSerialPortInfo>

// findComPorts lists the ports and then opens and closes every one of them, so its time is the
// listing plus one open/close per port. A pty stands in for a port where the machine has none.
void benchProbing(Table &table)
{
    constexpr int Rounds = 30;

    SimDevice device;
    QList<double> findUs;
    QList<double> listUs;
    QList<double> openCloseUs;
    qsizetype listed = 0;
    qsizetype opened = 0;
    for (int i = 0; i < Rounds; ++i) {
        qint64 start = wallNs();
        opened = Serial::findComPorts().size();
        findUs.append((wallNs() - start) / 1e3);

        start = wallNs();
        listed = QSerialPortInfo::availablePorts().size();
        listUs.append((wallNs() - start) / 1e3);

        QSerialPort port;
        port.setPortName(device.portName());
        start = wallNs();
        if (port.open(QIODevice::ReadWrite))
            port.close();
        openCloseUs.append((wallNs() - start) / 1e3);
    }

    const double find = median(findUs) / 1000;
    const double list = median(listUs) / 1000;
    const double openClose = median(openCloseUs) / 1000;
    table.info(QStringLiteral("6 `findComPorts`: %1 port(s) listed, %2 opened / listing alone")
                   .arg(listed)
                   .arg(opened),
               Table::value(find, "ms"), Table::value(list, "ms"), Table::ratio(find / list));
    if (listed > 0)
        table.info(QStringLiteral("6 growth per listed port: (findComPorts − listing) / ports"),
                   Table::value((find - list) / listed, "ms"), QStringLiteral("—"),
                   QStringLiteral("—"));
    table.info(QStringLiteral("6 one more port, and part of every click: `QSerialPort` open + "
                              "close on a pty"),
               Table::value(openClose, "ms"), QStringLiteral("—"), QStringLiteral("—"));
}
