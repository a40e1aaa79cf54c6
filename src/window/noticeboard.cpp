/*
 * Passes one notice to the status bar, a message box and the log; while an operation runs, the
 * log's copy waits in m_held until operationEnded() sends it on in the order told.
 */
#include "noticeboard.h"
#include "operationrunner.h"
#include "texts.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

NoticeBoard::NoticeBoard(QMainWindow *window, const OperationRunner *runner)
    : QObject(window)
    , m_window(window)
    , m_runner(runner)
{}

void NoticeBoard::tell(const QString &notice)
{
    if (notice.isEmpty())
        return;
    m_window->statusBar()->showMessage(notice);
    if (m_runner->isRunning())
        m_held.append(notice);
    else
        emit logged(notice);
    // One box however many notices come while the technician is away: each is added to it.
    if (m_box) {
        m_box->setText(m_box->text() + QStringLiteral("\n\n") + notice);
        return;
    }
    m_box = new QMessageBox(QMessageBox::Warning, Texts::Window::noticeTitle(), notice,
                            QMessageBox::Ok, m_window);
    // Closing deletes the box and QPointer turns null, so the next notice opens a new one.
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    m_box->setObjectName(QStringLiteral("notice"));
    m_box->setModal(false);
    m_box->show();
}

void NoticeBoard::operationEnded()
{
    // Emptied before the first signal, so a slot calling tell() cannot change the list being
    // walked.
    const QStringList held = std::exchange(m_held, {});
    for (const QString &notice : held)
        emit logged(notice);
}
