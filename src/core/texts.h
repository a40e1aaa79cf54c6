#ifndef TEXTS_H
#define TEXTS_H

#include "checkresult.h"
#include "enteredtext.h"
#include "operationkind.h"
#include "period.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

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

// The main window: its status bar, the log saved to a file, the team server's dialog.
namespace Window {
// The serial-number field after a read that got no serial number.
QString noAnswer();
QString mayBeAtWorkAddress();
// The box that says what was lost, refused or set aside.
QString noticeTitle();
QString serverButton();
QString serverDialogTitle();
QString serverDialogHint();
QString allSent();
QString sending(const QString &waiting);
QString waitingToSend(const QString &waiting);
QString notRecording();
QString notRecordingBecause(const QString &problem);
QString newLuminaire();
QString knownLuminaire(const QString &place, const QString &note, const QDateTime &lastSeen);
QString placeSaved(const QString &serialNumber);
QString noteSaved(const QString &serialNumber);
QString logTitle(const QDateTime &saved);
QString logSaved(const QString &path);
QString logNotSaved(const QString &path, const QString &why);
QString saveLogTitle();
QString htmlLogFilter();
QString textLogFilter();
QString logFileName(const QDateTime &now);
// A USB adapter's vendor and product, as the port box's tooltip shows them.
QString usbIds(quint16 vendorId, quint16 productId);
// What an operation's button does, with the keys that press it.
QString buttonTip(OperationKind kind, const QString &keys);
// A place or a note the register refused: it stays in its field.
QString placeNotSaved(const QString &serialNumber, const QString &why);
QString noteNotSaved(const QString &serialNumber, const QString &why);
QString unsavedTitle();
QString closeWithoutSaving(const QString &serialNumber, const QString &why);
} // namespace Window

// The register window: the source it shows, the chosen luminaire's history, the exports.
namespace RegisterView {
QString close();
QString shown(const QString &source);
QString notOpen();
QString notKept(const QString &problem);
QString saved(const QString &serialNumber);
QString notSaved(const QString &why);
QString chooseLuminaire();
QString history(const QString &serialNumber);
QString selectedLuminaires(int count);
QString allLuminaires();
QString foundLuminaires();
QString saveLuminairesTitle();
QString saveHistoryTitle();
QString saveReportTitle();
QString luminairesFileName(const QDate &date);
QString historyFileName(const QDate &date);
QString reportFileName(const QDate &date);
QString csvFilter();
QString pdfFilter();
QString luminairesSaved(const QString &source, const QString &path);
QString historySaved(const QString &source, const QString &path);
QString reportSaved(const QString &source, const QString &path);
QString notSavedTo(const QString &path, const QString &why);
QString registerNotRead();
// Ordering the table from the keyboard: the keys, and the order each key press chose.
QString sortKeysTip();
QString sortedBy(const QString &column, bool ascending);
} // namespace RegisterView

// The days the register window and the exports are narrowed to.
namespace Periods {
// "за всё время", "за 31.05.2024", "с 01.05.2024 по 31.05.2024".
QString shown(const ::Period &period);
QString label();
QString fromLabel();
QString toLabel();
QString allTime();
QString today();
QString thisWeek();
QString thisMonth();
QString ownDates();
} // namespace Periods

// The handover report, printed for the customer.
namespace Handover {
QString title();
QString pageNumber(int page, int pages);
QString site(const QString &name);
QString period(const ::Period &period);
QString date(const QDate &date);
// Only when asked for: where the report was made and from which register.
QString madeBy(const QString &host, const QString &user, const QString &source);
QString number();
QString place();
QString serialNumber();
QString firmware();
QString mode();
QString temperature();
QString lastResult();
QString when();
QString note();
// How many luminaires stand where after their last check, on the report's date.
struct Standings
{
    int luminaires = 0;
    int fit = 0;
    int remarks = 0;
    int notFit = 0;
    int notChecked = 0;
    int overdue = 0;
    int neverChecked = 0;
};
QString totals(const Standings &count);
// The last check as the customer acts on it: passed but past its date, not fit, not completed,
// never checked; a passed check is its verdict and next date.
QString overdue(const QDate &due);
QString notFit();
QString notChecked();
QString neverChecked();
// A check the luminaire did not pass, with the steps that decided it.
QString checkFound(const QString &reasons);
QString handedOver();
QString received();
QString signatureLine();
QString pdfNotStarted();
// What the luminaire's last operation came to, in the customer's words: what to do about it, not
// what the line did.
QString fine();
QString remark(const QString &what);
QString noAnswer();
QString adapterLost();
QString noise();
QString garbled();
QString refused(const QString &status);
QString addressNotReset();
QString versionNotReported();
// The report's own dialog.
QString dialogTitle();
QString siteLabel();
QString siteHint();
QString detailsOption();
QString making();
QString siteTooLong(int limit);
QString siteCharacter(const QString &character, int position);
} // namespace Handover

