/*
 * Runs the simulated luminaire on a pty or a serial device, with one worker thread doing all the
 * line traffic. Received bytes become requests in m_requests; each is paired with a fault and
 * turned into a timed script in m_output, which is written piece by piece. Replies and echo both
 * leave through deliver(), either directly or by way of a buffer that imitates a USB adapter's
 * latency timer. Other threads change settings, faults and logs under m_mutex, and write to
 * m_wakeFd when the worker must stop or hang up. The worker handles its output, echo and buffer
 * state without that lock.
 */
#include "simdevice.h"

#include "wireframe.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

QString addressed(const char *direction, quint8 address, const QString &text)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(direction)).arg(address).arg(text);
}

} // namespace

SimDevice::SimDevice()
{
    m_pty.emplace();
    start();
}

SimDevice::SimDevice(const QString &devicePath, int baudRate)
{
    m_line.emplace(devicePath, baudRate);
    start();
}

void SimDevice::start()
{
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_masterUsable = lineFd() >= 0;
    // A line that failed to open counts as hung up already, so hangUp() returns at once instead of
    // waiting.
    m_hungUp = lineFd() < 0;
    // Started last, because the worker uses the wake descriptor and the flags above straight away.
    m_thread = std::thread(&SimDevice::run, this);
}

SimDevice::~SimDevice()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The worker may be in a wait without a timeout, so it has to be woken to see m_stopping. The
    // wake descriptor can be closed only after the join, as the worker polls it until then.
    wake();
    m_thread.join();
    ::close(m_wakeFd);
}

QString SimDevice::errorString() const
{
    return m_pty ? m_pty->errorString() : m_line->errorString();
}

QString SimDevice::portName() const
{
    return m_pty ? m_pty->slavePath() : m_line->path();
}

int SimDevice::lineFd() const
{
    return m_pty ? m_pty->masterFd() : m_line->fd();
}

void SimDevice::hangUp()
{
    std::unique_lock lock(m_mutex);
    if (m_hungUp)
        return;
    // The worker does the closing, since it may be polling or reading the descriptor. This call
    // returns once that is done, so it must not be made from the traffic callback, which runs on
    // the worker and would wait for itself.
    m_hangUpRequested = true;
    lock.unlock();
    wake();
    lock.lock();
    m_hungUpChanged.wait(lock, [this] { return m_hungUp; });
}

void SimDevice::modifyLuminaire(const std::function<void(Luminaire &)> &change)
{
    std::lock_guard lock(m_mutex);
    // Runs with the mutex held, so no request is handled halfway through the change.
    change(m_luminaire);
}

void SimDevice::enqueue(const QList<Fault> &faults)
{
    std::lock_guard lock(m_mutex);
    m_faults.insert(m_faults.end(), faults.begin(), faults.end());
}

int SimDevice::pendingFaults() const
{
    std::lock_guard lock(m_mutex);
    return int(m_faults.size());
}

void SimDevice::setRandomFaults(quint32 seed, double probability, const QList<Fault::Kind> &kinds,
                                int maxDelayMs)
{
    std::lock_guard lock(m_mutex);
    m_rng.seed(seed);
    m_randomEnabled = true;
    m_randomProbability = probability;
    m_randomKinds = kinds;
    m_randomMaxDelayMs = maxDelayMs;
}

void SimDevice::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_receivedBytes.clear();
    m_receivedFrames.clear();
    m_appliedFaults.clear();
    m_sentFrames.clear();
}

