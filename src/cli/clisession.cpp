#include "clisession.h"
#include "clioutput.h"
#include "luminaireregister.h"
#include "operationrunner.h"
#include "operations.h"
#include "registersender.h"
#include "serial.h"
#include "serialnumber.h"
#include "stopsignals.h"
#include "texts.h"
#include "timeformat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTime>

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
        return QStringLiteral("--port is required to run commands");
    if (commands.isEmpty())
        return QStringLiteral("no command given (%1)").arg(commandNames().join(QLatin1Char(' ')));
    bool named = serialNumber.has_value();
    for (Command command : commands) {
        if (command == Command::SerialNumber)
            named = true;
        else if (!named)
            return QStringLiteral("%1 needs --serial or the serial command before it")
                .arg(commandName(command));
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
        CliOutput::printError("talvera-cli: " + notice.toUtf8());
    if (!problem.isEmpty())
        CliOutput::printError("talvera-cli: " + notRecordingText(problem).toUtf8());
}

// The place and note the technician gave belong to the luminaire of the run, known by now.
void CliSession::saveTypedFields(OperationRunner &runner)
{
    if ((!place && !note) || !runner.isRecording())
        return;
    if (!serialNumber) {
        CliOutput::printError("talvera-cli: --place and --note not recorded: the serial number is "
                              "unknown");
        return;
    }
    const auto save = [&](LuminaireRegister::Field field, const std::optional<QString> &value) {
        if (value && !runner.saveField(*serialNumber, field, *value))
            CliOutput::printError("talvera-cli: " +
                                  notRecordingText(runner.registerProblem()).toUtf8());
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
void CliSession::finishSending(RegisterSender &sender, int withinMs)
{
    if (!sender.isRunning())
        return;
    m_sendingLeftRunning = !sender.stop(withinMs);
    const RegisterSender::State state = sender.state();
    if (state.waiting == 0) {
        if (!state.problem.isEmpty())
            CliOutput::printError("talvera-cli: " + state.problem.toUtf8());
        return;
    }
    const QString waiting = state.waiting < 0 ? QStringLiteral("записи ждут")
                                              : QStringLiteral("%1 зап. ждут").arg(state.waiting);
    QString line = QStringLiteral("talvera-cli: %1 отправки на сервер реестра %2 и останутся в "
                                  "локальном реестре до следующей отправки")
                       .arg(waiting, server.shown());
    if (!state.problem.isEmpty())
        line += QStringLiteral(": ") + state.problem;
    CliOutput::printError(line.toUtf8());
}

CliSession::ExitCode CliSession::sendRegister()
{
    LuminaireRegister luminaireRegister;
    openRegister(luminaireRegister);
    if (!luminaireRegister.isOpen())
        return CommandFailed;
    RegisterSender sender;
    startSending(sender, luminaireRegister);
    finishSending(sender, -1);
    return sender.state().waiting == 0 ? Succeeded : CommandFailed;
}

QString CliSession::notRecordingText(const QString &problem)
{
    return QStringLiteral("записи в реестр не ведутся: ") + problem;
}

CliSession::ExitCode CliSession::exportRegister(const QString &csvPath, const QString &search)
{
    LuminaireRegister luminaireRegister;
    // The team's register when its server answers, else this computer's; stderr says which.
    if (!server.isEmpty() && !luminaireRegister.openServer(server))
        CliOutput::printError("talvera-cli: " + luminaireRegister.problem().toUtf8());
    if (!luminaireRegister.isOpen())
        openRegister(luminaireRegister);
    if (!luminaireRegister.isOpen())
        return CommandFailed;
    if (!server.isEmpty())
        CliOutput::printError("talvera-cli: выгружен " + luminaireRegister.source().toUtf8());
    // Written whole or not at all: a half-written export never stands under the name asked for.
    QSaveFile file(csvPath);
    if (!file.open(QIODevice::WriteOnly) || !luminaireRegister.exportLuminairesCsv(&file, search) ||
        !file.commit()) {
        CliOutput::printError(QStringLiteral("talvera-cli: cannot write %1: %2")
                                  .arg(csvPath, file.errorString())
                                  .toUtf8());
        return CommandFailed;
    }
    return Succeeded;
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
            CliOutput::printError("talvera-cli: " + line.toUtf8());
        finishSending(*runner.sender(), ExitSendMs);
        return PortUnavailable;
    }
    QObject::connect(&runner, &OperationRunner::logged, [this](LogKind kind, const QString &text) {
        if (!json)
            print(plainLogLine(kind, text, QTime::currentTime()).toUtf8());
    });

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
    finishSending(*runner.sender(), stop ? 0 : ExitSendMs);
    m_runner = nullptr;
    return ended(failed);
}

CliSession::ExitCode CliSession::ended(bool failed) const
{
    if (const int signal = StopSignals::caught()) {
        CliOutput::printError("talvera-cli: stopped by " +
                              StopSignals::signalName(signal).toUtf8());
        return Stopped;
    }
    if (CliOutput::outputLost())
        return OutputLost;
    return failed ? CommandFailed : Succeeded;
}

bool CliSession::runCommand(Command command, OperationRunner &runner)
{
    OperationRunner::Request request;
    request.kind = command;
    request.port = port;
    request.baudRate = Operations::BaudRate;
    // Unknown only after a failed serial command, when told to keep going.
    request.serialNumber = serialNumber;
    const OperationRunner::Outcome outcome = runner.run(request);
    const OperationRecord &record = outcome.record;
    if (!isAddressed(command) && !record.serialNumber.isEmpty())
        serialNumber = record.serialNumber;
    if (outcome.registerProblem && !outcome.registerProblem->isEmpty())
        CliOutput::printError("talvera-cli: " +
                              notRecordingText(*outcome.registerProblem).toUtf8());
    if (!outcome.registerNotice.isEmpty())
        CliOutput::printError("talvera-cli: " + outcome.registerNotice.toUtf8());
    if (json)
        print(QJsonDocument(jsonObject(record)).toJson(QJsonDocument::Compact));
    return outcome.succeeded();
}

QJsonObject CliSession::jsonObject(const OperationRecord &record) const
{
    QJsonObject object{
        {QStringLiteral("command"), commandName(record.kind)},
        {QStringLiteral("ok"), record.outcome() != OperationRecord::Error},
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
    QJsonArray entries;
    for (const OperationRecord::Entry &entry : record.entries)
        entries.append(QJsonObject{{QStringLiteral("kind"), logKindName(entry.kind)},
                                   {QStringLiteral("text"), entry.text}});
    object.insert(QStringLiteral("entries"), entries);
    return object;
}

// A run whose record cannot be kept stops as it would on a signal, the luminaire put back first.
void CliSession::print(const QByteArray &line)
{
    if (!CliOutput::printLine(line) && m_runner)
        m_runner->requestStop();
}