// talvera-cli's help and its messages on stderr; the tool's name goes ahead of each message.
namespace Cli {
QString description();
QString portOption();
QString serialOption();
QString listPortsOption();
QString jsonOption();
QString keepGoingOption();
QString traceOption();
QString registerOption(const QString &defaultPath);
QString sendRegisterOption();
QString noRegisterOption();
QString placeOption();
QString noteOption();
QString exportRegisterOption();
QString searchOption();
QString sinceOption();
QString untilOption();
QString badDate(const QString &option, const QString &given);
QString periodWithExport();
QString sinceAfterUntil();
QString backupRegisterOption();
QString restoreRegisterOption();
QString commandsArgument(const QStringList &commands);
// The commands, the register, the exit codes and examples, after the options.
QString helpTail();
QString givenTwice(const QString &option, const QStringList &values);
QString listPortsAlone();
QString noRegisterAlone();
QString oneServer();
QString oneFile();
QString badServer(const QString &problem);
QString sendNeedsServer();
QString sendAlone();
QString exportAlone();
QString searchWithExport();
QString backupOrRestore();
QString copyAlone();
QString copyOfLocalOnly();
// The register could not be read for the export, and why.
QString notExported(const QString &why);
QString badSerialNumber(const QString &given);
QString unknownCommand(const QString &given, const QStringList &commands);
QString portRequired();
QString noCommand(const QStringList &commands);
QString needsSerialNumber(const QString &command);
QString fieldsWithoutSerialNumber();
QString notRecording(const QString &problem);
// waiting is -1 while the count is not known.
QString leftWaiting(qint64 waiting, const QString &server, const QString &problem);
QString exported(const QString &source);
// (teamtexts.cpp) The team register did not answer: this computer's register was exported.
QString exportedInstead(const QString &source);
// What is due, listed from the team register or, when it did not answer, from this computer's.
QString listedFrom(const QString &source);
QString listedInstead(const QString &source);
// The register could not be read for the list of what is due, and why.
QString notListed(const QString &why);
QString cannotWrite(const QString &path, const QString &why);
QString stoppedBy(const QString &signal);
QString mayBeAtWorkAddress(const QString &port);
QString outputLost(const QString &why);
} // namespace Cli

// A USB vendor or product id as lsusb and the adapter's label show it: 0403, 6001.
QString usbId(quint16 id);

// A measured value as the log shows it: one decimal, halves away from zero, never "-0.0"; with a
// decimal comma where a Russian reader or spreadsheet expects one.
QString temperature(double celsius, bool decimalComma = false);

