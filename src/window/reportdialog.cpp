/*
 * Asks for the site's name and whether the report carries details, and lets OK through only when
 * problemWith() finds nothing wrong with the name. The accepted name goes to the settings, from
 * where the next dialog is filled and RegisterWindow::saveReport() takes its heading; the details
 * choice is not stored and has to be read from the dialog.
 */
#include "reportdialog.h"
#include "settingstable.h"
#include "texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ReportDialog::ReportDialog(QWidget *parent)
    : QDialog(parent)
    , m_site(new QLineEdit(rememberedSite(), this))
    , m_details(new QCheckBox(Texts::Handover::detailsOption(), this))
    , m_problem(new QLabel(this))
{
    setWindowTitle(Texts::Handover::dialogTitle());
    m_site->setObjectName(QStringLiteral("lineEdit_site"));
    m_site->setPlaceholderText(Texts::Handover::siteHint());
    // The limit also cuts a longer remembered text already in the field.
    m_site->setMaxLength(SiteLength);
    m_site->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    m_details->setObjectName(QStringLiteral("checkBox_details"));
    m_problem->setObjectName(QStringLiteral("label_site_problem"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    auto *form = new QFormLayout;
    form->addRow(Texts::Handover::siteLabel(), m_site);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ReportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReportDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_details);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

QString ReportDialog::site() const
{
    return m_site->text().trimmed();
}

bool ReportDialog::withDetails() const
{
    return m_details->isChecked();
}

QString ReportDialog::rememberedSite()
{
    return SettingsTable::value(SettingsTable::Key::ReportSite).toString();
}

void ReportDialog::rememberSite(const QString &site)
{
    SettingsTable::setValue(SettingsTable::Key::ReportSite, site);
}

// A site's name goes on a document a customer signs: nothing in it may hide or reorder what the
// reader sees.
QString ReportDialog::problemWith(const QString &site)
{
    // The size counts UTF-16 units, so a character outside the basic plane takes two of the 200.
    if (site.size() > SiteLength)
        return Texts::Handover::siteTooLong(SiteLength);
    for (qsizetype i = 0; i < site.size(); ++i) {
        const QChar c = site.at(i);
        // A surrogate is accepted only beside its partner. U+1F600 is D83D DE00: the first unit is
        // paired with the next, the second is excused by the one before it. D83D followed by a
        // plain letter is broken.
        const bool paired =
            c.isHighSurrogate() && i + 1 < site.size() && site.at(i + 1).isLowSurrogate();
        const bool broken = c.isSurrogate() && !paired &&
                            !(c.isLowSurrogate() && i > 0 && site.at(i - 1).isHighSurrogate());
        // The message gives the code and the place counted from one: in "Hall", U+200B, "A" the
        // loop stops at index 4 and names U+200B at 5.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.isNonCharacter() || broken)
            return Texts::Handover::siteCharacter(
                QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper(),
                int(i) + 1);
    }
    return {};
}

void ReportDialog::accept()
{
    const QString problem = problemWith(site());
    if (!problem.isEmpty()) {
        m_problem->setText(problem);
        m_problem->show();
        return;
    }
    // Stored before the dialog closes, so whoever waits on exec() already finds the new name. An
    // empty name passes the check and replaces the old one.
    rememberSite(site());
    QDialog::accept();
}
