#include "mainwindow.h"
#include "loghtml.h"
#include "luminaireregister.h"
#include "operationrecorder.h"
#include "portchoice.h"
#include "registersender.h"
#include "registerwindow.h"
#include "serial.h"
#include "serialnumber.h"
#include "serverdialog.h"
#include "texts.h"
#include "timeformat.h"
#include "ui_mainwindow.h"
#include "workplace.h"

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
    , operations(new Operations(serial, this))
    , luminaireRegister(new LuminaireRegister)
    , recorder(new OperationRecorder(operations, this))
    , sender(new RegisterSender(this))
    , logFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    connect(operations, &Operations::logged, this, [this](::LogKind kind, const QString &text) {
        addToLog(text, MainWindow::LogKind(kind));
    });
    connect(operations, &Operations::serialNumberRead, this, [this](const QByteArray &read) {
        if (read.isEmpty()) {
            ui->lineEdit_response->setText(QStringLiteral("нет ответа"));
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
    serverButton->setText(QStringLiteral("Сервер реестра…"));
    serverButton->setAutoRaise(true);
    statusBar()->addPermanentWidget(serverButton);
    connect(serverButton, &QToolButton::clicked, this, &MainWindow::chooseServer);
    connect(sender, &RegisterSender::stateChanged, this, &MainWindow::showSendingState);
    connect(sender, &RegisterSender::stateChanged, this, &MainWindow::followSending);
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
    addToLog(QStringLiteral("Выберите COM-порт и нажмите «Запрос», чтобы прочитать серийный номер "
                            "светильника."),
             Info);
    useRegister(LuminaireRegister::defaultPath());
}

MainWindow::~MainWindow()
{
    // Its models read the register until they go.
    delete registerWindow;
    delete ui;
    delete luminaireRegister;
}

void MainWindow::useRegister(const QString &path)
{
    delete registerWindow;
    if (path.isEmpty()) {
        luminaireRegister->close();
        recorder->setRegister(nullptr);
        registerState->clear();
        loadTypedFields();
        return;
    }
    luminaireRegister->open(path);
    startSending();
    recorder->setRegister(luminaireRegister->isOpen() ? luminaireRegister : nullptr);
    const QString notice = luminaireRegister->takeNotice();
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
    const ServerSetting setting(QSettings().value(serverKey).toString());
    sendingProblem.clear();
    if (setting.isValid() && luminaireRegister->isOpen())
        sender->start(luminaireRegister->path(), setting);
    else
        sender->stop(0);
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
    if (!sender->isRunning()) {
        sendingState->clear();
        sendingState->setToolTip({});
        return;
    }
    const RegisterSender::State state = sender->state();
    const QString waiting =
        state.waiting < 0 ? QStringLiteral("…") : QString::number(state.waiting);
    if (state.reached)
        sendingState->setText(state.waiting == 0
                                  ? QStringLiteral("Реестр команды: всё отправлено")
                                  : QStringLiteral("Отправляется на сервер: %1").arg(waiting));
    else
        sendingState->setText(QStringLiteral("Ждут отправки на сервер: %1").arg(waiting));
    sendingState->setToolTip(state.problem.isEmpty() ? sender->setting().shown() : state.problem);
    if (state.problem != sendingProblem) {
        sendingProblem = state.problem;
        if (!sendingProblem.isEmpty())
            statusBar()->showMessage(sendingProblem);
    }
}

bool MainWindow::teamRegisterReached() const
{
    return sender->isRunning() && sender->state().reached;
}

std::unique_ptr<LuminaireRegister> MainWindow::openReadingRegister() const
{
    auto reading = std::make_unique<LuminaireRegister>();
    if (teamRegisterReached() && reading->openServer(sender->setting()))
        return reading;
    // Where nothing is recorded there is nothing of this computer's to show.
    if (luminaireRegister->isOpen())
        reading->open(luminaireRegister->path());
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
    if (shown->isServer() != team || (team && shown->path() != sender->setting().shown()))
        registerWindow->read(openReadingRegister());
    else
        registerWindow->refresh();
}

void MainWindow::followSending()
{
    const RegisterSender::State state = sender->state();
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
    const QString problem = luminaireRegister->problem();
    if (problem.isEmpty()) {
        registerState->clear();
        registerState->setToolTip({});
        return;
    }
    registerState->setText(QStringLiteral("Реестр не ведётся"));
    registerState->setToolTip(problem);
    statusBar()->showMessage(QStringLiteral("Записи в реестр не ведутся: ") + problem);
}

// Read before this operation is recorded: what the register knew until now.
void MainWindow::showLuminaireStatus(const QByteArray &serialNumber)
{
    const auto known = luminaireRegister->luminaire(serialNumber);
    if (!luminaireRegister->isOpen())
        return;
    if (!known || !known->lastSeen.isValid()) {
        statusBar()->showMessage(QStringLiteral("Новый светильник: в реестре его ещё нет"));
        return;
    }
    QStringList parts;
    parts.append(known->place.isEmpty() ? QStringLiteral("место не указано")
                                        : QStringLiteral("место «%1»").arg(known->place));
    if (!known->note.isEmpty())
        parts.append(QStringLiteral("примечание «%1»").arg(known->note));
    parts.append(QStringLiteral("последний раз %1")
                     .arg(QLocale().toString(known->lastSeen.toLocalTime(),
                                             QStringLiteral("dd.MM.yyyy HH:mm"))));
    statusBar()->showMessage(QStringLiteral("В реестре: ") + parts.join(QStringLiteral(", ")));
}

// The place and note fields belong to the luminaire whose serial number stands in the field.
void MainWindow::loadTypedFields()
{
    QByteArray serialNumber;
    const bool named = luminaireRegister->isOpen() &&
                       SerialNumber::fromText(ui->lineEdit_response->text(), serialNumber);
    const auto known = named ? luminaireRegister->luminaire(serialNumber) : std::nullopt;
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
    const bool saved = luminaireRegister->setField(serialNumber, which, edit->text(),
                                                   Workplace::host(), Workplace::user());
    sender->recorded();
    if (saved)
        statusBar()->showMessage((which == LuminaireRegister::Field::Place
                                      ? QStringLiteral("Место сохранено: %1")
                                      : QStringLiteral("Примечание сохранено: %1"))
                                     .arg(SerialNumber::shown(serialNumber)));
    showRegisterState();
    refreshRegisterWindow();
}

void MainWindow::setControlsEnabled(bool enabled)
{
    // Every operation ends here with its port closed.
    if (enabled)
        rememberAnsweringPort();
    ui->pushButton_request->setEnabled(enabled);
    ui->pushButton->setEnabled(enabled);
    ui->pushButton_2->setEnabled(enabled);
    ui->pushButton_3->setEnabled(enabled);
    ui->pushButton_4->setEnabled(enabled);
    ui->pushButton_version->setEnabled(enabled);
    ui->comboBox_com_ports->setEnabled(enabled);
    ui->comboBox_baudrates->setEnabled(enabled);
}

// Only a valid frame shows a luminaire on the line: noise and garbled answers prove nothing.
void MainWindow::rememberAnsweringPort()
{
    if (serial->answeredSinceOpen())
        PortChoice::remember(serial->portName());
}

void MainWindow::addToLog(const QString &text, MainWindow::LogKind kind)
{
    ui->textBrowser->append(
        LogHtml::line(::LogKind(kind), text, TimeFormat::logTime(QTime::currentTime())));
    // Serial I/O blocks this thread; letting events through here keeps the window painted.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool MainWindow::openPort()
{
    bool ok = false;
    int baud = ui->comboBox_baudrates->currentText().toInt(&ok, 10);
    if (!ok)
        baud = 0;
    return operations->openPort(ui->comboBox_com_ports->currentText().trimmed(), baud);
}

bool MainWindow::parseSerialNumber(QByteArray &serialNumber)
{
    if (SerialNumber::fromText(ui->lineEdit_response->text(), serialNumber))
        return true;
    operations->log(::LogKind::Error,
                    QStringLiteral("Серийный номер не распознан — сначала нажмите «Запрос»"));
    return false;
}

void MainWindow::runOperation(OperationKind kind)
{
    if (running)
        return;
    const QScopedValueRollback<bool> guard(running, true);
    recorder->begin(kind, ui->comboBox_com_ports->currentText().trimmed());
    QByteArray serialNumber;
    if (isAddressed(kind)) {
        operations->log(::LogKind::Title, Texts::Operation::title(kind));
        if (!parseSerialNumber(serialNumber)) {
            recordOperation();
            return;
        }
        recorder->setSerialNumber(serialNumber);
        setControlsEnabled(false);
    } else {
        setControlsEnabled(false);
        ui->lineEdit_response->clear();
        operations->log(::LogKind::Title, Texts::Operation::title(kind));
    }

    if (openPort()) {
        if (isAddressed(kind))
            operations->runAtWorkAddress(
                serialNumber, [this, kind](uchar address) { operations->runStep(kind, address); });
        else
            operations->readSerialNumber();
        serial->closePort();
    }
    // On disk before the controls let the next operation start.
    recordOperation();
    setControlsEnabled(true);
}

void MainWindow::recordOperation()
{
    const QString before = luminaireRegister->problem();
    recorder->finish();
    sender->recorded();
    if (luminaireRegister->problem() != before)
        showRegisterState();
    const QString notice = luminaireRegister->takeNotice();
    if (!notice.isEmpty())
        statusBar()->showMessage(notice);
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
        shown->setMetaInformation(
            QTextDocument::DocumentTitle,
            QStringLiteral("Журнал, %1")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
        bytes = shown->toHtml().toUtf8();
    } else {
        bytes = logText().toUtf8();
    }
    QSaveFile file(path);
    const bool saved =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    statusBar()->showMessage(
        saved
            ? QStringLiteral("Журнал сохранён: %1").arg(path)
            : QStringLiteral("Не удалось сохранить журнал в %1: %2").arg(path, file.errorString()));
    return saved;
}

void MainWindow::on_action_saveLog_triggered()
{
    const QString html = QStringLiteral("Страница HTML, как в окне (*.html *.htm)");
    const QString text = QStringLiteral("Текст (*.txt)");
    QString filter = html;
    const QString name =
        QStringLiteral("журнал-%1.html")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")));
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить журнал"),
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
        registerWindow = new RegisterWindow(luminaireRegister, openReadingRegister(), this);
        // Closed, it lets go of what it read.
        registerWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(registerWindow, &RegisterWindow::fieldSaved, this, [this] {
            sender->recorded();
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
