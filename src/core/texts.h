#ifndef TEXTS_H
#define TEXTS_H

#include "operationkind.h"

#include <QString>

// Every sentence the technician reads, by subject, so that a wording is changed in one place. A
// value's text is made from the value itself.
namespace Texts {

// What an exchange with the luminaire came to, and what the luminaire reported.
namespace Line {
// By the exchange's result code: 0 success, 1 port not open, 2 write failed, 3 no response,
// 4 invalid response, 5 checksum error, 6 the luminaire's error status (its text follows).
QString exchangeResult(int code);
// The luminaire's status byte when it refuses a request.
QString deviceStatus(int status);
QString lightMode(int mode);
} // namespace Line

// What a log says about an operation: its title and its steps. `reason` is what an exchange came
// to, as Line::exchangeResult and the luminaire's status tell it.
namespace Operation {
QString title(OperationKind kind);
QString startHint();
QString portNotChosen();
QString portNotOpened(const QString &port);
QString serialNumberUnrecognised();
QString serialNumberUnknown();
QString serialNumberNotRead(const QString &reason);
QString oneLuminaireHint();
QString serialNumberRead(const QString &shown);
QString foundAtWorkAddress(int address);
QString contact();
QString noContact(const QString &reason);
QString stopped();
QString addressReset();
QString resetFailed(const QString &reason);
QString modeNotSet(const QString &reason);
// When the luminaire's answer cannot tell the mode it was in before.
QString modeSet(int mode);
QString modeAlreadySet(int mode);
QString modeChanged(int from, int to);
QString measurementNotStarted(const QString &reason);
QString measuring();
QString temperatureNotRead(const QString &reason);
QString temperatureRead(double celsius);
QString versionNotSupported();
QString versionNotRead(const QString &reason);
QString versionRead(const QString &version);
// A version the luminaire reported with nothing in it.
QString noVersionData();
} // namespace Operation

// A measured value as the log shows it: one decimal, halves away from zero, never "-0.0"; with a
// decimal comma where a Russian reader or spreadsheet expects one.
QString temperature(double celsius, bool decimalComma = false);

} // namespace Texts

#endif // TEXTS_H
