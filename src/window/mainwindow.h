#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "logcolours.h"
#include "logkind.h"
#include "operationkind.h"
#include "operationrunner.h"
#include "registersender.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class Ui_MainWindow;
QT_END_NAMESPACE

class CheckActions;
class QLabel;
class QTimer;
class RegisterWindow;
class ServerSending;
class TypedFields;
class TeamRegisterView;
class Serial;

class NoticeBoard;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum LogKind {
        Title = int(::LogKind::Title),
        Info = int(::LogKind::Info),
        Success = int(::LogKind::Success),
        Warning = int(::LogKind::Warning),
        Error = int(::LogKind::Error)
    };

    // The tool opens the shared register once its window is first painted, so that SQLite is
    // not part of what the technician waits for; anything that needs the register before then
    // opens it at once. Tests and tools that drive the window right away open it with the window.
    enum class RegisterOpening { WithWindow, AfterFirstPaint };

    explicit MainWindow(QWidget *parent = nullptr,
                        RegisterOpening opening = RegisterOpening::WithWindow);
    ~MainWindow() override;

    void setControlsEnabled(bool enabled);
    void addToLog(const QString &text, MainWindow::LogKind kind);
    // Records go to this register file from now on (the shared one unless told otherwise); an
    // empty path records nothing, as talvera-cli's --no-register.
    void useRegister(const QString &path);
    // Records are also sent to the team register this setting names (none when empty); kept in
    // the settings for the next start.
    void useServer(const QString &setting);
    // The register to show and export: the team's while its server answers, otherwise this
    // computer's. Its source() says which.
    std::unique_ptr<LuminaireRegister> openReadingRegister();
    // The log as shown (.html, .htm) or as talvera-cli prints it (any other name); says in the
    // status bar how it went.
    bool saveLog(const QString &path);
    QString logText() const;
    // Opens the register window, or brings it to the front.
    RegisterWindow *showRegisterWindow();
    CheckActions *checkActions() const { return m_checkActions; }

    // Saves what was typed into the place and note fields to the luminaire they belong to; false,
    // with the text left in its field and the technician told, when the register refuses it.
    bool saveTypedFields();
    // A check under way ends at its next step, unjudged, the luminaire put back; any other
    // operation runs to its end.
    void endCheck(CheckEnding why);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_pushButton_request_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_version_clicked();
    void on_action_saveLog_triggered();
    void on_action_register_triggered();

private:
    // Every button's operation, run whole by the runner; the window locks its controls while the
    // runner holds the line and shows what happened.
    // prepare adjusts the request made from the form, as a check does.
    OperationRunner::Outcome
    runOperation(OperationKind kind,
                 const std::function<void(OperationRunner::Request &)> &prepare = {});
    friend class CheckActions;
    void showOutcome(const OperationRunner::Outcome &outcome);
    void showRegisterState();
    void showLuminaireStatus(const QByteArray &serialNumber);
    void loadTypedFields();
    void followField();
    void setUpKeys();
    void applyLogColours();
    // Why a place or a note typed was refused, beside the fields; nothing when empty.
    void showTypedProblem(const QString &problem);
    void refreshRegisterWindow();
    void followSending();

    Ui_MainWindow *ui = nullptr;
    Serial *serial = nullptr;
    OperationRunner *runner = nullptr;
    QLabel *registerState = nullptr;
    ServerSending *sending = nullptr;
    NoticeBoard *notices = nullptr;
    // The reason the register does not record, as last told.
    QString toldRegisterProblem;
    TeamRegisterView *teamView = nullptr;
    QPointer<RegisterWindow> registerWindow;
    bool registerPending = false;
    QTimer *registerOpener = nullptr;
    void openPendingRegister();
    void closeRegisterWindow();
    TypedFields *typedFields = nullptr;
    // The log's colours as the desktop's palette asks for them.
    LogColours logColours = LogColours::light();
    CheckActions *m_checkActions = nullptr;
};

#endif // MAINWINDOW_H
