#include "mainwindow.h"
#include "serial.h"
#include "ui_mainwindow.h"

#include <QRegularExpression>
#include <QThread>
#include <QTime>

#include <cstdlib>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , serial(new Serial(this))
{
    ui->setupUi(this);
    ui->comboBox_com_ports->clear();
    ui->comboBox_com_ports->addItems(Serial::findComPorts());
    addToLog(QStringLiteral("Выберите COM-порт и нажмите «Запрос», чтобы прочитать серийный номер "
                            "светильника."),
             Info);
}

MainWindow::~MainWindow()
{
    delete ui;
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
    const QString escaped = text.toHtmlEscaped();
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    QString line;
    switch (kind) {
    case Title:
        line = QStringLiteral("<b>%1&nbsp;&nbsp;%2</b>")
                   .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), escaped);
        break;
    case Info:
        line = indent + QStringLiteral("<span style='color:#666666'>· %1</span>").arg(escaped);
        break;
    case Success:
        line = indent + QStringLiteral("<span style='color:#1a7f37'>✓ %1</span>").arg(escaped);
        break;
    case Warning:
        line = indent + QStringLiteral("<span style='color:#b36b00'>! %1</span>").arg(escaped);
        break;
    case Error:
        line = indent + QStringLiteral("<span style='color:#c62828'>✗ %1</span>").arg(escaped);
        break;
    }
    ui->textBrowser->append(line);
    // Serial I/O blocks this thread; letting events through here keeps the window painted.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString MainWindow::serialNumberText(const QByteArray &serial)
{
    const QString hex = QString::fromLatin1(serial.toHex().toUpper());
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups.append(hex.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

bool MainWindow::serialNumberFromText(const QString &text, QByteArray &serial)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{16}")));
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (!pattern.match(digits).hasMatch())
        return false;
    serial = QByteArray::fromHex(digits.toLatin1());
    return true;
}

QString MainWindow::temperatureText(const QByteArray &payload)
{
    const int sixteenths = qint16(quint8(payload.at(0)) | quint8(payload.at(1)) << 8);
    // Rounded in whole tenths so that halves go away from zero and no "-0.0" can appear.
    const int magnitude = (std::abs(sixteenths) * 10 + 8) / 16;
    const int tenths = sixteenths < 0 ? -magnitude : magnitude;
    return QString::number(tenths / 10.0, 'f', 1);
}

QString MainWindow::firmwareVersionText(const QByteArray &payload)
{
    QByteArray bytes = payload;
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (bytes.isEmpty())
        return QStringLiteral("нет данных");

    const bool printable = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
        return quint8(c) >= 0x20 && quint8(c) <= 0x7E;
    });
    if (printable)
        return QString::fromLatin1(bytes).trimmed();

    QStringList numbers;
    for (char c : std::as_const(bytes))
        numbers.append(QString::number(quint8(c)));
    return numbers.join(QLatin1Char('.'));
}

bool MainWindow::openPort()
{
    const QString name = ui->comboBox_com_ports->currentText();
    if (name.isEmpty()) {
        addToLog(QStringLiteral("COM-порт не выбран"), Error);
        return false;
    }
    bool ok = false;
    int baud = ui->comboBox_baudrates->currentText().toInt(&ok, 10);
    if (!ok)
        baud = 0;
    if (!serial->openComPort(name, baud)) {
        addToLog(QStringLiteral("Не удалось открыть порт %1 (отключён или занят другой программой)")
                     .arg(name),
                 Error);
        return false;
    }
    return true;
}

void MainWindow::on_pushButton_request_clicked()
{
    setControlsEnabled(false);
    ui->lineEdit_response->clear();
    addToLog(QStringLiteral("Чтение серийного номера"), Title);

    if (openPort()) {
        const Serial::Result r = serial->readSerialNumber();
        if (r.code != Serial::Ok) {
            ui->lineEdit_response->setText(QStringLiteral("нет ответа"));
            addToLog(QStringLiteral("Не удалось прочитать серийный номер: ") + Serial::describe(r),
                     Error);
            addToLog(QStringLiteral("Проверьте подключение: на линии RS-485 должен быть только "
                                    "один светильник."),
                     Info);
        } else {
            const QString shown = serialNumberText(r.payload);
            ui->lineEdit_response->setText(shown);
            ui->lineEdit_response->setReadOnly(false);
            addToLog(QStringLiteral("Серийный номер: ") + shown, Success);
        }
        serial->closePort();
    }
    setControlsEnabled(true);
}

