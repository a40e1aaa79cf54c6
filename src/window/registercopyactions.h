#ifndef REGISTERCOPYACTIONS_H
#define REGISTERCOPYACTIONS_H

#include <QObject>
#include <QString>

class NoticeBoard;
class OperationRunner;
class QAction;
class QMainWindow;

// The register menu's backup and restore: the file asked for, the copy made by the runner in the
// background while the window goes on working, and what came of it said in the status bar (and as
// a notice when it failed). A restore asks first, and the window holds its operations until the
// register is back.
class RegisterCopyActions : public QObject
{
    Q_OBJECT

public:
    RegisterCopyActions(QMainWindow *window, OperationRunner *runner, NoticeBoard *notices,
                        QAction *backup, QAction *restore);

    // Without the dialogs; false when a copy is under way or nothing is recorded.
    bool backup(const QString &target);
    bool restore(const QString &copy);

signals:
    // The window lets go of the register before it is replaced, and takes it up again after.
    void restoreStarting();
    void restoreFinished();
    // A backup or a restore came to an end, ok or not; the status bar already says how.
    void finished(bool ok);

private:
    void chooseBackup();
    void chooseRestore();
    void started(const QString &text);
    void showEnd(bool ok, const QString &message);

    QMainWindow *m_window;
    OperationRunner *m_runner;
    NoticeBoard *m_notices;
    QAction *m_backup;
    QAction *m_restore;
    bool m_restoring = false;
};

#endif // REGISTERCOPYACTIONS_H
