#ifndef SENDWAIT_H
#define SENDWAIT_H

#include "registersender.h"

#include <QElapsedTimer>
#include <QtTest>

// Generous: the sender's pauses grow to seconds over the outages the tests make.
constexpr int SendTimeoutMs = 30000;

// Waits, letting queued reports in, until the sender's state satisfies the condition.
template <typename Condition>
bool waitForState(RegisterSender &sender, Condition condition, int timeoutMs = SendTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition(sender.state())) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QTest::qWait(20);
    }
    return true;
}

inline bool allSent(const RegisterSender::State &state)
{
    return state.reached && state.waiting == 0;
}

#endif // SENDWAIT_H
