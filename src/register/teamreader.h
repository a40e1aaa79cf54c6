#ifndef TEAMREADER_H
#define TEAMREADER_H

#include "serversetting.h"
#include "teamcopy.h"

#include <QObject>

#include <memory>

// Brings this computer's copy of the team register up to date in the background, for a window
// that never waits on the server: each read runs on a thread of its own, the caller hears when it
// ends, and a read asked for while one runs follows it. A server that stops answering only keeps
// its read from ending; the caller is told once nothing has come for LimitMs.
class TeamReader : public QObject
{
    Q_OBJECT

public:
    // How long a read may go without a word from the server before its caller is told.
    static constexpr int LimitMs = 8000;

    explicit TeamReader(QObject *parent = nullptr);
    // A read still waiting on the server is left to the process's exit.
    ~TeamReader() override;

    void read(const ServerSetting &setting);
    bool isReading() const;
    // The last read that ended, for the setting it was made with.
    const TeamCopy::Result &result() const { return m_result; }
    QString resultSetting() const { return m_resultSetting; }

    struct Run;

signals:
    // A read ended: result() tells how.
    void finished();
    // The read under way has had no word from the server for LimitMs.
    void overdue();

private:
    void start();
    void ended();

    std::shared_ptr<Run> m_run;
    ServerSetting m_next;
    bool m_nextWanted = false;
    TeamCopy::Result m_result;
    QString m_resultSetting;
    class QTimer *m_watch;
};

#endif // TEAMREADER_H
