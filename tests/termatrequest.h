#ifndef TERMATREQUEST_H
#define TERMATREQUEST_H

#include "simdevice.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

#include <sys/types.h>

// Sends SIGTERM to a program the moment the luminaire has received the program's request number
// `request` (counted from 1), before it answers: the stop is there while that exchange is under
// way, however fast either side runs.
class TermAtRequest
{
public:
    TermAtRequest(SimDevice &device, int request)
        : m_device(device)
        , m_state(std::make_shared<State>())
    {
        if (request <= 0)
            return;
        m_state->request = request;
        device.setTrafficCallback(
            [state = m_state](SimDevice::Direction direction, const QByteArray &, const QString &) {
                if (direction == SimDevice::Direction::Received)
                    state->onRequest();
            });
    }
    ~TermAtRequest() { m_device.setTrafficCallback({}); }
    TermAtRequest(const TermAtRequest &) = delete;
    TermAtRequest &operator=(const TermAtRequest &) = delete;

    void started(qint64 pid)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->pid = pid_t(pid);
        m_state->pidKnown.notify_all();
    }
    bool sent() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->sent;
    }

private:
    struct State
    {
        // On the luminaire's thread.
        void onRequest()
        {
            std::unique_lock lock(mutex);
            if (++received != request)
                return;
            pidKnown.wait_for(lock, std::chrono::seconds(10), [this] { return pid > 0; });
            sent = pid > 0 && ::kill(pid, SIGTERM) == 0;
        }

        std::mutex mutex;
        std::condition_variable pidKnown;
        pid_t pid = 0;
        int request = 0;
        int received = 0;
        bool sent = false;
    };

    SimDevice &m_device;
    std::shared_ptr<State> m_state;
};

#endif // TERMATREQUEST_H
