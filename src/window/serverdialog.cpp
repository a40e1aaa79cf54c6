#include "serverdialog.h"
#include "serversetting.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ServerDialog::ServerDialog(const QString &setting, QWidget *parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(setting, this))
    , m_problem(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Сервер реестра"));
    auto *hint = new QLabel(
        QStringLiteral("Реестр команды на сервере PostgreSQL: адрес вида "
                       "<tt>postgresql://техник@сервер/talvera?sslmode=require</tt> или имя службы "
                       "<tt>service=talvera</tt>. Пустое поле — только реестр этого компьютера."
                       "<br>Пароль здесь не хранится: он берётся из файла паролей PostgreSQL "
                       "(~/.pgpass, %APPDATA%\\postgresql\\pgpass.conf).<br>Записи всегда "
                       "сохраняются на этом компьютере и отправляются на сервер, когда он "
                       "доступен."),
        this);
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
    const ServerSetting checked(setting());
    if (!checked.isEmpty() && !checked.isValid()) {
        m_problem->setText(checked.problem());
        m_problem->show();
        return;
    }
    QDialog::accept();
}
