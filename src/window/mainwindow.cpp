#include "mainwindow.h"
#include "checkactions.h"
#include "elidedlabel.h"
#include "filefolders.h"
#include "logfile.h"
#include "loghtml.h"
#include "luminaireregister.h"
#include "noticeboard.h"
#include "operationkeys.h"
#include "operations.h"
#include "portchoice.h"
#include "registercopyactions.h"
#include "registersender.h"
#include "registerwindow.h"
#include "serial.h"
#include "serialnumber.h"
#include "serversending.h"
#include "teamregisterview.h"
#include "texts.h"
#include "timeformat.h"
#include "typedfields.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QShortcut>
#include <QTime>
#include <QTimer>

#include <memory>

MainWindow::MainWindow(QWidget *parent, RegisterOpening opening)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , serial(new Serial(this))
    , runner(new OperationRunner(serial, this))
{
    connect(runner, &OperationRunner::logged, this, [this](::LogKind kind, const QString &text) {
        addToLog(text, MainWindow::LogKind(kind));
    });
    // Serial I/O blocks this thread: the window is repainted, and the Stop key heard, while a
    // request crosses the line or a pause runs. The port's own notifiers wait, so that every
    // byte of an answer is taken by the exchange that awaits it.
    connect(serial, &Serial::waiting, this, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::ExcludeSocketNotifiers);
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
        // Editable before the number goes in, so that its place and note can be typed at once.
        ui->lineEdit_response->setReadOnly(false);
        ui->lineEdit_response->setText(SerialNumber::shown(read));
        // The round goes on at the keyboard: the place of the luminaire just read is typed next.
        if (ui->lineEdit_place->isEnabled() && isActiveWindow()) {
            ui->lineEdit_place->setFocus(Qt::OtherFocusReason);
            ui->lineEdit_place->selectAll();
        }
    });
    ui->setupUi(this);
    notices = new NoticeBoard(this, runner);
    connect(notices, &NoticeBoard::logged, this,
            [this](const QString &notice) { addToLog(notice, Warning); });
    applyLogColours();
    ui->label_typedProblem->hide();
    registerState = new ElidedLabel(this);
    statusBar()->addPermanentWidget(registerState);
    sending = new ServerSending(this, runner, notices);
    auto *copies = new RegisterCopyActions(this, runner, notices, ui->action_backupRegister,
                                           ui->action_restoreRegister);
    // The register is let go of while a backup takes its place, and its controls with it.
    connect(copies, &RegisterCopyActions::restoreStarting, this, [this] {
        closeRegisterWindow();
        setControlsEnabled(false);
    });
    connect(copies, &RegisterCopyActions::restoreFinished, this, [this] {
        useRegister(runner->registerPath());
        setControlsEnabled(true);
    });
    connect(runner->sender(), &RegisterSender::stateChanged, this, &MainWindow::followSending);
    teamView = new TeamRegisterView(runner, this);
    connect(ui->lineEdit_response, &QLineEdit::textChanged, this, &MainWindow::followField);
    typedFields = new TypedFields(ui->lineEdit_place, ui->lineEdit_note, runner, this);
    connect(typedFields, &TypedFields::written, this, [this] {
        showRegisterState();
        refreshRegisterWindow();
    });
    connect(typedFields, &TypedFields::told, this,
            [this](const QString &message) { statusBar()->showMessage(message); });
    connect(typedFields, &TypedFields::refused, this, &MainWindow::showTypedProblem);
    // Typed without the mouse, right after reading the luminaire.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this), &QShortcut::activated,
            ui->lineEdit_place, [this] {
                ui->lineEdit_place->setFocus(Qt::ShortcutFocusReason);
                ui->lineEdit_place->selectAll();
            });
    setWindowTitle(
        QCoreApplication::translate("MainWindow", "ТАЛВЕРА Считыватель серийных номеров v. %1")
            .arg(QStringLiteral(TALVERA_VERSION)));
    setUpKeys();
    ui->comboBox_baudrates->addItem(QString::number(Operations::BaudRate));
    ui->comboBox_com_ports->refill();
    // The log's first line, before anything the plan or the register has to say.
    addToLog(Texts::Operation::startHint(), Info);
    m_checkActions = new CheckActions(this, runner);
    registerPending = true;
    registerOpener = new QTimer(this);
    registerOpener->setSingleShot(true);
    registerOpener->setInterval(0);
    connect(registerOpener, &QTimer::timeout, this, &MainWindow::openPendingRegister);
    if (opening == RegisterOpening::WithWindow)
        openPendingRegister();
}

