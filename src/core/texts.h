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

// What the register says: which register is shown, why records are not kept, what became of a
// damaged file, an operation's outcome and the titles of its columns. `path` is the register's
// file, `why` what SQLite said.
namespace Register {
QString localSource(const QString &path);
QString teamSource(const QString &server);
QString folderNotMade(const QString &folder);
QString notOpened(const QString &path, const QString &why);
QString notRead(const QString &path, const QString &why);
QString notWritten(const QString &path, const QString &why);
QString notConfigured(const QString &path, const QString &why);
QString notUpgraded(const QString &path, const QString &why);
QString writtenByNewerVersion(const QString &path);
QString damagedNotRenamed(const QString &path);
QString damagedSetAside(const QString &path, const QString &aside);
// An operation by the worst line of its log.
QString outcomeSuccess();
QString outcomeWarning();
QString outcomeError();
// The columns of the register window's table and of the exports.
enum class Column {
    SerialNumber,
    Place,
    Note,
    Firmware,
    FirmwareVersion,
    Temperature,
    TemperatureMeasured,
    Mode,
    PreviousMode,
    LastOperation,
    Outcome,
    FirstSeen,
    LastSeen,
    Started,
    Duration,
    Operation,
    Port,
    Host,
    User,
    Log
};
QString column(Column column);
} // namespace Register

// What the team register's server and its setting come to: one line that names the server, the
// cause in the technician's words and, where there are any, the server's or libpq's own words.
namespace Team {
enum class Cause {
    ServerError,
    WrongPassword,
    PasswordNeeded,
    NoSuchDatabaseOrRole,
    NoSuchDatabase,
    NoSuchRole,
    NoRights,
    HostNotAccepted,
    TlsNotOffered,
    CertificateRefused,
    Unreachable,
    HostNotFound,
    NoAnswer,
    NoNetwork,
    ConnectionLost,
    NoRegister,
    NoDriver
};
QString cause(Cause cause);
QString serverProblem(const QString &server, const QString &cause);
QString serverProblem(const QString &server, const QString &cause, const QString &said);
QString schemaVersion(int found, int supported);
// A setting that cannot be used, said where the server would have been reached.
QString settingProblem(const QString &problem);
// Why a setting is refused, as the server dialog and talvera-cli say it.
QString passwordInAddress();
QString passwordInSetting();
QString bracketNotClosed(const QString &host);
QString addressValueMissing(const QString &keyword);
QString settingValueMissing(const QString &keyword);
QString quoteNotClosed(const QString &keyword);
QString notAKeyword(const QString &keyword);
QString semicolonInValue(const QString &keyword);
// A server named by its libpq service.
QString service(const QString &name);
} // namespace Team

} // namespace Texts

#endif // TEXTS_H