void SimDevice::wake()
{
    const quint64 one = 1;
    // The result can be ignored: a non-blocking eventfd refuses only when its counter is full, and
    // then it is readable anyway.
    [[maybe_unused]] ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

qint64 SimDevice::toMs(Clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

SimDevice::Clock::duration SimDevice::byteTime() const
{
    const int baudRate = locked(m_baudRate);
    // No baud rate means no pacing: bytes cross in no time and pieces are written whole.
    if (baudRate <= 0)
        return Clock::duration::zero();
    // Ten bit times per byte: start bit, eight data bits and stop bit. At 9600 baud that is about
    // 1.04 ms.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(10 * 1'000'000'000LL / baudRate));
}

void SimDevice::report(Direction direction, const QByteArray &bytes, const QString &meaning)
{
    // Calling a local copy keeps the callback alive even if another thread replaces it meanwhile.
    const TrafficCallback callback = locked(m_callback);
    if (callback)
        callback(direction, bytes, meaning);
}

void SimDevice::run()
{
    for (;;) {
        bool hangUpRequested = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            hangUpRequested = std::exchange(m_hangUpRequested, false);
        }
        if (hangUpRequested)
            closeMaster();

        // A reply that is due at once can be finished within one pass, leaving no deadline to wait
        // for. Without the repeat, the next queued request would sit there until some unrelated
        // event. The echo goes first, so that an echo already due precedes the reply.
        do {
            serviceEcho();
            startNextReply();
            serviceOutput();
        } while (!m_output.active && !m_requests.empty());
        serviceUsb();

        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {lineFd(), POLLIN, 0}};
        nfds_t count = 1;
        if (m_masterUsable) {
            count = 2;
            // Asked for only after a write found the line full; a line that is normally writable
            // would end every wait immediately.
            if (m_output.waitingWritable)
                fds[1].events |= POLLOUT;
        }
        timespec timeout{};
        timespec *timeoutPointer = nullptr;
        if (const auto due = nextDue()) {
            // An overdue time becomes zero, since ppoll() rejects a negative timeout. With nothing
            // due the pointer stays null and only an event ends the wait. Nanoseconds matter here:
            // at 115200 baud a byte takes about 87 µs, far below the millisecond steps of poll().
            const auto wait = std::max(*due - Clock::now(), Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            timeout.tv_sec = ns / 1'000'000'000;
            timeout.tv_nsec = ns % 1'000'000'000;
            timeoutPointer = &timeout;
        }
        // After a failure such as EINTR the revents fields mean nothing, so everything is worked
        // out afresh.
        if (ppoll(fds, count, timeoutPointer, nullptr) < 0)
            continue;

        if (fds[0].revents & POLLIN) {
            quint64 value;
            // Reading resets the counter, so several wakes in a row cost one pass.
            [[maybe_unused]] ssize_t got = ::read(m_wakeFd, &value, sizeof value);
        }
        if (count == 2) {
            if (fds[1].revents & POLLOUT)
                m_output.waitingWritable = false;
            // Tested before the hang-up flags, so bytes still waiting on a closed line are read
            // first.
            if (fds[1].revents & POLLIN)
                readMaster();
            else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
                m_masterUsable = false; // polling it again would return at once, forever
        }
    }
}

void SimDevice::readMaster()
{
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(lineFd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file or a real error: the line is taken out of polling, but the descriptor stays
        // open until closeMaster() or destruction.
        if (got <= 0) {
            m_masterUsable = false;
            return;
        }

        const auto receivedAt = Clock::now();
        const QByteArray bytes(buffer, got);
        // A pty hands the tool's bytes over at once; on the wire each takes a byte time, from
        // when it arrived or when the bytes before it have crossed.
        const Clock::duration perByte = byteTime();
        const Clock::time_point crossingFrom = std::max(receivedAt, m_inboundUntil);
        QList<RequestFrame> frames;
        QList<Clock::time_point> framesEnd;
        // Fed one byte at a time to learn which byte completed a frame. At 9600 baud a request of
        // 6 bytes counts as heard about 6.25 ms after crossingFrom.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const QList<RequestFrame> ended = m_parser.feed(bytes.sliced(i, 1));
            frames.append(ended);
            // One byte can complete several frames when the parser rescans after a bad one. Each
            // gets its own entry, which keeps the two lists parallel.
            framesEnd.insert(framesEnd.size(), ended.size(), crossingFrom + (i + 1) * perByte);
        }
        m_inboundUntil = crossingFrom + bytes.size() * perByte;
        bool echo = false;
        {
            std::lock_guard lock(m_mutex);
            m_receivedBytes.append(bytes);
            m_receivedFrames.append(frames);
            echo = m_echo;
        }
        if (echo) {
            // Each byte comes back once it has crossed the line.
            if (m_echoPending.isEmpty())
                m_echoDue = crossingFrom + perByte;
            m_echoPending.append(bytes);
        }
        // Decided once for the whole read, so every frame completed by these bytes shares the
        // verdict.
        const bool collided = collidesAt(receivedAt);
        if (collided)
            garbleRestOfReply();
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const RequestFrame &frame = frames.at(i);
            QString meaning = Luminaire::describeRequest(frame.command, frame.data);
            if (collided)
                meaning += QStringLiteral(" [collided with the reply being sent, not heard]");
            else if (frame.crcOk)
                m_requests.push_back({frame, framesEnd.at(i)});
            else
                meaning += QStringLiteral(" [bad checksum, ignored]");
            report(Direction::Received, frame.raw, addressed("to", frame.address, meaning));
        }
    }
}

