#include "clisession.h"
#include "clioutput.h"
#include "luminaireregister.h"
#include "operationrecorder.h"
#include "registersender.h"
#include "serial.h"
#include "serialnumber.h"
#include "stopsignals.h"
#include "texts.h"
#include "timeformat.h"
#include "workplace.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTime>

namespace {

QString hexSerialNumber(const QByteArray &serialNumber)
{
    return QString::fromLatin1(serialNumber.toHex().toUpper());
}

} // namespace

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
    const QString notice = luminaireRegister.takeNotice();
    if (!notice.isEmpty())
        CliOutput::printError("talvera-cli: " + notice.toUtf8());
    m_registerProblem = luminaireRegister.problem();
    if (!m_registerProblem.isEmpty())
        CliOutput::printError("talvera-cli: " + notRecordingText(m_registerProblem).toUtf8());
}

// The place and note the technician gave belong to the luminaire of the run, known by now.
void CliSession::saveTypedFields(LuminaireRegister &luminaireRegister)
{
    if ((!place && !note) || !luminaireRegister.isOpen())
        return;
    if (!serialNumber) {
        CliOutput::printError("talvera-cli: --place and --note not recorded: the serial number is "
                              "unknown");
        return;
    }
    const auto save = [&](LuminaireRegister::Field field, const std::optional<QString> &value) {
        if (value && !luminaireRegister.setField(*serialNumber, field, *value, Workplace::host(),
                                                 Workplace::user()))
            CliOutput::printError("talvera-cli: " +
                                  notRecordingText(luminaireRegister.problem()).toUtf8());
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
    m_stop = &stop;
    if (stop || !CliOutput::usable())
        return ended(false);
    Serial serial;
    Operations operations(&serial);
    operations.setStopFlag(&stop);
    LuminaireRegister luminaireRegister;
    openRegister(luminaireRegister);
    OperationRecorder recorder(&operations);
    if (luminaireRegister.isOpen())
        recorder.setRegister(&luminaireRegister);
    RegisterSender sender;
    startSending(sender, luminaireRegister);

    QStringList openingErrors;
    const QMetaObject::Connection opening = QObject::connect(
        &operations, &Operations::logged,
        [&openingErrors](LogKind, const QString &text) { openingErrors.append(text); });
    const bool opened = operations.openPort(port, Operations::BaudRate);
    QObject::disconnect(opening);
    if (!opened) {
        for (const QString &text : std::as_const(openingErrors))
            CliOutput::printError("talvera-cli: " + text.toUtf8());
        finishSending(sender, ExitSendMs);
        return PortUnavailable;
    }

    QObject::connect(&operations, &Operations::logged,
                     [this](LogKind kind, const QString &text) { show(kind, text); });
    QObject::connect(&operations, &Operations::serialNumberRead, [this](const QByteArray &read) {
        if (!read.isEmpty())
            serialNumber = read;
    });
    QObject::connect(&operations, &Operations::lightStateSet, [this](int previous, uchar mode) {
        m_values.insert(QStringLiteral("previousMode"),
                        previous == Operations::UnknownMode ? QJsonValue() : QJsonValue(previous));
        m_values.insert(QStringLiteral("mode"), mode);
    });
    QObject::connect(&operations, &Operations::temperatureMeasured, [this](double celsius) {
        m_values.insert(QStringLiteral("temperatureCelsius"), celsius);
    });
    QObject::connect(&operations, &Operations::firmwareVersionRead, [this](const QString &version) {
        m_values.insert(QStringLiteral("firmwareVersion"), version);
    });

    bool failed = false;
    for (Command command : std::as_const(commands)) {
        if (stop)
            break;
        const bool ok = runCommand(command, operations, recorder);
        sender.recorded();
        if (!ok) {
            failed = true;
            if (!keepGoing)
                break;
        }
    }
    serial.closePort();
    saveTypedFields(luminaireRegister);
    sender.recorded();
    finishSending(sender, stop ? 0 : ExitSendMs);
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

bool CliSession::runCommand(Command command, Operations &operations, OperationRecorder &recorder)
{
    m_entries.clear();
    m_values = QJsonObject();
    // With its offset from UTC, so that logs from machines in other time zones line up.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = now.toOffsetFromUtc(now.offsetFromUtc());
    QElapsedTimer timer;
    timer.start();

    recorder.begin(command, port);
    operations.log(LogKind::Title, Texts::Operation::title(command));
    if (!isAddressed(command)) {
        operations.readSerialNumber();
    } else if (!serialNumber) {
        // Only after a failed serial command, when told to keep going.
        operations.log(LogKind::Error,
                       QStringLiteral("Серийный номер неизвестен: его не удалось прочитать"));
    } else {
        recorder.setSerialNumber(*serialNumber);
        operations.runAtWorkAddress(*serialNumber,
                                    [&](uchar address) { operations.runStep(command, address); });
    }
    // On disk before the next command can start.
    if (recorder.luminaireRegister()) {
        recorder.finish();
        const QString problem = recorder.luminaireRegister()->problem();
        if (!problem.isEmpty() && problem != m_registerProblem)
            CliOutput::printError("talvera-cli: " + notRecordingText(problem).toUtf8());
        m_registerProblem = problem;
        const QString notice = recorder.luminaireRegister()->takeNotice();
        if (!notice.isEmpty())
            CliOutput::printError("talvera-cli: " + notice.toUtf8());
    }

    const bool ok = std::none_of(m_entries.cbegin(), m_entries.cend(),
                                 [](const Entry &e) { return e.kind == LogKind::Error; });
    if (json) {
        QJsonObject object{
            {QStringLiteral("command"), commandName(command)},
            {QStringLiteral("ok"), ok},
            {QStringLiteral("start"), start.toString(Qt::ISODateWithMs)},
            {QStringLiteral("durationMs"), timer.elapsed()},
            {QStringLiteral("serialNumber"),
             serialNumber ? QJsonValue(hexSerialNumber(*serialNumber)) : QJsonValue()},
        };
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            object.insert(it.key(), it.value());
        QJsonArray entries;
        for (const Entry &entry : std::as_const(m_entries))
            entries.append(QJsonObject{{QStringLiteral("kind"), logKindName(entry.kind)},
                                       {QStringLiteral("text"), entry.text}});
        object.insert(QStringLiteral("entries"), entries);
        print(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    return ok;
}

void CliSession::show(LogKind kind, const QString &text)
{
    m_entries.append({kind, text});
    if (!json)
        print(plainLogLine(kind, text, QTime::currentTime()).toUtf8());
}

// A run whose record cannot be kept stops as it would on a signal, the luminaire put back first.
void CliSession::print(const QByteArray &line)
{
    if (!CliOutput::printLine(line) && m_stop)
        *m_stop = true;
}
