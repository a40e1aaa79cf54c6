#include "checkquestiondialog.h"
#include "texts.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CheckQuestionDialog::CheckQuestionDialog(const QString &question, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("checkQuestion"));
    setWindowTitle(Texts::Check::questionTitle());
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(question, this);
    label->setObjectName(QStringLiteral("label_question"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *yes = buttons->addButton(Texts::Check::yes(), QDialogButtonBox::YesRole);
    QPushButton *no = buttons->addButton(Texts::Check::no(), QDialogButtonBox::NoRole);
    yes->setObjectName(QStringLiteral("pushButton_yes"));
    no->setObjectName(QStringLiteral("pushButton_no"));
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] { answerWith(Answer::Yes); });
    connect(no, &QPushButton::clicked, this, [this] { answerWith(Answer::No); });
    layout->addWidget(buttons);
}

Answer CheckQuestionDialog::ask(const QString &question, QWidget *parent)
{
    CheckQuestionDialog dialog(question, parent);
    dialog.exec();
    return dialog.answer().value_or(Answer::Skip);
}

void CheckQuestionDialog::answerWith(Answer answer)
{
    m_answer = answer;
    done(answer == Answer::Yes ? Accepted : Rejected);
}

// Esc, and closing the dialog, say "no": the technician did not see it.
void CheckQuestionDialog::reject()
{
    answerWith(Answer::No);
}

void CheckQuestionDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Y) {
            answerWith(Answer::Yes);
            return;
        }
        if (event->key() == Qt::Key_N) {
            answerWith(Answer::No);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
