#ifndef CHECKQUESTIONDIALOG_H
#define CHECKQUESTIONDIALOG_H

#include "checkresult.h"

#include <QDialog>

#include <optional>

class QKeyEvent;
class QPushButton;

// A check's question about what the technician sees: Да (Y, Enter), Нет (N), Пропустить (S), or
// «Прервать проверку» (Esc, closing the dialog). Enter is Да whatever order the desktop gives the
// buttons and wherever the focus stands, so that a reflex never records «нет». A dialog ended any
// way but an answer (Esc, closing it, the program quitting under it) leaves it unanswered, and
// the check ends there.
class CheckQuestionDialog : public QDialog
{
    Q_OBJECT

public:
    CheckQuestionDialog(const QString &question, QWidget *parent = nullptr);

    // Unanswered when it ended without an answer.
    static Answer ask(const QString &question, QWidget *parent);
    // The mode to leave a luminaire in whose mode before the check is not known; none to leave it
    // where it is.
    static std::optional<int> askFinalMode(QWidget *parent);
    std::optional<Answer> answer() const { return m_answer; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *addAnswer(const QString &text, Answer answer, const char *name);
    void answerWith(Answer answer);

    std::optional<Answer> m_answer;
};

#endif // CHECKQUESTIONDIALOG_H
