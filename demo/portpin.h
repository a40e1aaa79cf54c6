#ifndef PORTPIN_H
#define PORTPIN_H

#include <QObject>

// Keeps the port box on the simulator's pseudo-terminal: opening its list would probe the
// system's ports afresh, and a pseudo-terminal is never among them.
class PortPin : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // PORTPIN_H
