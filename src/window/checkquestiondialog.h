#ifndef CHECKQUESTIONDIALOG_H
#define CHECKQUESTIONDIALOG_H

#include "checkresult.h"

#include <QDialog>

#include <optional>

class QKeyEvent;

// A check's question about what the technician sees: answered Да (Y, Enter) or Нет (N, Esc). A
// dialog ended any other way (the program quitting under it) leaves it unanswered.
class CheckQuestionDialog : public QDialog
{
    Q_OBJECT

public:
    CheckQuestionDialog(const QString &question, QWidget *parent = nullptr);

    // Skip when it ended unanswered.
    static Answer ask(const QString &question, QWidget *parent);
    std::optional<Answer> answer() const { return m_answer; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void answerWith(Answer answer);

    std::optional<Answer> m_answer;
};

#endif // CHECKQUESTIONDIALOG_H
