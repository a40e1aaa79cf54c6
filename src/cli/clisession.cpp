#include "clisession.h"
#include "checkcertificate.h"
#include "checksteps.h"
#include "clioutput.h"
#include "cliquestions.h"
#include "duelist.h"
#include "luminaireregister.h"
#include "operationrunner.h"
#include "operations.h"
#include "registercopy.h"
#include "registersender.h"
#include "serial.h"
#include "serialnumber.h"
#include "stopsignals.h"
#include "teamcopy.h"
#include "texts.h"
#include "timeformat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSerialPortInfo>
#include <QThread>
#include <QTime>
#include <QUuid>

std::optional<CliSession::Command> CliSession::commandNamed(const QString &name)
{
    return operationKindNamed(name);
}

QString CliSession::commandName(Command command)
{
    return operationKindName(command);
}

QStringList CliSession::commandNames()
{
    return operationKindNames();
}

QString CliSession::usageProblem() const
{
    if (port.isEmpty())
        return Texts::Cli::portRequired();
    if (commands.isEmpty())
        return Texts::Cli::noCommand(commandNames());
    bool named = serialNumber.has_value();
    for (Command command : commands) {
        // A check reads the serial number itself when it has none.
        if (command == Command::SerialNumber || command == Command::Check)
            named = true;
        else if (!named)
            return Texts::Cli::needsSerialNumber(commandName(command));
    }
    return {};
}

void CliSession::openRegister(LuminaireRegister &luminaireRegister)
{
    if (!recording)
        return;
    luminaireRegister.open(localPath());
    tellOpened(luminaireRegister.takeNotice(), luminaireRegister.problem());
}

void CliSession::openRegister(OperationRunner &runner)
{
    runner.useRegister(localPath());
    tellOpened(runner.takeRegisterNotice(), runner.registerProblem());
}

void CliSession::tellOpened(const QString &notice, const QString &problem)
{
    if (!notice.isEmpty())
        CliOutput::tell(notice);
    if (!problem.isEmpty())
        CliOutput::tell(Texts::Cli::notRecording(problem));
}

// The place and note the technician gave belong to the luminaire of the run, known by now.
void CliSession::saveTypedFields(OperationRunner &runner)
{
    if ((!place && !note) || !runner.isRecording())
        return;
    if (!serialNumber) {
        CliOutput::tell(Texts::Cli::fieldsWithoutSerialNumber());
        return;
    }
    const auto save = [&](LuminaireRegister::Field field, const std::optional<QString> &value) {
        if (value && !runner.saveField(*serialNumber, field, *value))
            CliOutput::tell(Texts::Cli::notRecording(runner.registerProblem()));
    };
    save(LuminaireRegister::Field::Place, place);
    save(LuminaireRegister::Field::Note, note);
}

QString CliSession::localPath() const
{
    return registerPath.isEmpty() ? LuminaireRegister::defaultPath() : registerPath;
}

void CliSession::startSending(RegisterSender &sender, const LuminaireRegister &luminaireRegister)
{
    if (!server.isEmpty() && luminaireRegister.isOpen())
        sender.start(luminaireRegister.path(), server);
}

// Never waits long for a server: what is not sent now waits in the local register for the next
// run, or the window, to send it.
qint64 CliSession::finishSending(RegisterSender &sender, LuminaireRegister *local, int withinMs)
{
    if (!sender.isRunning())
        return 0;
    m_sendingLeftRunning = !sender.stop(withinMs);
    const RegisterSender::State state = sender.state();
    for (const QString &notice : sender.takeNotices())
        CliOutput::tell(notice);
    // Counted from the register itself: a sender held up by the server since before the last
    // records were written never counted them.
    qint64 waiting = state.waiting;
    std::optional<SendingMarks::SetAside> aside;
    if (local && local->isOpen()) {
        waiting = local->waitingCount(state.registerId, server.text()).value_or(state.waiting);
        if (!state.registerId.isEmpty())
            aside = local->sendingMarks().setAside(state.registerId);
    }
    if (aside && aside->count > 0)
        CliOutput::tell(Texts::Team::setAside(aside->count, server.shown(), aside->reason));
    if (waiting == 0) {
        if (!state.problem.isEmpty())
            CliOutput::tell(state.problem);
        return 0;
    }
    CliOutput::tell(Texts::Cli::leftWaiting(waiting, server.shown(), state.problem));
    return waiting;
}

