#ifndef PORTCHOICE_H
#define PORTCHOICE_H

#include <QList>
#include <QString>

QT_BEGIN_NAMESPACE
class QSerialPortInfo;
QT_END_NAMESPACE

// Which port the port box shows after its list was probed, and the port to start on next time.
class PortChoice
{
public:
    struct Port
    {
        QString name;
        QString description;
        QString location;
        bool usb = false;
        quint16 vendorId = 0;
        quint16 productId = 0;

        static Port from(const QSerialPortInfo &info);
        QString toolTip() const;
    };

    // `current` is the box's text before the list was probed; `typed` says it named no port of
    // the old list, so the technician wrote it in.
    static QString choose(const QList<Port> &listed, const QString &remembered,
                          const QString &current, bool typed);

    static QString remembered();
    static void remember(const QString &name);
};

#endif // PORTCHOICE_H