// What the register says: which register is shown, why records are not kept, what became of a
// damaged file, an operation's outcome and the titles of its columns. `path` is the register's
// file, `why` what SQLite said.
namespace Register {
QString localSource(const QString &path);
QString folderNotMade(const QString &folder);
QString notOpened(const QString &path, const QString &why);
QString notRead(const QString &path, const QString &why);
QString notWritten(const QString &path, const QString &why);
QString notConfigured(const QString &path, const QString &why);
QString notUpgraded(const QString &path, const QString &why);
QString writtenByNewerVersion(const QString &path);
QString damagedNotRenamed(const QString &path);
QString damagedSetAside(const QString &path, const QString &aside, qint64 luminaires,
                        qint64 records, qint64 checks, bool whole);
// A file that looked damaged, which another connection holds: never set aside then.
QString damagedInUse(const QString &path, const QString &why);
// An operation by the worst line of its log.
QString outcomeSuccess();
QString outcomeWarning();
QString outcomeError();
QString outcomeAddressNotReset();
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

// Backups and restores of the register, and what a file that is not a register is. `path` is the
// register's file, `copy` a backup, `why` the reason in the technician's or SQLite's words.
namespace Backup {
QString textFile();
QString pdfFile();
QString zipFile();
QString unknownFile();
QString folder();
QString emptyFile();
QString emptyDatabase();
QString otherProgramsDatabase(const QString &applicationId);
QString otherProgramsTables(const QStringList &tables);
QString damagedUnknown(const QString &why);
QString notARegister(const QString &path, const QString &what);
QString noRegisterYet(const QString &path);
QString targetIsRegister();
QString targetHasJournal(const QString &journal);
QString copyNotChecked(const QString &why);
QString backupWritten(const QString &copy, qint64 luminaires, qint64 operations);
QString backupNotWritten(const QString &copy, const QString &why);
QString copyIsRegister();
QString copyMissing();
QString copyDamaged(const QString &why);
QString copyNewer();
QString registerInUse(const QString &path);
QString notSetAside(const QString &path, const QString &why);
QString restored(const QString &copy, const QString &aside);
QString journalSetAside(const QString &journal, const QString &aside);
QString restoreRefused(const QString &copy, const QString &why);
// The window's menu: its dialogs and what it says while a copy is under way.
QString backupTitle();
QString restoreTitle();
QString registerFilter();
QString backupFileName(const QDate &date);
QString restoreQuestion(const QString &copy, const QString &path);
QString backupRunning();
QString restoreRunning();
} // namespace Backup

// Why a text given to the tool is refused where it enters: the field, what the character is and
// where it stands (line and column in a text of several lines), or how long it is against its
// limit.
namespace Entered {
enum class Kind { Nul, Control, LineBreak, Direction, Surrogate, NonCharacter, Replacement };
QString field(EnteredText::Field field);
QString tooLong(EnteredText::Field field, qsizetype characters, int limit);
QString refused(EnteredText::Field field, Kind kind, char32_t character, qsizetype line,
                qsizetype column);
QString blank(EnteredText::Field field);
} // namespace Entered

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
// What went wrong and what to do about it, in one sentence.
QString cause(Cause cause);
QString serverProblem(const QString &server, const QString &cause);
// The sentence on its first line; the server's own words follow on the next, for a tooltip or
// the shell tool's stderr.
QString serverProblem(const QString &server, const QString &cause, const QString &said);
// The first line of a problem: what the status bar shows.
QString headline(const QString &problem);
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
// (teamtexts.cpp) A secret other than a password, which libpq takes from the service file.
QString secretInSetting(const QString &keyword);
// A setting kept by an earlier version that held a secret: removed from the settings.
QString secretSettingRemoved(const QString &problem);
// A register of an older schema version than this version of the tool works with.
QString olderSchema(int found, int supported);
// Records the server refused for good (a value it cannot store, a broken rule), kept aside on
// this computer with the server's last reason; `count` is how many are kept aside so far.
QString setAside(qint64 count, const QString &server, const QString &reason);
// Why a record is kept aside without asking the server: a text the server cannot store.
QString nulNotStored();
// The server held fewer of this computer's records than it had taken (restored from an older
// backup): the missing ones are sent again.
QString recordsResent(const QString &server);
// The register window while the team's register is being read, and when it could not be.
QString copyReading(const QString &server);
QString copyNotRead(const QString &problem);
// Which register is shown: the team's, as read at that moment.
QString copySource(const QString &server, const QDateTime &readAt);
// A call to the server that did not end within its limit, in seconds.
QString noAnswerWithin(const QString &server, int seconds);
} // namespace Team

