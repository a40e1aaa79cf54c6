#ifndef SIMDEVICE_H
#define SIMDEVICE_H

#include "fault.h"
#include "luminaire.h"
#include "ptypair.h"
#include "requestframe.h"
#include "requestparser.h"
#include "serialline.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

// A luminaire on the far end of a pseudo-terminal, or on a serial device given by path, running in
// its own thread from construction until destruction. Every public function may be called from
// any thread.
//
// Requests are answered one at a time in arrival order while further requests keep being read;
// only a reply sent with Fault::stillSending() collides with a request that arrives meanwhile.
// Each well-formed request (good checksum) takes the next queued fault, or else a random one if
// random faults are on. A reply goes out as a Script: its first piece delayMs after the last byte
// of the request has crossed the line (plus the reply latency, except for scripted replies), each
// later piece delayMs after the previous piece was written. A piece whose time has passed because
// an earlier reply took longer goes out at once. With a baud rate set, every byte takes 10
// bit-times on the wire both ways: the request's last byte has crossed the line its airtime after
// its first byte arrived (the luminaire sees the wire, never the adapter's latency timer), and
// delays count from the end of the previous piece's last byte.
//
// The adapter on the tool's side can be made to behave like common field hardware: a half-duplex
// one that hears itself hands back every byte the tool writes, at line speed and ahead of the
// luminaire's reply (setEcho); a USB one holds what the line brought in and hands it over in bursts
// when its latency timer ticks or a packet of 62 bytes is full (setLatencyTimer).
class SimDevice
{
public:
    enum class Direction { Received, Sent };
    using TrafficCallback =
        std::function<void(Direction direction, const QByteArray &bytes, const QString &meaning)>;

    SimDevice();
    // On a real line the UART paces the bytes itself: leave setBaudRate() at 0 there.
    SimDevice(const QString &devicePath, int baudRate);
    ~SimDevice();
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    bool isOpen() const { return !locked(m_hungUp); }
    QString errorString() const;
    QString portName() const;
    void hangUp();

    Luminaire luminaire() const { return locked(m_luminaire); }
    void modifyLuminaire(const std::function<void(Luminaire &)> &change);

    void setBaudRate(int baud) { setLocked(m_baudRate, std::max(baud, 0)); }
    // Counted from the last byte of the request on the line, as the luminaire's own clock does.
    void setReplyLatency(int ms) { setLocked(m_replyLatencyMs, std::max(ms, 0)); }
    void setEcho(bool echo) { setLocked(m_echo, echo); }
    // 0 hands every byte over as soon as it is on the line.
    void setLatencyTimer(int ms) { setLocked(m_latencyTimerMs, std::max(ms, 0)); }
    static constexpr int UsbPacketBytes = 62;

    void enqueue(const Fault &fault) { enqueue(QList<Fault>{fault}); }
    void enqueue(const QList<Fault> &faults);
    int pendingFaults() const;
    void setRandomFaults(quint32 seed, double probability,
                         const QList<Fault::Kind> &kinds = Fault::randomKinds(),
                         int maxDelayMs = 200);
    void stopRandomFaults() { setLocked(m_randomEnabled, false); }

    QByteArray receivedBytes() const { return locked(m_receivedBytes); }
    QList<RequestFrame> receivedFrames() const { return locked(m_receivedFrames); }
    QList<Fault> appliedFaults() const { return locked(m_appliedFaults); }
    QList<QByteArray> sentFrames() const { return locked(m_sentFrames); }
    void clearLog();
    void setTrafficCallback(const TrafficCallback &callback) { setLocked(m_callback, callback); }

private:
    using Clock = std::chrono::steady_clock;

    struct Request
    {
        RequestFrame frame;
        // When its last byte has crossed the line: what the luminaire counts its latency from.
        Clock::time_point heardAt;
    };

    struct Output
    {
        bool active = false;
        bool waitingWritable = false;
        Script steps;
        qsizetype step = 0;
        qsizetype offset = 0;
        bool started = false;
        bool announced = false;
        Clock::time_point due;
        bool hangUp = false;
        int hangUpDelayMs = 0;
        // A request that arrives while this reply is on the line is lost, and the rest of the
        // reply garbled.
        bool collides = false;
        QString meaning;
    };

    template <typename T> T locked(const T &member) const
    {
        std::lock_guard lock(m_mutex);
        return member;
    }
    template <typename T> void setLocked(T &member, T value)
    {
        std::lock_guard lock(m_mutex);
        member = std::move(value);
    }

    void start();
    int lineFd() const;
    void run();
    void wake();
    void readMaster();
    void startNextReply();
    void serviceEcho();
    void serviceOutput();
    bool collidesAt(Clock::time_point time) const;
    void garbleRestOfReply();
    void serviceUsb();
    ssize_t deliver(const char *bytes, qsizetype count);
    void flushUsb(qsizetype count);
    void advanceUsbTick();
    std::optional<Clock::time_point> nextDue() const;
    void closeMaster();
    void report(Direction direction, const QByteArray &bytes, const QString &meaning);
    Clock::duration byteTime() const;
    static qint64 toMs(Clock::time_point time);

    std::optional<PtyPair> m_pty;
    std::optional<SerialLine> m_line;
    int m_wakeFd = -1;
    std::thread m_thread;

    // Touched only by the device thread.
    RequestParser m_parser;
    std::deque<Request> m_requests;
    Output m_output;
    // Until when the last byte of a colliding reply written so far is on the line.
    Clock::time_point m_collidingUntil;
    // Until when the last byte the tool wrote is on the line.
    Clock::time_point m_inboundUntil;
    bool m_masterUsable = false;
    QByteArray m_echoPending;
    Clock::time_point m_echoDue;
    QByteArray m_usbBuffer;
    Clock::time_point m_usbTick;

    mutable std::mutex m_mutex;
    std::condition_variable m_hungUpChanged;
    bool m_stopping = false;
    bool m_hangUpRequested = false;
    bool m_hungUp = false;
    Luminaire m_luminaire;
    int m_baudRate = 0;
    int m_replyLatencyMs = 0;
    bool m_echo = false;
    int m_latencyTimerMs = 0;
    std::deque<Fault> m_faults;
    bool m_randomEnabled = false;
    double m_randomProbability = 0;
    QList<Fault::Kind> m_randomKinds;
    int m_randomMaxDelayMs = 0;
    std::mt19937 m_rng;
    QByteArray m_receivedBytes;
    QList<RequestFrame> m_receivedFrames;
    QList<Fault> m_appliedFaults;
    QList<QByteArray> m_sentFrames;
    TrafficCallback m_callback;
};

#endif // SIMDEVICE_H
