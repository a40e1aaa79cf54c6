#ifndef SIMOPTIONS_H
#define SIMOPTIONS_H

#include "fault.h"
#include "luminaire.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;
class SimDevice;

// How a simulated luminaire is set up from the command line: what it reports, how fast it talks
// and which faults it makes.
class SimOptions
{
public:
    QByteArray serialNumber = Luminaire::defaultSerialNumber();
    std::optional<QByteArray> firmwareVersion = Luminaire::defaultFirmwareVersion();
    qint16 temperature = 25 * 16;
    quint8 lightMode = Luminaire::LightOff;
    int baudRate = 9600;
    bool pacing = true;
    int latencyMs = 0;
    bool echo = false;
    int latencyTimerMs = 0;
    double faultRate = 0;
    QList<Fault::Kind> faultKinds = {Fault::DropReply, Fault::CorruptCrc, Fault::Noise};
    quint32 seed = 0;

    static void addTo(QCommandLineParser &parser);
    bool parse(QCommandLineParser &parser, const QStringList &arguments);
    bool read(const QCommandLineParser &parser);
    QString errorString() const { return m_error; }

    void applyTo(SimDevice &device) const;
    QStringList summary() const;

private:
    bool fail(const QString &error);

    QString m_error;
};

#endif // SIMOPTIONS_H
