#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QString>

// A pseudo-terminal pair standing in for the USB–RS-485 adapter: the tool opens slavePath(),
// the simulated luminaire reads and writes masterFd().
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

#endif // PTYPAIR_H