QString CliSession::readTeamCopy(QString &problem)
{
    auto result = std::make_shared<TeamCopy::Result>();
    QThread *thread = QThread::create([result, setting = server] {
        *result = TeamCopy::update(QStringLiteral("team-copy-") +
                                       QUuid::createUuid().toString(QUuid::WithoutBraces),
                                   setting, TeamCopy::Scope::Luminaires);
    });
    thread->start();
    // A server that stopped answering holds the export no longer than this; the thread is left
    // to the program's exit.
    if (!thread->wait(QDeadlineTimer(ExportReadMs))) {
        m_sendingLeftRunning = true;
        problem = Texts::Team::noAnswerWithin(server.shown(), ExportReadMs / 1000);
        return {};
    }
    delete thread;
    problem = result->problem;
    return result->path;
}

CliSession::ExitCode CliSession::printed(const QByteArray &text)
{
    return CliOutput::print(text) ? Succeeded : OutputLost;
}

namespace {

QJsonValue usbId(bool present, quint16 id)
{
    if (!present)
        return QJsonValue::Null;
    return Texts::usbId(id);
}

QByteArray portJson(const QSerialPortInfo &info)
{
    const QJsonObject object{
        {QStringLiteral("name"), info.portName()},
        {QStringLiteral("path"), info.systemLocation()},
        {QStringLiteral("description"), info.description()},
        {QStringLiteral("vendorId"), usbId(info.hasVendorIdentifier(), info.vendorIdentifier())},
        {QStringLiteral("productId"), usbId(info.hasProductIdentifier(), info.productIdentifier())},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

CliSession::ExitCode CliSession::listPorts(bool json)
{
    QByteArray list;
    for (const QSerialPortInfo &info : Serial::openablePorts())
        list += (json ? portJson(info) : info.portName().toUtf8()) + '\n';
    return printed(list);
}

CliSession::ExitCode CliSession::sendRegister()
{
    LuminaireRegister luminaireRegister;
    openRegister(luminaireRegister);
    if (!luminaireRegister.isOpen())
        return CommandFailed;
    RegisterSender sender;
    startSending(sender, luminaireRegister);
    return finishSending(sender, &luminaireRegister, -1) == 0 ? Succeeded : CommandFailed;
}

// The team's register when its server answers in time, else this computer's, saying why on
// stderr. False when neither can be opened, said as `notRead`; `teamRead` tells which it was.
bool CliSession::openReadingRegister(LuminaireRegister &luminaireRegister, bool &teamRead,
                                     QString (*notRead)(const QString &))
{
    teamRead = false;
    if (!server.isEmpty()) {
        QString problem;
        const QString copy = readTeamCopy(problem);
        teamRead = !copy.isEmpty() &&
                   luminaireRegister.openTeamCopy(
                       copy, Texts::Team::copySource(server.shown(), QDateTime::currentDateTime()));
        if (!teamRead)
            CliOutput::tell(problem.isEmpty() ? luminaireRegister.problem() : problem);
    }
    if (luminaireRegister.isOpen())
        return true;
    luminaireRegister.open(localPath());
    // A damaged register was set aside and a new, empty one begun: what it lists or exports is
    // not what the technician recorded.
    QString why = luminaireRegister.takeNotice();
    if (why.isEmpty() && !luminaireRegister.isOpen())
        why = luminaireRegister.problem();
    if (why.isEmpty())
        return luminaireRegister.isOpen();
    CliOutput::tell(notRead(why));
    return false;
}

CliSession::ExitCode CliSession::listDue(const QDate &today, int days)
{
    LuminaireRegister luminaireRegister;
    bool teamRead = false;
    if (!openReadingRegister(luminaireRegister, teamRead, Texts::Cli::notListed))
        return CommandFailed;
    if (!server.isEmpty())
        CliOutput::tell(teamRead ? Texts::Cli::listedFrom(luminaireRegister.source())
                                 : Texts::Cli::listedInstead(luminaireRegister.source()));
    if (!DueList::print(luminaireRegister, today, days, json)) {
        if (CliOutput::outputLost())
            return OutputLost;
        // A damaged register has been set aside by now: the technician hears where it went.
        const QString why = luminaireRegister.takeReadFailure();
        CliOutput::tell(
            Texts::Cli::notListed(why.isEmpty() ? Texts::RegisterView::registerNotRead() : why));
        return CommandFailed;
    }
    return server.isEmpty() || teamRead ? Succeeded : TeamNotRead;
}

CliSession::ExitCode CliSession::exportRegister(const QString &csvPath, const QString &search,
                                                const Period &period)
{
    LuminaireRegister luminaireRegister;
    bool teamRead = false;
    if (!openReadingRegister(luminaireRegister, teamRead, Texts::Cli::notExported))
        return CommandFailed;
    if (!server.isEmpty())
        CliOutput::tell(teamRead ? Texts::Cli::exported(luminaireRegister.source())
                                 : Texts::Cli::exportedInstead(luminaireRegister.source()));
    // Written whole or not at all: a half-written export never stands under the name asked for.
    QSaveFile file(csvPath);
    if (!file.open(QIODevice::WriteOnly)) {
        CliOutput::tell(Texts::Cli::cannotWrite(csvPath, file.errorString()));
        return CommandFailed;
    }
    if (!luminaireRegister.exportLuminairesCsv(&file, search, period)) {
        // The file, or the register it is read from: each says what happened to it.
        if (file.error() != QFileDevice::NoError) {
            CliOutput::tell(Texts::Cli::cannotWrite(csvPath, file.errorString()));
        } else {
            const QString why = luminaireRegister.takeReadFailure();
            CliOutput::tell(Texts::Cli::notExported(
                why.isEmpty() ? Texts::RegisterView::registerNotRead() : why));
        }
        file.cancelWriting();
        return CommandFailed;
    }
    if (!file.commit()) {
        CliOutput::tell(Texts::Cli::cannotWrite(csvPath, file.errorString()));
        return CommandFailed;
    }
    return server.isEmpty() || teamRead ? Succeeded : TeamNotRead;
}

CliSession::ExitCode CliSession::backupRegister(const QString &target)
{
    return copied(RegisterCopy::backup(localPath(), target));
}

CliSession::ExitCode CliSession::restoreRegister(const QString &copy)
{
    return copied(RegisterCopy::restore(copy, localPath()));
}

CliSession::ExitCode CliSession::copied(const RegisterCopy::Result &result)
{
    if (!result.ok) {
        CliOutput::tell(result.message);
        return result.refused ? UsageError : CommandFailed;
    }
    return CliOutput::printLine(result.message.toUtf8()) ? Succeeded : OutputLost;
}

CliSession::ExitCode CliSession::run(std::atomic<bool> &stop)
{
    if (stop || !CliOutput::usable())
        return ended(false);
    Serial serial;
    OperationRunner runner(&serial);
    m_runner = &runner;
    runner.setStopFlag(&stop);
    if (recording)
        openRegister(runner);
    if (!server.isEmpty() && runner.isRecording())
        runner.sendTo(server);

    QString problem;
    if (!runner.holdPort(port, Operations::BaudRate, problem)) {
        for (const QString &line : problem.split(QLatin1Char('\n')))
            CliOutput::tell(line);
        finishSending(*runner.sender(), runner.luminaireRegister(), ExitSendMs);
        return PortUnavailable;
    }
    QObject::connect(&runner, &OperationRunner::logged, [this](LogKind kind, const QString &text) {
        if (!json)
            print(plainLogLine(kind, text, QTime::currentTime()).toUtf8());
    });
    // Each step of a check as it is judged, ahead of the check's own object.
    QObject::connect(&runner, &OperationRunner::stepJudged, [this](const CheckStep &step) {
        if (json)
            print(QJsonDocument(step.toJson()).toJson(QJsonDocument::Compact));
    });
    runner.setAsker(CliQuestions::asker(confirm, stop,
                                        [&runner](CheckEnding why) { runner.requestStop(why); }));
    runner.setModeAsker([this] { return finalMode; });

    bool failed = false;
    for (Command command : std::as_const(commands)) {
        if (stop)
            break;
        if (!runCommand(command, runner)) {
            failed = true;
            if (!keepGoing)
                break;
        }
    }
    runner.releasePort();
    saveTypedFields(runner);
    finishSending(*runner.sender(), runner.luminaireRegister(), stop ? 0 : ExitSendMs);
    m_runner = nullptr;
    return ended(failed);
}

CliSession::ExitCode CliSession::ended(bool failed) const
{
    // Said whatever else ended the run: the next luminaire's assignment would collide with one
    // left at the work address.
    if (m_addressNotReset)
        CliOutput::tell(Texts::Cli::mayBeAtWorkAddress(port));
    if (const int signal = StopSignals::caught()) {
        CliOutput::tell(Texts::Cli::stoppedBy(StopSignals::signalName(signal)));
        return Stopped;
    }
    if (CliOutput::outputLost())
        return OutputLost;
    if (m_addressNotReset)
        return AddressNotReset;
    if (m_notFit)
        return NotFit;
    if (m_certificateNotWritten)
        return CertificateNotWritten;
    return failed ? CommandFailed : Succeeded;
}

OperationRunner::Request CliSession::checkRequest() const
{
    OperationRunner::Request request;
    // What the command line gives goes to the register after the run, and on the certificate now.
    CheckSteps::prepare(request, *plan, technician, place, note);
    return request;
}

// A check's status and certificate. False when it was not checked (nor judged), or when its
// certificate could not be written.
bool CliSession::afterCheck(const OperationRecord &record)
{
    if (!record.check)
        return false;
    const Verdict verdict = record.check->verdict();
    if (verdict == Verdict::NotFit)
        m_notFit = true;
    bool written = true;
    // A luminaire that never answered was not checked: there is nothing to certify.
    if (!certificateFolder.isEmpty() && record.answered && !record.serialNumber.isEmpty()) {
        CheckCertificate certificate({*record.check});
        const QString path = certificate.writeNew(certificateFolder);
        written = !path.isEmpty();
        m_certificateNotWritten = m_certificateNotWritten || !written;
        CliOutput::tell(written ? Texts::Check::certificateWritten(path)
                                : Texts::Check::certificateNotWritten(certificateFolder,
                                                                      certificate.errorString()));
    }
    return verdict != Verdict::NotChecked && written;
}

bool CliSession::runCommand(Command command, OperationRunner &runner)
{
    OperationRunner::Request request;
    if (command == Command::Check)
        request = checkRequest();
    request.kind = command;
    request.port = port;
    request.baudRate = Operations::BaudRate;
    // Unknown only after a failed serial command, when told to keep going.
    request.serialNumber = serialNumber;
    const OperationRunner::Outcome outcome = runner.run(request);
    const OperationRecord &record = outcome.record;
    if ((!isAddressed(command) || command == Command::Check) && !record.serialNumber.isEmpty())
        serialNumber = record.serialNumber;
    if (outcome.registerProblem && !outcome.registerProblem->isEmpty())
        CliOutput::tell(Texts::Cli::notRecording(*outcome.registerProblem));
    if (!outcome.registerNotice.isEmpty())
        CliOutput::tell(outcome.registerNotice);
    if (json)
        print(QJsonDocument(jsonObject(record)).toJson(QJsonDocument::Compact));
    if (record.addressReset == false)
        m_addressNotReset = true;
    if (command == Command::Check)
        return afterCheck(record);
    return record.succeeded();
}

QJsonObject CliSession::jsonObject(const OperationRecord &record) const
{
    QJsonObject object{
        {QStringLiteral("command"), commandName(record.kind)},
        {QStringLiteral("ok"), record.succeeded()},
        {QStringLiteral("start"), TimeFormat::withOffset(record.started)},
        {QStringLiteral("durationMs"), record.durationMs},
        {QStringLiteral("serialNumber"),
         serialNumber ? QJsonValue(SerialNumber::stored(*serialNumber)) : QJsonValue()},
    };
    // Values appear when the luminaire reported them; the mode before is null when its answer
    // could not tell it.
    if (record.mode) {
        object.insert(QStringLiteral("previousMode"),
                      record.previousMode ? QJsonValue(*record.previousMode) : QJsonValue());
        object.insert(QStringLiteral("mode"), *record.mode);
    }
    if (record.temperature)
        object.insert(QStringLiteral("temperatureCelsius"), *record.temperature);
    if (record.firmwareVersion)
        object.insert(QStringLiteral("firmwareVersion"), *record.firmwareVersion);
    if (record.addressReset)
        object.insert(QStringLiteral("addressResetConfirmed"), *record.addressReset);
    QJsonArray entries;
    for (const OperationRecord::Entry &entry : record.entries)
        entries.append(QJsonObject{{QStringLiteral("kind"), logKindName(entry.kind)},
                                   {QStringLiteral("text"), entry.text}});
    object.insert(QStringLiteral("entries"), entries);
    if (record.check) {
        const QJsonObject check = record.check->toJson();
        for (auto it = check.constBegin(); it != check.constEnd(); ++it)
            object.insert(it.key(), it.value());
    }
    return object;
}

// A run whose record cannot be kept stops as it would on a signal, the luminaire put back first.
void CliSession::print(const QByteArray &line)
{
    if (!CliOutput::printLine(line) && m_runner)
        m_runner->requestStop();
}
