#include "operationrunner.h"
#include "operationrecorder.h"
#include "operations.h"
#include "registersender.h"
#include "serial.h"
#include "serialnumber.h"
#include "stopsignals.h"
#include "teamreader.h"
#include "texts.h"
#include "workplace.h"

#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <memory>

OperationRunner::OperationRunner(Serial *serial, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
    , m_operations(new Operations(serial, this))
    , m_recorder(new OperationRecorder(m_operations, this))
    , m_register(std::make_unique<LuminaireRegister>())
    , m_sender(new RegisterSender(this))
    , m_teamReader(new TeamReader(this))
{
    m_operations->setStopFlag(m_stop);
    connect(m_operations, &Operations::logged, this, &OperationRunner::logged);
    connect(m_operations, &Operations::serialNumberRead, this, &OperationRunner::serialNumberRead);
    connect(m_operations, &Operations::stepJudged, this,
            [this](int, const CheckStep &step) { emit stepJudged(step); });
}

void OperationRunner::setAsker(const Operations::Asker &asker)
{
    m_operations->setAsker(asker);
}

OperationRunner::~OperationRunner()
{
    // A copy under way is finished, never cut: a backup half written is no backup, and a restore
    // half done leaves the register set aside.
    if (m_copying)
        m_copying->wait();
    // The sender reads the register file on its own connection; it stops before the file closes.
    delete m_sender;
    m_sender = nullptr;
}

void OperationRunner::setStopFlag(std::atomic<bool> *flag)
{
    m_stop = flag ? flag : &m_ownStop;
    m_operations->setStopFlag(m_stop);
}

void OperationRunner::requestStop(std::optional<CheckEnding> why)
{
    if (why) {
        int none = -1;
        m_ending.compare_exchange_strong(none, int(*why));
    }
    m_stop->store(true);
}

bool OperationRunner::isChecking() const
{
    return m_running && m_recorder->check();
}

void OperationRunner::setModeAsker(const Operations::ModeAsker &asker)
{
    m_operations->setModeAsker(asker);
}

bool OperationRunner::stopRequested() const
{
    return m_stop->load();
}

bool OperationRunner::holdPort(const QString &name, int baudRate, QString &problem)
{
    QStringList said;
    const QMetaObject::Connection telling =
        connect(m_operations, &Operations::logged,
                [&said](LogKind, const QString &text) { said.append(text); });
    // Said to the caller alone: no run is under way, so there is no log to write it to.
    const QSignalBlocker quiet(this);
    const bool opened = m_operations->openPort(name, baudRate);
    disconnect(telling);
    problem = said.join(QLatin1Char('\n'));
    return opened;
}

void OperationRunner::releasePort()
{
    m_serial->closePort();
}

OperationRunner::Outcome OperationRunner::run(const Request &request)
{
    Outcome outcome;
    if (m_running || m_restoring)
        return outcome;
    const QScopedValueRollback<bool> running(m_running, true);
    outcome.ran = true;
    // A stop asked of the runner's own ends the run under way, not the next one; a caller's flag
    // (talvera-cli's signals) stays set and ends every run after it too.
    m_ownStop = false;
    m_ending = -1;

    m_recorder->begin(request.kind, request.port, request.check);
    const bool addressed = isAddressed(request.kind);
    // Reading the serial number replaces the one shown, so the line is taken before anything is
    // said; an addressed operation first makes sure it knows its luminaire.
    if (!addressed)
        emit started(request.kind);
    m_operations->log(LogKind::Title, Texts::Operation::title(request.kind));
    QByteArray serialNumber;
    if (addressed) {
        if (request.typedSerialNumber) {
            if (!SerialNumber::fromText(*request.typedSerialNumber, serialNumber))
                m_operations->log(LogKind::Error, Texts::Operation::serialNumberUnrecognised());
        } else if (request.serialNumber) {
            serialNumber = *request.serialNumber;
        } else if (!request.readSerialNumberFirst) {
            m_operations->log(LogKind::Error, Texts::Operation::serialNumberUnknown());
        }
        // A number typed wrong is refused, never replaced by the one read.
        if (serialNumber.isEmpty() &&
            (request.typedSerialNumber || request.serialNumber || !request.readSerialNumberFirst)) {
            finish(outcome);
            return outcome;
        }
        if (!serialNumber.isEmpty())
            m_recorder->setSerialNumber(serialNumber);
        emit started(request.kind);
    }

    const bool held = m_serial->isOpen();
    if (held || m_operations->openPort(request.port, request.baudRate)) {
        runOnLine(request, serialNumber);
        if (m_serial->answeredSinceOpen())
            outcome.answeringPort = m_serial->portName();
        if (!held)
            m_serial->closePort();
    }
    // On disk before the caller can start the next one.
    finish(outcome);
    return outcome;
}

void OperationRunner::runOnLine(const Request &request, const QByteArray &given)
{
    if (!isAddressed(request.kind)) {
        m_operations->readSerialNumber();
        return;
    }
    const QByteArray serialNumber = given.isEmpty() ? m_operations->readSerialNumber() : given;
    if (serialNumber.isEmpty() || stopRequested())
        return;
    // The luminaire on the line is the one checked, whatever number the caller still showed.
    QByteArray shown;
    if (given.isEmpty() && request.shownSerialNumber &&
        SerialNumber::fromText(*request.shownSerialNumber, shown) && shown != serialNumber)
        m_operations->log(LogKind::Warning,
                          Texts::Check::serialNumberChanged(SerialNumber::shown(shown),
                                                            SerialNumber::shown(serialNumber)));
    const QList<Step> steps =
        request.steps.isEmpty()
            ? QList<Step>{[kind = request.kind](Operations &operations, uchar address) {
                  operations.runStep(kind, address);
              }}
            : request.steps;
    std::function<void(uchar)> closing;
    if (request.closing)
        closing = [this, &request](uchar address) { request.closing(*m_operations, address); };
    m_operations->runAtWorkAddress(
        serialNumber,
        [this, &steps](uchar address) {
            for (const Step &step : steps) {
                if (stopRequested())
                    break;
                step(*m_operations, address);
            }
        },
        closing);
}

void OperationRunner::finish(Outcome &outcome)
{
    if (CheckRecord *check = m_recorder->check()) {
        endCheck(*check);
        completeCheck(*check);
        m_operations->log(check->verdictLogKind(), check->verdictLine());
    }
    outcome.record = m_recorder->finish();
    // A check's record takes the luminaire's place and note as it is written; one that could not
    // be written reads them here, and without a register nothing is known of where it hangs.
    const auto placed = qScopeGuard([this, &outcome] {
        if (!outcome.record.check)
            return;
        CheckRecord &check = *outcome.record.check;
        if (!check.place.isNull() && !check.note.isNull())
            return;
        const QByteArray &serialNumber = outcome.record.serialNumber;
        const auto known = m_register->isOpen() && !serialNumber.isEmpty()
                               ? m_register->luminaire(serialNumber)
                               : std::nullopt;
        if (check.place.isNull())
            check.place = known ? known->place : QStringLiteral("");
        if (check.note.isNull())
            check.note = known ? known->note : QStringLiteral("");
    });
    if (!m_register->isOpen())
        return;
    const QString before = m_register->problem();
    outcome.recorded = m_register->record(outcome.record);
    m_sender->recorded();
    if (m_register->problem() != before)
        outcome.registerProblem = m_register->problem();
    outcome.registerNotice = m_register->takeNotice();
}

// Questions never put are not asked, never skipped; a check a stop cut short says why at the
// first step it did not complete, and is judged no further.
void OperationRunner::endCheck(CheckRecord &check)
{
    for (CheckStep &step : check.steps) {
        if (step.kind == CheckStep::Kind::Mode && !step.question.isEmpty() && !step.answer)
            step.answer = Answer::NotAsked;
    }
    if (!stopRequested())
        return;
    const auto cut = std::find_if(check.steps.begin(), check.steps.end(), [](const CheckStep &s) {
        return s.kind != CheckStep::Kind::FinalMode && s.result == CheckResult::NotRun;
    });
    if (cut == check.steps.end())
        return;
    const int known = m_ending.load();
    const int signal = StopSignals::caught();
    const CheckEnding ending = known >= 0 ? CheckEnding(known)
                               : signal   ? CheckEnding::Signal
                                          : CheckEnding::Stopped;
    cut->ended = ending;
    m_operations->log(
        LogKind::Error,
        Texts::Check::ended(ending, signal ? StopSignals::signalName(signal) : QString()));
}

// Who checked it: what its certificate will say, however the register changes later. Where the
// luminaire hung is taken from the register as the check is written.
void OperationRunner::completeCheck(CheckRecord &check)
{
    if (check.technician.isEmpty())
        check.technician = Workplace::user();
}

void OperationRunner::useRegister(const QString &path)
{
    m_sender->stop(0);
    if (path.isEmpty())
        m_register->close();
    else
        m_register->open(path);
}

bool OperationRunner::isRecording() const
{
    return m_register->isOpen();
}

QString OperationRunner::registerPath() const
{
    return m_register->path();
}

QString OperationRunner::registerProblem() const
{
    return m_register->problem();
}

QString OperationRunner::takeRegisterNotice()
{
    return m_register->takeNotice();
}

std::optional<LuminaireRegister::Luminaire>
OperationRunner::knownLuminaire(const QByteArray &serialNumber)
{
    return m_register->luminaire(serialNumber);
}

bool OperationRunner::saveField(const QByteArray &serialNumber, LuminaireRegister::Field field,
                                const QString &value)
{
    const bool saved =
        m_register->setField(serialNumber, field, value, Workplace::host(), Workplace::user());
    m_sender->recorded();
    return saved;
}

void OperationRunner::sendTo(const ServerSetting &setting)
{
    if (setting.isValid() && m_register->isOpen())
        m_sender->start(m_register->path(), setting);
    else
        m_sender->stop(0);
}

bool OperationRunner::backupRegister(const QString &target)
{
    const QString path = m_register->path();
    return copyRegister([path, target] { return RegisterCopy::backup(path, target); }, false);
}

bool OperationRunner::restoreRegister(const QString &copy)
{
    const QString path = m_register->path();
    return copyRegister([path, copy] { return RegisterCopy::restore(copy, path); }, true);
}

bool OperationRunner::copyRegister(const std::function<RegisterCopy::Result()> &work,
                                   bool restoring)
{
    if (m_copying || m_running || m_register->path().isEmpty())
        return false;
    if (restoring) {
        // The register is let go of here, as by every other program, before its file moves.
        m_sender->stop(0);
        m_register->close();
        m_restoring = true;
    }
    auto result = std::make_shared<RegisterCopy::Result>();
    m_copying = QThread::create([work, result] { *result = work(); });
    connect(m_copying, &QThread::finished, this, [this, result] {
        m_copying->deleteLater();
        m_copying = nullptr;
        if (m_restoring) {
            m_restoring = false;
            m_register->open(m_register->path());
        }
        emit registerCopied(*result);
    });
    m_copying->start();
    return true;
}
