/*
 * Backs up the register to a file and restores it from one, each started from a menu action or by
 * a direct call. The choose methods ask for the file and pass it to backup() or restore(), which
 * start the runner and, once it accepts, lock both actions. The runner's registerCopied leads to
 * showEnd(), which unlocks them, reports the outcome and emits finished().
 */
#include "registercopyactions.h"
#include "filefolders.h"
#include "noticeboard.h"
#include "operationrunner.h"
#include "registercopy.h"
#include "texts.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

RegisterCopyActions::RegisterCopyActions(QMainWindow *window, OperationRunner *runner,
                                         NoticeBoard *notices, QAction *backup, QAction *restore)
    : QObject(window)
    , m_window(window)
    , m_runner(runner)
    , m_notices(notices)
    , m_backup(backup)
    , m_restore(restore)
{
    connect(m_backup, &QAction::triggered, this, &RegisterCopyActions::chooseBackup);
    connect(m_restore, &QAction::triggered, this, &RegisterCopyActions::chooseRestore);
    connect(m_runner, &OperationRunner::registerCopied, this,
            [this](const RegisterCopy::Result &result) { showEnd(result.ok, result.message); });
}

void RegisterCopyActions::chooseBackup()
{
    const QString name = Texts::Backup::backupFileName(QDate::currentDate());
    QString path =
        QFileDialog::getSaveFileName(m_window, Texts::Backup::backupTitle(),
                                     FileFolders::inLast(name), Texts::Backup::registerFilter());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sqlite");
    FileFolders::remember(path);
    backup(path);
}

void RegisterCopyActions::chooseRestore()
{
    const QString copy =
        QFileDialog::getOpenFileName(m_window, Texts::Backup::restoreTitle(), FileFolders::last(),
                                     Texts::Backup::registerFilter());
    if (copy.isEmpty())
        return;
    FileFolders::remember(copy);
    // A file that is no register is said to be so before the technician is asked to replace the
    // register with it.
    if (const RegisterCopy::Result refusal =
            RegisterCopy::restoreRefusal(copy, m_runner->registerPath());
        !refusal.ok) {
        m_notices->tell(refusal.message);
        return;
    }
    const QString path = QDir::toNativeSeparators(m_runner->registerPath());
    // Any answer but Yes, closing the question included, leaves the register as it is.
    if (QMessageBox::question(m_window, Texts::Backup::restoreTitle(),
                              Texts::Backup::restoreQuestion(QDir::toNativeSeparators(copy),
                                                             path)) != QMessageBox::Yes)
        return;
    restore(copy);
}

bool RegisterCopyActions::backup(const QString &target)
{
    if (!m_runner->backupRegister(target))
        return false;
    started(Texts::Backup::backupRunning());
    return true;
}

bool RegisterCopyActions::restore(const QString &copy)
{
    // Checked before restoreStarting() goes out, so that nobody lets go of the register for a
    // restore that cannot begin.
    if (m_runner->isCopyingRegister() || m_runner->isRunning() ||
        m_runner->registerPath().isEmpty())
        return false;
    emit restoreStarting();
    if (!m_runner->restoreRegister(copy)) {
        // The runner can still refuse; each restoreStarting() needs its restoreFinished(), or the
        // register would stay let go.
        emit restoreFinished();
        return false;
    }
    // registerCopied comes for backups too, so this flag tells showEnd() which of the two has
    // ended.
    m_restoring = true;
    started(Texts::Backup::restoreRunning());
    return true;
}

void RegisterCopyActions::started(const QString &text)
{
    m_backup->setEnabled(false);
    m_restore->setEnabled(false);
    m_window->statusBar()->showMessage(text);
}

void RegisterCopyActions::showEnd(bool ok, const QString &message)
{
    m_backup->setEnabled(true);
    m_restore->setEnabled(true);
    // After a restore, failed or not, restoreFinished() goes out before finished(), so the
    // register can be taken up again first.
    if (m_restoring) {
        m_restoring = false;
        emit restoreFinished();
    }
    if (ok)
        m_window->statusBar()->showMessage(message);
    else
        m_notices->tell(message);
    emit finished(ok);
}
