#ifndef SERIALLINE_H
#define SERIALLINE_H

#include <QString>

// A serial device that is already there, such as a second USB–RS-485 adapter, opened raw 8N1 so
// the simulated luminaire can answer on a real bus.
class SerialLine
{
public:
    SerialLine(const QString &path, int baudRate);
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    int fd() const { return m_fd; }

    void close();

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};

#endif // SERIALLINE_H