bool MainWindow::event(QEvent *event)
{
    // Once the first paint has reached the screen.
    if (event->type() == QEvent::Paint && registerPending)
        registerOpener->start();
    return QMainWindow::event(event);
}

void MainWindow::openPendingRegister()
{
    if (registerPending)
        useRegister(LuminaireRegister::defaultPath());
}

MainWindow::~MainWindow()
{
    closeRegisterWindow();
    delete ui;
}

// Its models read the register until they go.
void MainWindow::closeRegisterWindow()
{
    RegisterWindow *window = registerWindow.data();
    registerWindow = nullptr;
    delete window;
}

void MainWindow::useRegister(const QString &path)
{
    registerPending = false;
    closeRegisterWindow();
    runner->useRegister(path);
    if (path.isEmpty()) {
        registerState->clear();
        loadTypedFields();
        return;
    }
    sending->start();
    notices->tell(runner->takeRegisterNotice());
    showRegisterState();
    loadTypedFields();
}

void MainWindow::useServer(const QString &setting)
{
    sending->use(setting);
}

std::unique_ptr<LuminaireRegister> MainWindow::openReadingRegister()
{
    openPendingRegister();
    return teamView->openReadingRegister();
}

void MainWindow::refreshRegisterWindow()
{
    teamView->refresh();
}

void MainWindow::followSending()
{
    teamView->senderChanged();
}

// Beside the log while it lasts; said as a notice once for each new reason, not at every click.
void MainWindow::showRegisterState()
{
    const QString problem = runner->registerProblem();
    if (problem.isEmpty()) {
        registerState->clear();
        registerState->setToolTip({});
        toldRegisterProblem.clear();
        return;
    }
    registerState->setText(Texts::Window::notRecording());
    registerState->setToolTip(problem);
    if (problem == toldRegisterProblem) {
        statusBar()->showMessage(Texts::Window::notRecordingBecause(problem));
        return;
    }
    toldRegisterProblem = problem;
    notices->tell(Texts::Window::notRecordingBecause(problem));
}

// Read before this operation is recorded: what the register knew until now.
void MainWindow::showLuminaireStatus(const QByteArray &serialNumber)
{
    // Without a register nothing is known of any luminaire: why nothing is kept stays said.
    if (!runner->isRecording()) {
        const QString problem = runner->registerProblem();
        if (problem.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(Texts::Window::notRecordingBecause(problem));
        return;
    }
    const auto known = runner->knownLuminaire(serialNumber);
    if (!known || !known->lastSeen.isValid()) {
        statusBar()->showMessage(Texts::Window::newLuminaire());
        return;
    }
    statusBar()->showMessage(
        Texts::Window::knownLuminaire(known->place, known->note, known->lastSeen));
}

// The status bar describes the luminaire whose serial number stands in the field, or nothing:
// never the one before.
void MainWindow::followField()
{
    loadTypedFields();
    QByteArray serialNumber;
    const bool named = SerialNumber::fromText(ui->lineEdit_response->text(), serialNumber);
    // What was typed for another luminaire and not saved is what the status bar says instead.
    if (!typedFields->owner().isEmpty() && typedFields->owner() != serialNumber)
        return;
    if (named)
        showLuminaireStatus(serialNumber);
    else
        statusBar()->clearMessage();
}

// The place and note fields belong to the luminaire whose serial number stands in the field.
void MainWindow::loadTypedFields()
{
    typedFields->follow(ui->lineEdit_response->text());
}

bool MainWindow::saveTypedFields()
{
    openPendingRegister();
    return typedFields->saveAll();
}

void MainWindow::endCheck(CheckEnding why)
{
    if (runner->isChecking())
        runner->requestStop(why);
}

// Nobody is left to answer a check's questions once the window closes.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (saveTypedFields()) {
        endCheck(CheckEnding::WindowClosed);
        QMainWindow::closeEvent(event);
        return;
    }
    const auto answer = QMessageBox::question(
        this, Texts::Window::unsavedTitle(),
        Texts::Window::closeWithoutSaving(SerialNumber::shown(typedFields->owner()),
                                          typedFields->problem()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        endCheck(CheckEnding::WindowClosed);
        QMainWindow::closeEvent(event);
    } else
        event->ignore();
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyLogColours();
    QMainWindow::changeEvent(event);
}