void SimDevice::startNextReply()
{
    // Requests that produce no output are passed over until one fills m_output. The others stay
    // queued until that reply is finished.
    while (!m_output.active && !m_requests.empty()) {
        const Request request = m_requests.front();
        m_requests.pop_front();
        const RequestFrame &frame = request.frame;

        Fault fault;
        std::optional<Luminaire::Reply> reply;
        int latencyMs = 0;
        {
            std::lock_guard lock(m_mutex);
            // Queued faults are used up in order before any are drawn at random. The generator's
            // 32 bits divided by 2^32 give a number from 0 to just below 1, so probability 0 never
            // draws a fault and 1 always does.
            if (!m_faults.empty()) {
                fault = m_faults.front();
                m_faults.pop_front();
            } else if (m_randomEnabled && double(m_rng()) / 4294967296.0 < m_randomProbability) {
                fault = Fault::random(m_rng, m_randomKinds, m_randomMaxDelayMs);
            }
            // Logged even when it is None, so there is one entry for each request taken from the
            // queue.
            m_appliedFaults.append(fault);
            if (fault.reachesLuminaire()) {
                reply = m_luminaire.handle(frame.address, frame.command, frame.data,
                                           toMs(request.heardAt));
            } else if (fault.kind() == Fault::Status) {
                // An error status must not change the real device, but the reply still needs the
                // right address and command, and silence if the request is meant for another
                // device. A copy answers and is thrown away.
                Luminaire untouched = m_luminaire;
                reply = untouched.handle(frame.address, frame.command, frame.data,
                                         toMs(request.heardAt));
            }
            latencyMs = m_replyLatencyMs;
        }

        QByteArray replyFrame;
        QString meaning;
        if (reply) {
            replyFrame =
                WireFrame::reply(reply->address, reply->command, reply->status, reply->payload);
            meaning =
                addressed("from", reply->address,
                          Luminaire::describeReply(reply->command, reply->status, reply->payload));
        }
        Script steps = fault.apply(replyFrame);
        // A script's delays are complete in themselves, so the general latency is added to other
        // replies only, and just to their first piece.
        if (fault.kind() == Fault::Scripted)
            meaning = QStringLiteral("scripted reply");
        else if (!steps.isEmpty())
            steps.first().delayMs += latencyMs;
        if (fault.kind() != Fault::None)
            meaning += QStringLiteral(" [%1]").arg(fault.description());

        // A request for another address, met by no fault, leaves no trace here. A hang-up goes on
        // even without bytes to send, because its delay still has to run.
        if (steps.isEmpty() && !fault.hangsUp()) {
            if (reply || fault.kind() != Fault::None)
                report(Direction::Sent, {}, QStringLiteral("nothing sent: ") + meaning.trimmed());
            continue;
        }

        m_output = Output();
        m_output.active = true;
        m_output.steps = steps;
        m_output.hangUp = fault.hangsUp();
        m_output.hangUpDelayMs = fault.hangUpDelayMs();
        m_output.collides = fault.collidesWithRequests();
        m_output.meaning = meaning;
        // Half duplex: whatever the delay, the luminaire never starts while the tool's bytes are
        // still crossing the line.
        m_output.due = std::max(
            m_inboundUntil,
            request.heardAt + std::chrono::milliseconds(steps.isEmpty() ? m_output.hangUpDelayMs
                                                                        : steps.first().delayMs));
    }
}

