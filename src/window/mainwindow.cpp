#include "mainwindow.h"
#include "checkactions.h"
#include "loghtml.h"
#include "luminaireregister.h"
#include "operations.h"
#include "portchoice.h"
#include "registersender.h"
#include "registerwindow.h"
#include "serial.h"
#include "serialnumber.h"
#include "serverdialog.h"
#include "texts.h"
#include "timeformat.h"
#include "ui_mainwindow.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTime>
#include <QToolButton>

#include <memory>

namespace {

const QString serverKey = QStringLiteral("register/server");

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , serial(new Serial(this))
    , runner(new OperationRunner(serial, this))
    , logFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    connect(runner, &OperationRunner::logged, this, [this](::LogKind kind, const QString &text) {
        addToLog(text, MainWindow::LogKind(kind));
    });
    connect(runner, &OperationRunner::started, this, [this](OperationKind kind) {
        setControlsEnabled(false);
        if (!isAddressed(kind))
            ui->lineEdit_response->clear();
    });
    connect(runner, &OperationRunner::serialNumberRead, this, [this](const QByteArray &read) {
        if (read.isEmpty()) {
            ui->lineEdit_response->setText(Texts::Window::noAnswer());
            return;
        }
        showLuminaireStatus(read);
        // Editable before the number goes in, so that its place and note can be typed at once.
        ui->lineEdit_response->setReadOnly(false);
        ui->lineEdit_response->setText(SerialNumber::shown(read));
    });
    ui->setupUi(this);
    registerState = new QLabel(this);
    statusBar()->addPermanentWidget(registerState);
    sendingState = new QLabel(this);
    sendingState->setObjectName(QStringLiteral("label_sending"));
    statusBar()->addPermanentWidget(sendingState);
    serverButton = new QToolButton(this);
    serverButton->setObjectName(QStringLiteral("toolButton_server"));
    serverButton->setText(Texts::Window::serverButton());
    serverButton->setAutoRaise(true);
    statusBar()->addPermanentWidget(serverButton);
    connect(serverButton, &QToolButton::clicked, this, &MainWindow::chooseServer);
    connect(runner->sender(), &RegisterSender::stateChanged, this, &MainWindow::showSendingState);
    connect(runner->sender(), &RegisterSender::stateChanged, this, &MainWindow::followSending);
    connect(ui->lineEdit_response, &QLineEdit::textChanged, this, &MainWindow::loadTypedFields);
    connect(ui->lineEdit_place, &QLineEdit::returnPressed, this,
            [this] { saveTypedField(int(LuminaireRegister::Field::Place)); });
    connect(ui->lineEdit_note, &QLineEdit::returnPressed, this,
            [this] { saveTypedField(int(LuminaireRegister::Field::Note)); });
    // Typed without the mouse, right after reading the luminaire.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this), &QShortcut::activated,
            ui->lineEdit_place, [this] {
                ui->lineEdit_place->setFocus(Qt::ShortcutFocusReason);
                ui->lineEdit_place->selectAll();
            });
    setWindowTitle(
        QCoreApplication::translate("MainWindow", "ТАЛВЕРА Считыватель серийных номеров v. %1")
            .arg(QStringLiteral(TALVERA_VERSION)));
    ui->comboBox_baudrates->addItem(QString::number(Operations::BaudRate));
    ui->comboBox_com_ports->refill();
    m_checkActions = new CheckActions(this, runner);
    addToLog(Texts::Operation::startHint(), Info);
    useRegister(LuminaireRegister::defaultPath());
}

MainWindow::~MainWindow()
{
    // Its models read the register until they go.
    delete registerWindow;
    delete ui;
}

void MainWindow::useRegister(const QString &path)
{
    delete registerWindow;
    runner->useRegister(path);
    if (path.isEmpty()) {
        registerState->clear();
        loadTypedFields();
        return;
    }
    startSending();
    const QString notice = runner->takeRegisterNotice();
    if (!notice.isEmpty())
        statusBar()->showMessage(notice);
    showRegisterState();
    loadTypedFields();
}

void MainWindow::useServer(const QString &setting)
{
    QSettings().setValue(serverKey, setting);
    startSending();
}

void MainWindow::startSending()
{
    sendingProblem.clear();
    runner->sendTo(ServerSetting(QSettings().value(serverKey).toString()));
    showSendingState();
}

void MainWindow::chooseServer()
{
    ServerDialog dialog(QSettings().value(serverKey).toString(), this);
    if (dialog.exec() == QDialog::Accepted)
        useServer(dialog.setting());
}

