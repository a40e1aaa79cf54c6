/*
 * Puts a check's question to the technician modally and turns a button or a key into an Answer.
 * The answer buttons and their keys meet in answerWith, which stores the answer before it closes
 * the dialog. Rejecting closes it with nothing stored, and ask reads that gap as Unanswered. The
 * choice of a final light mode is a message box of its own and shares no state with the question.
 */
#include "checkquestiondialog.h"
#include "lightmode.h"
#include "texts.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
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
    // Shows the question literally; with automatic detection, text that looks like HTML would be
    // rendered as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttonBox_answers"));
    layout->addWidget(buttons);
    QPushButton *yes = addAnswer(Texts::Check::yes(), Answer::Yes, "pushButton_yes");
    buttons->addButton(yes, QDialogButtonBox::YesRole);
    buttons->addButton(addAnswer(Texts::Check::no(), Answer::No, "pushButton_no"),
                       QDialogButtonBox::NoRole);
    buttons->addButton(addAnswer(Texts::Check::skip(), Answer::Skip, "pushButton_skip"),
                       QDialogButtonBox::ActionRole);
    auto *abort = new QPushButton(Texts::Check::abort(), this);
    abort->setObjectName(QStringLiteral("pushButton_abort"));
    abort->setAutoDefault(false);
    connect(abort, &QPushButton::clicked, this, &CheckQuestionDialog::reject);
    buttons->addButton(abort, QDialogButtonBox::RejectRole);
    // A focused button of a dialog takes Enter for itself; none may, so that Enter is always Да.
    yes->setDefault(true);
    yes->setFocus();
}

QPushButton *CheckQuestionDialog::addAnswer(const QString &text, Answer answer, const char *name)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, answer] { answerWith(answer); });
    return button;
}

Answer CheckQuestionDialog::ask(const QString &question, QWidget *parent)
{
    CheckQuestionDialog dialog(question, parent);
    dialog.exec();
    // The result of exec is not needed: the stored answer alone tells an answered dialog from one
    // that was ended.
    return dialog.answer().value_or(Answer::Unanswered);
}

std::optional<int> CheckQuestionDialog::askFinalMode(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, Texts::Check::finalModeTitle(),
                    Texts::Check::finalModeQuestion(), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("finalMode"));
    // The box reports only which button was clicked, so each button is kept with the mode it
    // stands for.
    QList<std::pair<QAbstractButton *, int>> modes;
    for (const int mode : {int(LightMode::Off), int(LightMode::Standby), int(LightMode::Alarm)}) {
        QPushButton *button = box.addButton(Texts::Line::lightMode(mode), QMessageBox::AcceptRole);
        button->setObjectName(QStringLiteral("pushButton_mode%1").arg(mode));
        modes.append({button, mode});
    }
    QPushButton *leave = box.addButton(Texts::Check::leaveAsIs(), QMessageBox::RejectRole);
    leave->setObjectName(QStringLiteral("pushButton_leave"));
    // Esc and closing the box now count as a click on this button. It is not in the list of modes,
    // so the loop below finds no match and the result is nullopt.
    box.setEscapeButton(leave);
    box.exec();
    for (const auto &[button, mode] : std::as_const(modes)) {
        if (box.clickedButton() == button)
            return mode;
    }
    return std::nullopt;
}

void CheckQuestionDialog::answerWith(Answer answer)
{
    m_answer = answer;
    done(Accepted);
}

// Esc, «Прервать проверку» and closing the dialog answer nothing: the check ends unjudged.
void CheckQuestionDialog::reject()
{
    done(Rejected);
}

void CheckQuestionDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad arrives with KeypadModifier and has to count as well. The
    // modifiers are compared whole, so Ctrl+S or Shift+N does not record an answer.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Y:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            answerWith(Answer::Yes);
            return;
        case Qt::Key_N:
            answerWith(Answer::No);
            return;
        case Qt::Key_S:
            answerWith(Answer::Skip);
            return;
        default:
            break;
        }
    }
    // Esc takes this way: the base class turns it into a call to reject.
    QDialog::keyPressEvent(event);
}
