#ifndef NOTICEBOARD_H
#define NOTICEBOARD_H

#include <QObject>
#include <QPointer>
#include <QStringList>

class OperationRunner;
class QMainWindow;
class QMessageBox;

// What was lost, refused or set aside: said in the status bar at once, in one box that leaves the
// window working, and in the log once the operation on the line has written its own lines, so
// that those stay exactly as they are.
class NoticeBoard : public QObject
{
    Q_OBJECT

public:
    NoticeBoard(QMainWindow *window, const OperationRunner *runner);

    void tell(const QString &notice);
    // The operation's lines are written: what was held back follows them.
    void operationEnded();

signals:
    void logged(const QString &notice);

private:
    QMainWindow *m_window;
    const OperationRunner *m_runner;
    QStringList m_held;
    QPointer<QMessageBox> m_box;
};

#endif // NOTICEBOARD_H