// How many records wait for the server, beside the log; a new reason it cannot be reached is said
// once in the status bar.
void MainWindow::showSendingState()
{
    const RegisterSender *sender = runner->sender();
    if (!sender->isRunning()) {
        sendingState->clear();
        sendingState->setToolTip({});
        return;
    }
    const RegisterSender::State state = sender->state();
    const QString waiting =
        state.waiting < 0 ? QStringLiteral("…") : QString::number(state.waiting);
    if (state.reached)
        sendingState->setText(state.waiting == 0 ? Texts::Window::allSent()
                                                 : Texts::Window::sending(waiting));
    else
        sendingState->setText(Texts::Window::waitingToSend(waiting));
    sendingState->setToolTip(state.problem.isEmpty() ? sender->setting().shown() : state.problem);
    if (state.problem != sendingProblem) {
        sendingProblem = state.problem;
        if (!sendingProblem.isEmpty())
            statusBar()->showMessage(sendingProblem);
    }
}

bool MainWindow::teamRegisterReached() const
{
    const RegisterSender *sender = runner->sender();
    return sender->isRunning() && sender->state().reached;
}

std::unique_ptr<LuminaireRegister> MainWindow::openReadingRegister()
{
    auto reading = std::make_unique<LuminaireRegister>();
    if (teamRegisterReached() && reading->openServer(runner->sender()->setting()))
        return reading;
    // Where nothing is recorded there is nothing of this computer's to show.
    if (runner->isRecording())
        reading->open(runner->registerPath());
    return reading;
}

// The register window reads the team's register while its server answers, and this computer's
// as soon as it does not: each refresh checks which one it should read.
void MainWindow::refreshRegisterWindow()
{
    if (!registerWindow)
        return;
    const LuminaireRegister *shown = registerWindow->readingRegister();
    const bool team = teamRegisterReached();
    if (shown->isServer() != team || (team && shown->path() != runner->sender()->setting().shown()))
        registerWindow->read(openReadingRegister());
    else
        registerWindow->refresh();
}

void MainWindow::followSending()
{
    const RegisterSender::State state = runner->sender()->state();
    // What this computer recorded is now on the server too: the team's register shows it.
    const bool delivered = state.reached && state.waiting == 0 && sentWaiting != 0;
    sentWaiting = state.waiting;
    if (!registerWindow)
        return;
    if (registerWindow->readingRegister()->isServer() != teamRegisterReached() ||
        (delivered && registerWindow->readingRegister()->isServer()))
        refreshRegisterWindow();
}

// Said once, beside the log: the operations' own lines stay exactly what they are.
void MainWindow::showRegisterState()
{
    const QString problem = runner->registerProblem();
    if (problem.isEmpty()) {
        registerState->clear();
        registerState->setToolTip({});
        return;
    }
    registerState->setText(Texts::Window::notRecording());
    registerState->setToolTip(problem);
    statusBar()->showMessage(Texts::Window::notRecordingBecause(problem));
}

// Read before this operation is recorded: what the register knew until now.
void MainWindow::showLuminaireStatus(const QByteArray &serialNumber)
{
    if (!runner->isRecording())
        return;
    const auto known = runner->knownLuminaire(serialNumber);
    if (!known || !known->lastSeen.isValid()) {
        statusBar()->showMessage(Texts::Window::newLuminaire());
        return;
    }
    statusBar()->showMessage(
        Texts::Window::knownLuminaire(known->place, known->note, known->lastSeen));
}

// The place and note fields belong to the luminaire whose serial number stands in the field.
void MainWindow::loadTypedFields()
{
    QByteArray serialNumber;
    const bool named = runner->isRecording() &&
                       SerialNumber::fromText(ui->lineEdit_response->text(), serialNumber);
    const auto known = named ? runner->knownLuminaire(serialNumber) : std::nullopt;
    ui->lineEdit_place->setText(known ? known->place : QString());
    ui->lineEdit_note->setText(known ? known->note : QString());
    ui->lineEdit_place->setEnabled(named);
    ui->lineEdit_note->setEnabled(named);
}

void MainWindow::saveTypedField(int field)
{
    QByteArray serialNumber;
    if (!SerialNumber::fromText(ui->lineEdit_response->text(), serialNumber))
        return;
    const auto which = LuminaireRegister::Field(field);
    const QLineEdit *edit =
        which == LuminaireRegister::Field::Place ? ui->lineEdit_place : ui->lineEdit_note;
    if (runner->saveField(serialNumber, which, edit->text())) {
        const QString shown = SerialNumber::shown(serialNumber);
        statusBar()->showMessage(which == LuminaireRegister::Field::Place
                                     ? Texts::Window::placeSaved(shown)
                                     : Texts::Window::noteSaved(shown));
    }
    showRegisterState();
    refreshRegisterWindow();
}

void MainWindow::setControlsEnabled(bool enabled)
{
    ui->pushButton_request->setEnabled(enabled);
    ui->pushButton->setEnabled(enabled);
    ui->pushButton_2->setEnabled(enabled);
    ui->pushButton_3->setEnabled(enabled);
    ui->pushButton_4->setEnabled(enabled);
    ui->pushButton_version->setEnabled(enabled);
    ui->comboBox_com_ports->setEnabled(enabled);
    ui->comboBox_baudrates->setEnabled(enabled);
}

