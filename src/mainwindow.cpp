/*
 * Turns button clicks into operations on the luminaire and shows what they report. A click that
 * goes through locks the controls, opens the chosen port, lets Operations talk over Serial, closes
 * the port and unlocks the controls. Results come back as signals while that call is still
 * running, since it all happens on this thread. The response box links the steps: reading a serial
 * number fills it, and the other operations take from it the number of the luminaire they address.
 */
#include "mainwindow.h"
#include "portchoice.h"
#include "serial.h"
#include "ui_mainwindow.h"

#include <QScopedValueRollback>
#include <QTime>

// serial is built before operations, which keeps the pointer. The lambdas touch widgets only when
// a signal fires, so they can be connected ahead of setupUi(), but addToLog() writes to the text
// browser and has to come after it.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , serial(new Serial(this))
    , operations(new Operations(serial, this))
{
    connect(operations, &Operations::logged, this,
            [this](Operations::LogKind kind, const QString &text) {
                addToLog(text, MainWindow::LogKind(kind));
            });
    // The failure text does not parse as a serial number, so the other operations refuse to start
    // while it stands in the box.
    connect(operations, &Operations::serialNumberRead, this, [this](const QByteArray &read) {
        if (read.isEmpty()) {
            ui->lineEdit_response->setText(QStringLiteral("нет ответа"));
            return;
        }
        ui->lineEdit_response->setText(Operations::serialNumberText(read));
        ui->lineEdit_response->setReadOnly(false);
    });
    ui->setupUi(this);
    setWindowTitle(
        QCoreApplication::translate("MainWindow", "ТАЛВЕРА Считыватель серийных номеров v. %1")
            .arg(QStringLiteral(TALVERA_VERSION)));
    ui->comboBox_baudrates->addItem(QString::number(Operations::BaudRate));
    ui->comboBox_com_ports->refill();
    addToLog(QStringLiteral("Выберите COM-порт и нажмите «Запрос», чтобы прочитать серийный номер "
                            "светильника."),
             Info);
}

// Only ui is deleted by hand: it is no QObject, while serial and operations go with the window as
// its children.
MainWindow::~MainWindow()
{
    delete ui;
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
    // Runs after closePort(), so it depends on Serial still holding both the flag and the name
    // once the port is closed.
    if (serial->answeredSinceOpen())
        PortChoice::remember(serial->portName());
}

void MainWindow::addToLog(const QString &text, MainWindow::LogKind kind)
{
    // Escaped before any markup is added, so that a '<' or '&' in a message shows as itself.
    const QString escaped = text.toHtmlEscaped();
    const QString marked = Operations::mark(Operations::LogKind(kind)) + QLatin1Char(' ') + escaped;
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    QString line;
    switch (kind) {
    case Title:
        // Both values go in through one arg() call: with two chained calls, a "%2" inside the
        // first value would be taken for a placeholder.
        line = QStringLiteral("<b>%1&nbsp;&nbsp;%2</b>")
                   .arg(Operations::titleTime(QTime::currentTime()), escaped);
        break;
    case Info:
        line = indent + QStringLiteral("<span style='color:#666666'>%1</span>").arg(marked);
        break;
    case Success:
        line = indent + QStringLiteral("<span style='color:#1a7f37'>%1</span>").arg(marked);
        break;
    case Warning:
        line = indent + QStringLiteral("<span style='color:#b36b00'>%1</span>").arg(marked);
        break;
    case Error:
        line = indent + QStringLiteral("<span style='color:#c62828'>%1</span>").arg(marked);
        break;
    }
    ui->textBrowser->append(line);
    // Serial I/O blocks this thread; letting events through here keeps the window painted.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool MainWindow::openPort()
{
    bool ok = false;
    // Text that is no number is passed on as 0, which leaves the refusal and its log line to
    // Operations::openPort().
    int baud = ui->comboBox_baudrates->currentText().toInt(&ok, 10);
    if (!ok)
        baud = 0;
    return operations->openPort(ui->comboBox_com_ports->currentText().trimmed(), baud);
}

void MainWindow::on_pushButton_request_clicked()
{
    if (running)
        return;
    const QScopedValueRollback<bool> guard(running, true);
    setControlsEnabled(false);
    // Cleared before the port is tried, so that after a failed opening no number of an earlier
    // luminaire is left for the next operation to use.
    ui->lineEdit_response->clear();
    addToLog(Operations::serialNumberTitle(), Title);

    if (openPort()) {
        operations->readSerialNumber();
        serial->closePort();
    }
    setControlsEnabled(true);
}

bool MainWindow::parseSerialNumber(QByteArray &serialNumber)
{
    // On failure serialNumber is left untouched. Spaces between the digits are accepted, so the
    // text the window itself put there parses back.
    if (Operations::serialNumberFromText(ui->lineEdit_response->text(), serialNumber))
        return true;
    addToLog(QStringLiteral("Серийный номер не распознан — сначала нажмите «Запрос»"), Error);
    return false;
}

// operation runs only if the luminaire took the work address, and receives that address. It is
// called before this method returns, so captures need not outlive the call.
void MainWindow::runOnDevice(const QString &title, const std::function<void(uchar)> &operation)
{
    if (running)
        return;
    const QScopedValueRollback<bool> guard(running, true);
    addToLog(title, Title);
    QByteArray serialNumber;
    // The controls are still enabled here, so returning needs no unlocking; the guard alone resets
    // running.
    if (!parseSerialNumber(serialNumber))
        return;

    setControlsEnabled(false);
    if (openPort()) {
        operations->runAtWorkAddress(serialNumber, operation);
        serial->closePort();
    }
    setControlsEnabled(true);
}

void MainWindow::applyLightState(uchar mode)
{
    runOnDevice(Operations::lightStateTitle(mode),
                [this, mode](uchar address) { operations->setLightState(address, mode); });
}

void MainWindow::on_pushButton_clicked()
{
    applyLightState(Serial::LightOff);
}

void MainWindow::on_pushButton_2_clicked()
{
    applyLightState(Serial::LightStandby);
}

void MainWindow::on_pushButton_3_clicked()
{
    applyLightState(Serial::LightAlarm);
}

void MainWindow::on_pushButton_4_clicked()
{
    runOnDevice(Operations::temperatureTitle(),
                [this](uchar address) { operations->measureTemperature(address); });
}

void MainWindow::on_pushButton_version_clicked()
{
    runOnDevice(Operations::firmwareVersionTitle(),
                [this](uchar address) { operations->readFirmwareVersion(address); });
}