bool MainWindow::parseSerialNumber(QByteArray &serialNumber)
{
    if (serialNumberFromText(ui->lineEdit_response->text(), serialNumber))
        return true;
    addToLog(QStringLiteral("Серийный номер не распознан — сначала нажмите «Запрос»"), Error);
    return false;
}

void MainWindow::runOnDevice(const QString &title, const std::function<void(uchar)> &operation)
{
    addToLog(title, Title);
    QByteArray serialNumber;
    if (!parseSerialNumber(serialNumber))
        return;

    setControlsEnabled(false);
    if (openPort()) {
        const Serial::Result r = serial->setAddress(serialNumber, Serial::WorkAddress);
        if (r.code == Serial::Ok) {
            addToLog(QStringLiteral("Связь со светильником установлена"), Info);
            QThread::msleep(100);
            operation(Serial::WorkAddress);
            QThread::msleep(100);
            resetAddress(serialNumber);
        } else {
            addToLog(QStringLiteral("Не удалось установить связь со светильником: ") +
                         Serial::describe(r),
                     Error);
            // The request went out and no valid answer came back: the luminaire may have taken
            // the work address all the same, and would then no longer answer at address 0. An
            // error status does not rule that out either: it may answer a repeat of a request
            // the luminaire had already carried out.
            if (r.code != Serial::WriteFailed)
                resetAddress(serialNumber);
        }
        serial->closePort();
    }
    setControlsEnabled(true);
}

void MainWindow::resetAddress(const QByteArray &serialNumber)
{
    const Serial::Result r = serial->setAddress(serialNumber, Serial::DefaultAddress);
    if (r.code == Serial::Ok)
        addToLog(QStringLiteral("Адрес светильника сброшен"), Info);
    else
        addToLog(QStringLiteral("Не удалось сбросить адрес светильника: ") + Serial::describe(r),
                 Warning);
}

void MainWindow::applyLightState(uchar mode)
{
    runOnDevice(
        QStringLiteral("Установка режима: ") + Serial::lightStateText(mode),
        [this, mode](uchar address) {
            const Serial::Result r = serial->setLightState(address, mode);
            if (r.code != Serial::Ok) {
                addToLog(QStringLiteral("Режим не установлен: ") + Serial::describe(r), Error);
                return;
            }
            const uchar previous = uchar(r.payload.at(0));
            if (previous == mode)
                addToLog(QStringLiteral("Режим установлен: ") + Serial::lightStateText(mode) +
                             QStringLiteral(" (светильник уже был в этом режиме)"),
                         Success);
            else
                addToLog(QStringLiteral("Режим изменён: ") + Serial::lightStateText(previous) +
                             QStringLiteral(" → ") + Serial::lightStateText(mode),
                         Success);
        });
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
    runOnDevice(QStringLiteral("Измерение температуры"), [this](uchar address) {
        Serial::Result r = serial->startTempMeasurement(address);
        if (r.code != Serial::Ok) {
            addToLog(QStringLiteral("Не удалось запустить измерение: ") + Serial::describe(r),
                     Error);
            return;
        }
        addToLog(QStringLiteral("Измерение запущено, ожидание результата…"), Info);
        QThread::msleep(1100);
        r = serial->readTemperature(address);
        if (r.code != Serial::Ok) {
            addToLog(QStringLiteral("Не удалось прочитать температуру: ") + Serial::describe(r),
                     Error);
            return;
        }
        addToLog(QStringLiteral("Температура: %1 °C").arg(temperatureText(r.payload)), Success);
    });
}

void MainWindow::on_pushButton_version_clicked()
{
    runOnDevice(QStringLiteral("Чтение версии прошивки"), [this](uchar address) {
        const Serial::Result r = serial->readFirmwareVersion(address);
        if (r.code == Serial::DeviceError && r.deviceError == 3) {
            addToLog(QStringLiteral("Прошивка светильника не поддерживает чтение версии (ранняя "
                                    "версия ПО)"),
                     Warning);
        } else if (r.code != Serial::Ok) {
            addToLog(QStringLiteral("Не удалось прочитать версию: ") + Serial::describe(r), Error);
        } else {
            addToLog(QStringLiteral("Версия прошивки: ") + firmwareVersionText(r.payload), Success);
        }
    });
}
