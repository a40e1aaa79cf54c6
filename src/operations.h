#ifndef OPERATIONS_H
#define OPERATIONS_H

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QTime;
class Serial;

// The luminaire's operations as sequences of exchanges, told as log entries to whoever drives
// them: the window shows them, the command-line tool prints them.
class Operations : public QObject
{
    Q_OBJECT

public:
    enum LogKind { Title, Info, Success, Warning, Error };

    // The only line speed the luminaire talks at.
    static constexpr int BaudRate = 9600;
    static constexpr int AddressPauseMs = 100;
    static constexpr int MeasurementMs = 1100;
    // The previous light mode when the luminaire's answer cannot tell it.
    static constexpr int UnknownMode = -1;

    Operations(Serial *serial, QObject *parent = nullptr);

    // Once the flag is set, an operation finishes the exchange under way, skips its remaining
    // steps and still puts the luminaire back at address 0. Without a flag every pause is a plain
    // sleep.
    void setStopFlag(const std::atomic<bool> *flag) { m_stopFlag = flag; }
    bool stopRequested() const;

    bool openPort(const QString &name, int baudRate);
    // The luminaire's serial number, or an empty array when it could not be read. A luminaire
    // that answers only at the work address is put back at address 0.
    QByteArray readSerialNumber();
    // Gives the luminaire the work address by its serial number, runs the operation there and
    // gives it address 0 again. The port must be open.
    void runAtWorkAddress(const QByteArray &serialNumber,
                          const std::function<void(uchar)> &operation);
    void setLightState(uchar address, uchar mode);
    void measureTemperature(uchar address);
    void readFirmwareVersion(uchar address);

    static QString serialNumberTitle();
    static QString lightStateTitle(uchar mode);
    static QString temperatureTitle();
    static QString firmwareVersionTitle();

    static QString serialNumberText(const QByteArray &serial);
    static bool serialNumberFromText(const QString &text, QByteArray &serial);
    static double temperatureCelsius(const QByteArray &payload);
    static QString temperatureText(const QByteArray &payload);
    static QString firmwareVersionText(const QByteArray &payload);

    // How a log entry reads as plain text; titles carry the time they were written.
    static QString titleTime(const QTime &time);
    static QString mark(LogKind kind);
    static QString plainLine(LogKind kind, const QString &text, const QTime &time);

signals:
    void logged(Operations::LogKind kind, const QString &text);
    // Each is emitted before the entry that shows the value.
    void serialNumberRead(const QByteArray &serialNumber);
    // previous is UnknownMode when the answer cannot tell it.
    void lightStateSet(int previous, uchar mode);
    void temperatureMeasured(double celsius);
    void firmwareVersionRead(const QString &version);

private:
    void log(LogKind kind, const QString &text);
    void pause(int ms);
    void resetAddress(const QByteArray &serialNumber);
    QByteArray findAtWorkAddress();

    Serial *m_serial;
    const std::atomic<bool> *m_stopFlag = nullptr;
};

#endif // OPERATIONS_H
