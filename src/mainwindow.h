/*
 * Declares the window that runs Operations from its buttons and prints their log. A click is
 * handled from start to finish in its slot, on a port opened for it alone, and running makes a
 * click nested inside another return at once.
 */
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "operations.h"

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
    // The values equal those of Operations::LogKind, so the two convert by plain casts; a new kind
    // has to go into both.
    enum LogKind {
        Title = Operations::Title,
        Info = Operations::Info,
        Success = Operations::Success,
        Warning = Operations::Warning,
        Error = Operations::Error
    };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setControlsEnabled(bool enabled);
    void addToLog(const QString &text, MainWindow::LogKind kind);

private slots:
    // setupUi() connects these slots by name: renaming only the widget or only the slot
    // disconnects the button without a build error.
    void on_pushButton_request_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_version_clicked();

private:
    bool openPort();
    void rememberAnsweringPort();
    bool parseSerialNumber(QByteArray &serial);
    void runOnDevice(const QString &title, const std::function<void(uchar)> &operation);
    void applyLightState(uchar mode);

    Ui_MainWindow *ui = nullptr;
    Serial *serial = nullptr;
    Operations *operations = nullptr;
    // Logging lets clicks through before the controls are locked; one that arrives while an
    // operation runs must not start another inside it.
    bool running = false;
};

#endif // MAINWINDOW_H
