#ifndef REGISTERSENDER_H
#define REGISTERSENDER_H

#include "serversetting.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;
class RegisterSendWork;

// Copies what the local register holds to the team register's server, in the background: every
// record is written locally first, and this sends what is not on the server yet, in batches, on
// a thread and connections of its own, retrying with growing pauses while the server is out of
// reach. The local register remembers how far the server holds its records, so nothing is lost
// when the server, the network or the tool goes away mid-batch; the server keeps each record once
// by its id, so what is sent twice is stored once.
class RegisterSender : public QObject
{
    Q_OBJECT

public:
    // Pauses between attempts while the server stays out of reach: doubled each time, up to the
    // longest.
    static constexpr int FirstPauseMs = 1000;
    static constexpr int LongestPauseMs = 60000;
    // Records sent in one transaction: a dropped line costs at most one batch sent again.
    static constexpr int BatchSize = 500;
    // Other programs (talvera-cli, another window) record to the same file; their records are
    // looked for this often while the server is reachable.
    static constexpr int LookMs = 5000;
    // How long stopping waits, past its own time, for a call to the server under way to end.
    static constexpr int EndGraceMs = 1000;

    struct State
    {
        // Records not yet on the server; -1 while not known.
        qint64 waiting = -1;
        // Whether the last attempt reached the server.
        bool reached = false;
        // Why the last attempt failed, as RegisterServer::problemText() says it; empty after one
        // that did not.
        QString problem;
    };

    explicit RegisterSender(QObject *parent = nullptr);
    // Stops at once; records not sent yet wait in the local register.
    ~RegisterSender() override;

    void start(const QString &registerPath, const ServerSetting &setting);
    bool isRunning() const { return m_thread != nullptr; }
    const ServerSetting &setting() const { return m_setting; }
    // A record was just written locally: sent soon, never on the caller's time.
    void recorded();
    // Sends what waits, unless the server is already known to be out of reach, for at most the
    // time given; then stops. False when a call to the server still under way did not end
    // within EndGraceMs more (a server that stopped answering): the thread is then left to the
    // process's exit.
    bool stop(int withinMs);
    State state() const;

    // What the sender and its thread share; outlives the sender while the thread runs on.
    struct Channel;

signals:
    void stateChanged();
    // For the sender's own thread.
    void wakeRequested();
    void finishRequested(qint64 withinMs);

private:
    void detach();

    ServerSetting m_setting;
    QThread *m_thread = nullptr;
    RegisterSendWork *m_work = nullptr;
    std::shared_ptr<Channel> m_channel;
};

#endif // REGISTERSENDER_H