void SimDevice::serviceOutput()
{
    Output &out = m_output;
    const Clock::duration perByte = byteTime();
    while (out.active && !out.waitingWritable) {
        // With the line gone the rest of the reply is dropped, so the next request can be taken
        // up.
        if (!m_masterUsable) {
            out.active = false;
            return;
        }
        const auto now = Clock::now();
        if (now < out.due)
            return;

        if (out.step < out.steps.size()) {
            const QByteArray &piece = out.steps.at(out.step).bytes;
            if (out.offset < piece.size()) {
                const qsizetype chunk =
                    perByte > Clock::duration::zero() ? 1 : piece.size() - out.offset;
                // Logged and reported before the write, so whoever reads the reply finds it
                // already recorded.
                if (!out.announced) {
                    // Set once per piece, while out.started is set once per reply: the callback
                    // hears of each piece, but m_sentFrames gets a single entry for the whole
                    // reply.
                    out.announced = true;
                    report(Direction::Sent, piece, out.meaning);
                }
                qsizetype logged = 0;
                {
                    std::lock_guard lock(m_mutex);
                    if (!out.started)
                        m_sentFrames.append(QByteArray());
                    m_sentFrames.last().append(piece.mid(out.offset, chunk));
                    logged = m_sentFrames.last().size();
                }
                out.started = true;
                const ssize_t written = deliver(piece.constData() + out.offset, chunk);
                if (written < qsizetype(chunk)) {
                    std::lock_guard lock(m_mutex);
                    // Takes back what the write did not accept. With 10 bytes logged, 6 of them
                    // from this chunk and 4 written, 8 remain.
                    m_sentFrames.last().truncate(logged - chunk + std::max<ssize_t>(written, 0));
                }
                if (written < 0) {
                    // A full line waits for POLLOUT, an interrupted write is tried again, and
                    // other errors end the reply at the top of the loop.
                    if (errno == EAGAIN || errno == EWOULDBLOCK)
                        out.waitingWritable = true;
                    else if (errno != EINTR)
                        m_masterUsable = false;
                    continue;
                }
                out.offset += written;
                if (out.collides)
                    m_collidingUntil = now + written * perByte;
                // Counted from the planned time, not from now, so a late wake-up does not slow
                // down the bytes after it.
                if (perByte > Clock::duration::zero())
                    out.due += perByte;
                continue;
            }

            out.announced = false;
            ++out.step;
            out.offset = 0;
            // With pacing, `now` is when the last byte has left the wire.
            if (out.step < out.steps.size())
                out.due = now + std::chrono::milliseconds(out.steps.at(out.step).delayMs);
            else
                out.due = now + std::chrono::milliseconds(out.hangUpDelayMs);
            continue;
        }

        if (out.hangUp)
            closeMaster();
        // Also ends a reply without a hang-up, which lets startNextReply() take the next request.
        out.active = false;
    }
}

// The luminaire cannot hear while it talks: between the first and the last byte of a colliding
// reply, and while that last byte is still on the line.
bool SimDevice::collidesAt(Clock::time_point time) const
{
    // A request that arrives during the delay before the first byte does not collide; it is queued
    // as usual.
    return (m_output.active && m_output.collides && m_output.started) || time < m_collidingUntil;
}

// Two transmitters on the line at once: what the tool receives of the rest is noise.
void SimDevice::garbleRestOfReply()
{
    Output &out = m_output;
    if (!out.active)
        return;
    // Bytes already written are left alone. Those still to come have every bit inverted, so 0x55
    // goes out as 0xAA.
    for (qsizetype step = out.step; step < out.steps.size(); ++step) {
        QByteArray &bytes = out.steps[step].bytes;
        for (qsizetype i = step == out.step ? out.offset : 0; i < bytes.size(); ++i)
            bytes[i] = char(~bytes.at(i));
    }
}