// The log follows the desktop: its own colours on white under a light palette, the palette's
// page with readable shades of the same colours under a dark one. Lines already written change
// with it.
void MainWindow::applyLogColours()
{
    LogColours::apply(ui->textBrowser, palette(), logColours);
}

// Every button is pressed from the keyboard too, while the hands are on it for the place and the
// note.
void MainWindow::setUpKeys()
{
    OperationKeys::bind(this, ui->pushButton_request, OperationKind::SerialNumber, Qt::Key_F5);
    OperationKeys::bind(this, ui->pushButton, OperationKind::Off, Qt::CTRL | Qt::Key_1);
    OperationKeys::bind(this, ui->pushButton_2, OperationKind::Standby, Qt::CTRL | Qt::Key_2);
    OperationKeys::bind(this, ui->pushButton_3, OperationKind::Alarm, Qt::CTRL | Qt::Key_3);
    OperationKeys::bind(this, ui->pushButton_4, OperationKind::Temperature, Qt::CTRL | Qt::Key_4);
    OperationKeys::bind(this, ui->pushButton_version, OperationKind::Version, Qt::CTRL | Qt::Key_5);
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
    // Painted when the event loop runs, or during an operation while the line is busy anyway.
    ui->textBrowser->append(LogHtml::line(::LogKind(kind), text,
                                          TimeFormat::logTime(QTime::currentTime()), logColours));
}

OperationRunner::Outcome
MainWindow::runOperation(OperationKind kind,
                         const std::function<void(OperationRunner::Request &)> &prepare)
{
    // Logging lets clicks through before the controls are locked; one that arrives while an
    // operation runs must not start another inside it.
    if (runner->isRunning())
        return {};
    openPendingRegister();
    // What was typed belongs to the luminaire in the field, which the read may replace.
    saveTypedFields();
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
    notices->operationEnded();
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
    notices->tell(outcome.registerNotice);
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
    return LogFile::plainText(ui->textBrowser->document());
}

bool MainWindow::saveLog(const QString &path)
{
    const QString error = LogFile::save(path, ui->textBrowser->document(), logColours);
    if (error.isEmpty())
        statusBar()->showMessage(Texts::Window::logSaved(path));
    else
        notices->tell(Texts::Window::logNotSaved(path, error));
    return error.isEmpty();
}

void MainWindow::on_action_saveLog_triggered()
{
    const QString html = Texts::Window::htmlLogFilter();
    const QString text = Texts::Window::textLogFilter();
    QString filter = html;
    const QString name = Texts::Window::logFileName(QDateTime::currentDateTime());
    QString path =
        QFileDialog::getSaveFileName(this, Texts::Window::saveLogTitle(), FileFolders::inLast(name),
                                     html + QStringLiteral(";;") + text, &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == text ? QStringLiteral(".txt") : QStringLiteral(".html");
    FileFolders::remember(path);
    saveLog(path);
}

RegisterWindow *MainWindow::showRegisterWindow()
{
    openPendingRegister();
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
        teamView->follow(registerWindow);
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

void MainWindow::showTypedProblem(const QString &problem)
{
    ui->label_typedProblem->setText(problem);
    ui->label_typedProblem->setVisible(!problem.isEmpty());
}
