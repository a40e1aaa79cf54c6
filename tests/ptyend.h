#ifndef PTYEND_H
#define PTYEND_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

// One end of a pseudo-terminal driven with plain POSIX calls, as a cable end the test holds.
class PtyEnd
{
public:
    struct Received
    {
        QByteArray bytes;
        qint64 firstMs = -1;
        qint64 lastMs = -1;
        int pieces = 0;
        bool closed = false;
    };

    // Opens the end at path and closes it when done.
    explicit PtyEnd(const QString &path);
    // Uses an end someone else opened and will close.
    explicit PtyEnd(int fd);
    ~PtyEnd();
    PtyEnd(const PtyEnd &) = delete;
    PtyEnd &operator=(const PtyEnd &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Since the end was opened or last sent.
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    bool send(const QByteArray &bytes);
    // Reads until `count` bytes arrived, the far end went away, or the time ran out.
    Received receive(qsizetype count, int timeoutMs = 5000);
    // Whatever has arrived by now, without waiting for more.
    QByteArray drain();

private:
    int m_fd;
    bool m_owned;
    QElapsedTimer m_clock;
};

// Opens the terminal at slavePath a second time and writes to it until the line takes no more,
// so that nothing written to it later can leave. Gives the descriptor to close, or -1.
int jamLine(const QString &slavePath);

#endif // PTYEND_H
