#ifndef REPORTDIALOG_H
#define REPORTDIALOG_H

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// Asked before a handover report is made: the site's name, as the customer knows it and kept for
// the next report, and whether the report says where it was made.
class ReportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReportDialog(QWidget *parent = nullptr);

    QString site() const;
    bool withDetails() const;

    // The site named last, for the next report.
    static QString rememberedSite();
    static void rememberSite(const QString &site);
    // Why a typed site name cannot go on the report; empty when it can.
    static QString problemWith(const QString &site);

    // Longer than any site's name: the report's heading is one line.
    static constexpr int SiteLength = 200;

public slots:
    void accept() override;

private:
    QLineEdit *m_site;
    QCheckBox *m_details;
    QLabel *m_problem;
};

#endif // REPORTDIALOG_H