void SimDevice::serviceEcho()
{
    const Clock::duration perByte = byteTime();
    while (!m_echoPending.isEmpty()) {
        if (!m_masterUsable) {
            m_echoPending.clear();
            return;
        }
        if (Clock::now() < m_echoDue)
            return;
        // Paced, the echo returns byte by byte; unpaced, everything pending goes at once.
        const qsizetype chunk = perByte > Clock::duration::zero() ? 1 : m_echoPending.size();
        // What the tool's side cannot take is lost, as in an overrun UART.
        deliver(m_echoPending.constData(), chunk);
        m_echoPending.remove(0, chunk);
        m_echoDue += perByte;
    }
}

// Everything the line brings to the tool goes through here.
ssize_t SimDevice::deliver(const char *bytes, qsizetype count)
{
    // The timer can be switched off while bytes are still buffered. They must go out first, or the
    // new ones would overtake them.
    if (locked(m_latencyTimerMs) == 0) {
        if (!m_usbBuffer.isEmpty())
            flushUsb(m_usbBuffer.size());
        return ::write(lineFd(), bytes, size_t(count));
    }
    // The first byte waits for the timer's next tick.
    if (m_usbBuffer.isEmpty())
        advanceUsbTick();
    m_usbBuffer.append(bytes, count);
    // Full packets go at once; the rest waits for the timer.
    if (m_usbBuffer.size() >= UsbPacketBytes)
        flushUsb(m_usbBuffer.size() / UsbPacketBytes * UsbPacketBytes);
    // Buffered bytes count as written, so with the timer on a reply never waits for the line to
    // become writable.
    return count;
}

void SimDevice::serviceUsb()
{
    if (m_usbBuffer.isEmpty() || Clock::now() < m_usbTick)
        return;
    flushUsb(m_usbBuffer.size());
    // Needed even when the flush took everything or nothing: a tick left in the past would make
    // the next wait return at once for as long as bytes remain.
    advanceUsbTick();
}

// The adapter's timer runs freely, whenever bytes come.
void SimDevice::advanceUsbTick()
{
    // At least 1 ms, because the timer may have been set to zero meanwhile and the period is a
    // divisor below.
    const auto period = std::chrono::milliseconds(std::max(locked(m_latencyTimerMs), 1));
    const auto now = Clock::now();
    if (m_usbTick <= now)
        m_usbTick += ((now - m_usbTick) / period + 1) * period;
}

void SimDevice::flushUsb(qsizetype count)
{
    if (!m_masterUsable) {
        m_usbBuffer.clear();
        return;
    }
    // Whatever a full pty does not take waits for the next tick.
    const ssize_t written = ::write(lineFd(), m_usbBuffer.constData(), size_t(count));
    if (written > 0)
        m_usbBuffer.remove(0, written);
}

std::optional<SimDevice::Clock::time_point> SimDevice::nextDue() const
{
    std::optional<Clock::time_point> due;
    // Keeps the earliest time. Output waiting for a writable line is left out, since POLLOUT will
    // end the wait. Echo and buffered bytes count only on a usable line, or their overdue times
    // would keep the loop spinning.
    const auto consider = [&due](Clock::time_point t) {
        if (!due || t < *due)
            due = t;
    };
    if (m_output.active && !m_output.waitingWritable)
        consider(m_output.due);
    if (!m_echoPending.isEmpty() && m_masterUsable)
        consider(m_echoDue);
    if (!m_usbBuffer.isEmpty() && m_masterUsable)
        consider(m_usbTick);
    return due;
}

void SimDevice::closeMaster()
{
    // Reported before the lock is taken and before the line closes, so the log entry comes ahead
    // of anything the tool notices.
    report(Direction::Sent, {}, QStringLiteral("hung up"));
    {
        // Closed and marked under one lock: whoever saw the line go can never still find it open.
        std::lock_guard lock(m_mutex);
        if (m_pty)
            m_pty->hangUp();
        else
            m_line->close();
        m_hungUp = true;
    }
    m_masterUsable = false;
    m_output.active = false;
    m_echoPending.clear();
    m_usbBuffer.clear();
    // Releases any thread waiting in hangUp(), which then finds m_hungUp set.
    m_hungUpChanged.notify_all();
}
