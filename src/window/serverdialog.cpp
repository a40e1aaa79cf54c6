/*
 * Edits one connection setting and lets OK close the dialog only when the text is empty or
 * ServerSetting finds it valid. Nothing is stored here: once exec() returns Accepted,
 * ServerSending::choose() takes the text from setting() and puts it to use.
 */
#include "serverdialog.h"
#include "serversetting.h"
#include "texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ServerDialog::ServerDialog(const QString &setting, QWidget *parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(setting, this))
    , m_problem(new QLabel(this))
{
    setWindowTitle(Texts::Window::serverDialogTitle());
    auto *hint = new QLabel(Texts::Window::serverDialogHint(), this);
    hint->setWordWrap(true);
    m_edit->setObjectName(QStringLiteral("lineEdit_server"));
    m_edit->setMinimumWidth(420);
    m_problem->setObjectName(QStringLiteral("label_server_problem"));
    m_problem->setStyleSheet(QStringLiteral("color:#c62828"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ServerDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_edit);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

QString ServerDialog::setting() const
{
    return m_edit->text().trimmed();
}

// A setting that cannot work is not kept: the reason stays in the dialog until it is corrected.
void ServerDialog::accept()
{
    // The check sees the same trimmed text that the caller gets from setting(). An empty setting
    // skips the validity test, so clearing the field and pressing OK is accepted.
    const ServerSetting checked(setting());
    if (!checked.isEmpty() && !checked.isValid()) {
        m_problem->setText(checked.problem());
        m_problem->show();
        return;
    }
    QDialog::accept();
}