// The check: its steps and verdict in the log, the plan and what is wrong with one, the questions,
// the certificate, and where the window, the register window and talvera-cli show them. Limits and
// values are shown as the log shows a temperature; with a decimal comma on the customer's papers.
namespace Check {
QString firmwareStep();
QString temperatureStep();
QString modeStep(int mode);
QString finalModeStep();
QString result(CheckResult result);
QString verdict(Verdict verdict);
// What a step holds the luminaire to.
QString anyVersion();
QString minimumVersion(const QString &version);
QString allowedVersions(const QStringList &versions);
QString temperatureLimits(double minimum, double maximum, double band, bool decimalComma = false);
QString modeAnswered();
QString confirmedByEye();
// The final mode: as it was before the check (the mode when known), or the one named.
QString asFound();
QString asFound(int mode);
// What a step found.
QString notRead();
QString versionUnsupported();
// Bytes that are no version, as they were shown.
QString versionUnreadable(const QString &shown);
QString temperatureValue(double celsius, bool decimalComma = false);
QString answer(Answer answer);
QString modeSet();
QString modeNotSet();
QString modeLeft(int mode);
QString notSwitched();
QString chosenMode(int mode);
// The log's lines.
QString stepLine(const QString &step, const QString &value, const QString &result,
                 const QString &limits);
QString question(const QString &question, Answer answer);
// reasons: the steps that decided, each as reason() tells it; nextDue invalid when none is due.
QString verdictLine(Verdict verdict, const QStringList &reasons, const QDate &nextDue);
QString reason(const QString &step, const QString &value, const QString &limits);
QString modeUnknown();
QString modeLeftThere(int mode);
// Why a check did not run to its end; signal: the stop signal's name, for that ending.
QString ended(CheckEnding ending, const QString &signal);

// A plan, and why one is refused: the file, the field and the problem; nothing goes to the line.
QString planInUse(const QString &name, const QString &version);
QString builtInPlan();
QString planProblem(const QString &file, const QString &field, const QString &problem);
QString planNotRead(const QString &file, const QString &why);
QString planTooLarge(const QString &file, int kibibytes);
QString badJson(const QString &file, int line, int column, const QString &why);
QString expectedObject();
QString expectedNumber();
QString expectedInteger();
QString expectedText();
QString expectedList();
QString expectedFirmware();
QString expectedJudgement(const QStringList &names);
QString unknownKey();
QString missingKey();
QString unsupportedFormat(int found, int supported);
QString badText(int longest);
QString badVersion(const QString &version);
QString minAboveMax(double minimum, double maximum);
QString bandTooWide(double band, double minimum, double maximum);
QString negative();
QString unknownMode(const QString &name, const QStringList &names);
QString badInterval(int longest);
QString dueBeyondCalendar(const QDate &lastDay);
QString limitsOverflow();
QString duplicateKey();
QString planIsFolder();
QString planNotAFile();
QString emptyList();
QString nothingChecked();

// The certificate a customer files: one page per checked luminaire.
QString certificateTitle();
QString serialNumber();
QString place();
QString note();
QString checkedAt();
QString technician();
QString plan();
QString planVersion(const QString &name, const QString &version);
QString stepColumn();
QString measuredColumn();
QString limitsColumn();
QString resultColumn();
QString verdictLabel();
QString nextDue(const QDate &date);
QString noNextDue();
// Why a luminaire has no next check: not fit, or a check that was not completed, with the steps
// not done.
QString notCompleted(const QStringList &steps);
QString checkedBy();
QString acceptedBy();
QString signature();

// The register's columns and the window's words for what is due.
QString lastCheckColumn();
QString verdictColumn();
QString nextDueColumn();
QString overdue(int days);
QString dueIn(int days);
// Why a luminaire's row is marked: the verdict of a check it did not pass (none when it passed),
// the days its check is past its date (0 when it is not).
QString rowMark(std::optional<Verdict> notPassed, int daysPast);
QString dueFilter();
QString dueFilterDays();
QString dueFilterOverdue();
QString dueFilterTip();

// The window and the register window.
QString menu();
QString checkAction();
QString planAction();
QString technicianAction();
QString saveCertificateAction();
QString questionTitle();
QString yes();
QString no();
QString skip();
QString abort();
QString finalModeTitle();
QString finalModeQuestion();
QString leaveAsIs();
QString serialNumberChanged(const QString &typed, const QString &read);
QString choosePlanTitle();
QString planFilter();
QString technicianTitle();
QString technicianLabel();
QString technicianRefused(const QString &why);
QString technicianNeeded();
QString saveCertificateTitle();
QString certificateFileName(const QString &serialNumber, const QDate &date);
QString certificateSaved(const QString &path);
QString certificateNotSaved(const QString &path, const QString &why);
QString certificatesButton();
QString saveCertificatesTitle();
QString certificatesFileName(const QDate &date);
QString certificatesSaved(const QString &source, const QString &path);
QString noChecks();

// talvera-cli's options, questions and lines.
QString planOption();
QString confirmOption();
QString certificateOption();
QString technicianOption();
QString finalModeOption();
QString badFinalMode(const QString &given);
QString dueOption();
QString helpTail();
QString checkOptionsAlone();
QString badConfirm(const QString &given);
QString confirmNeeded();
QString dueAlone();
QString badDueDays(const QString &given);
QString noCertificateFolder();
// The --due list's column titles, tab-separated as its lines.
QString dueHeader();
// Every name of a luminaire's certificates for the day is taken.
QString namesTaken(const QString &base);
QString prompt(const QString &question);
QString promptAgain();
QString certificateWritten(const QString &path);
QString certificateNotWritten(const QString &path, const QString &why);
QString dueLine(const QString &place, const QString &serialNumber, const QString &verdict,
                const QDate &due, bool overdue);
} // namespace Check

} // namespace Texts

#endif // TEXTS_H
