#ifndef TEAMREGISTERVIEW_H
#define TEAMREGISTERVIEW_H

#include <QObject>
#include <QPointer>

#include <memory>

class LuminaireRegister;
class OperationRunner;
class RegisterWindow;

// Which register the register window shows, without ever waiting on the team's server: this
// computer's copy of the team's register once it has been brought up to date in the background
// while the server answers, otherwise this computer's own, and the window says which and why.
class TeamRegisterView : public QObject
{
    Q_OBJECT

public:
    TeamRegisterView(OperationRunner *runner, QObject *parent = nullptr);

    // The register to show and export now; its source() says which. Opens files only.
    std::unique_ptr<LuminaireRegister> openReadingRegister();
    // The register window to keep up to date; reading the team's register begins.
    void follow(RegisterWindow *window);
    // The window reads the register again, or the other one if that is the one to show now.
    void refresh();
    // The sender's news: the server reached or lost, records delivered.
    void senderChanged();

private:
    bool teamReached() const;
    bool showsTeam() const;
    void readTeam();
    void teamRead();
    void teamOverdue();

    OperationRunner *m_runner;
    QPointer<RegisterWindow> m_window;
    // Records waiting at the sender's last word, to tell when they have all reached the server.
    qint64 m_sentWaiting = -1;
    // The server answered the sender at its last word.
    bool m_wasReached = false;
};

#endif // TEAMREGISTERVIEW_H
