#ifndef SERVERSENDING_H
#define SERVERSENDING_H

#include "registersender.h"

#include <QObject>
#include <QString>

class NoticeBoard;
class OperationRunner;
class QLabel;
class QMainWindow;
class QToolButton;

// The team server the window's records go to besides this computer: its setting, kept for the
// next start but never with a secret, chosen with the button in the status bar; how many records
// wait for it, beside the log; and what the server refused, as a notice.
class ServerSending : public QObject
{
    Q_OBJECT

public:
    ServerSending(QMainWindow *window, OperationRunner *runner, NoticeBoard *notices);

    // Sends to the server this setting names (none when empty) from now on.
    void use(const QString &setting);
    // Starts sending again to the server in the settings, as a new register is taken up.
    void start();

private:
    void choose();
    void showState();
    void showSetAside(const RegisterSender::State &state);

    QMainWindow *m_window;
    OperationRunner *m_runner;
    NoticeBoard *m_notices;
    QLabel *m_state;
    QToolButton *m_button;
    QString m_problem;
    // Records set aside, as last told.
    qint64 m_setAsideTold = 0;
};

#endif // SERVERSENDING_H
