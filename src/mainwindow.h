#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

#include <functional>

QT_BEGIN_NAMESPACE
class Ui_MainWindow;
QT_END_NAMESPACE

class Serial;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum LogKind { Title, Info, Success, Warning, Error };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setControlsEnabled(bool enabled);
    void addToLog(const QString &text, MainWindow::LogKind kind);

    static QString serialNumberText(const QByteArray &serial);
    static bool serialNumberFromText(const QString &text, QByteArray &serial);
    static QString temperatureText(const QByteArray &payload);
    static QString firmwareVersionText(const QByteArray &payload);

private slots:
    void on_pushButton_request_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_version_clicked();

private:
    bool openPort();
    bool parseSerialNumber(QByteArray &serial);
    void runOnDevice(const QString &title, const std::function<void(uchar)> &operation);
    void applyLightState(uchar mode);
    void resetAddress(const QByteArray &serial);

    Ui_MainWindow *ui = nullptr;
    Serial *serial = nullptr;
};

#endif // MAINWINDOW_H
