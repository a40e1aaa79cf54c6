#ifndef SERVERDIALOG_H
#define SERVERDIALOG_H

#include <QDialog>

class QLabel;
class QLineEdit;

// Where the team's register is: one connection setting, empty for this computer's register alone.
// Never asks for a password: libpq's password file or service file holds it.
class ServerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServerDialog(const QString &setting, QWidget *parent = nullptr);
    QString setting() const;

    void accept() override;

private:
    QLineEdit *m_edit;
    QLabel *m_problem;
};

#endif // SERVERDIALOG_H