void MainWindow::addToLog(const QString &text, MainWindow::LogKind kind)
{
    ui->textBrowser->append(
        LogHtml::line(::LogKind(kind), text, TimeFormat::logTime(QTime::currentTime())));
    // Serial I/O blocks this thread; letting events through here keeps the window painted.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

OperationRunner::Outcome
MainWindow::runOperation(OperationKind kind,
                         const std::function<void(OperationRunner::Request &)> &prepare)
{
    // Logging lets clicks through before the controls are locked; one that arrives while an
    // operation runs must not start another inside it.
    if (runner->isRunning())
        return {};
    OperationRunner::Request request;
    request.kind = kind;
    request.port = ui->comboBox_com_ports->currentText().trimmed();
    bool ok = false;
    request.baudRate = ui->comboBox_baudrates->currentText().toInt(&ok, 10);
    if (!ok)
        request.baudRate = 0;
    if (isAddressed(kind))
        request.typedSerialNumber = ui->lineEdit_response->text();
    if (prepare)
        prepare(request);
    bool locked = false;
    const QMetaObject::Connection locking =
        connect(runner, &OperationRunner::started, this, [&locked] { locked = true; });
    OperationRunner::Outcome outcome = runner->run(request);
    disconnect(locking);
    showOutcome(outcome);
    if (locked)
        setControlsEnabled(true);
    return outcome;
}

void MainWindow::showOutcome(const OperationRunner::Outcome &outcome)
{
    // Only a valid frame shows a luminaire on the line: noise and garbled answers prove nothing.
    if (!outcome.answeringPort.isEmpty())
        PortChoice::remember(outcome.answeringPort);
    if (outcome.registerProblem)
        showRegisterState();
    if (!outcome.registerNotice.isEmpty())
        statusBar()->showMessage(outcome.registerNotice);
    if (outcome.record.addressReset == false)
        statusBar()->showMessage(Texts::Window::mayBeAtWorkAddress());
    // Only this computer's register is read again here: an operation never waits on the server.
    // The team's shows the record once the sender has delivered it, and the sender's news also
    // switches the window between the two.
    if (registerWindow && !registerWindow->readingRegister()->isServer())
        registerWindow->refresh();
}

QString MainWindow::logText() const
{
    // Shown with no-break spaces so that the indents and the gap after the time stay; the
    // text carries plain ones, as talvera-cli prints it.
    QString text;
    for (QTextBlock block = ui->textBrowser->document()->begin(); block.isValid();
         block = block.next()) {
        if (!block.text().isEmpty())
            text += block.text().replace(QChar::Nbsp, QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return text;
}

bool MainWindow::saveLog(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
        const std::unique_ptr<QTextDocument> shown(ui->textBrowser->document()->clone());
        shown->setMetaInformation(QTextDocument::DocumentTitle,
                                  Texts::Window::logTitle(QDateTime::currentDateTime()));
        bytes = shown->toHtml().toUtf8();
    } else {
        bytes = logText().toUtf8();
    }
    QSaveFile file(path);
    const bool saved =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    statusBar()->showMessage(saved ? Texts::Window::logSaved(path)
                                   : Texts::Window::logNotSaved(path, file.errorString()));
    return saved;
}

void MainWindow::on_action_saveLog_triggered()
{
    const QString html = Texts::Window::htmlLogFilter();
    const QString text = Texts::Window::textLogFilter();
    QString filter = html;
    const QString name = Texts::Window::logFileName(QDateTime::currentDateTime());
    QString path = QFileDialog::getSaveFileName(this, Texts::Window::saveLogTitle(),
                                                logFolder + QLatin1Char('/') + name,
                                                html + QStringLiteral(";;") + text, &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == text ? QStringLiteral(".txt") : QStringLiteral(".html");
    logFolder = QFileInfo(path).absolutePath();
    saveLog(path);
}

RegisterWindow *MainWindow::showRegisterWindow()
{
    if (registerWindow) {
        refreshRegisterWindow();
    } else {
        registerWindow =
            new RegisterWindow(runner->luminaireRegister(), openReadingRegister(), this);
        // Closed, it lets go of what it read.
        registerWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(registerWindow, &RegisterWindow::fieldSaved, this, [this] {
            runner->sender()->recorded();
            loadTypedFields();
        });
    }
    registerWindow->show();
    registerWindow->raise();
    registerWindow->activateWindow();
    return registerWindow;
}

void MainWindow::on_action_register_triggered()
{
    showRegisterWindow();
}

void MainWindow::on_pushButton_request_clicked()
{
    runOperation(OperationKind::SerialNumber);
}

void MainWindow::on_pushButton_clicked()
{
    runOperation(OperationKind::Off);
}

void MainWindow::on_pushButton_2_clicked()
{
    runOperation(OperationKind::Standby);
}

void MainWindow::on_pushButton_3_clicked()
{
    runOperation(OperationKind::Alarm);
}

void MainWindow::on_pushButton_4_clicked()
{
    runOperation(OperationKind::Temperature);
}

void MainWindow::on_pushButton_version_clicked()
{
    runOperation(OperationKind::Version);
}
