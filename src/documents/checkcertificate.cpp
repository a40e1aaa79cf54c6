/*
 * Turns check records into PDF certificates. html() renders one record as a complete HTML
 * document, write() gathers these and has PdfPages paint them on a device, and writePdf() and
 * writeNew() supply that device as a temporary file that gets its final name only once everything
 * is written. The two differ in that name: writePdf() takes the caller's and replaces what is
 * there, writeNew() searches for a free one. Where a step fails, its reason is left in m_error for
 * errorString().
 */
#include "checkcertificate.h"
#include "pdfpages.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <utility>

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString fieldRow(const QString &label, const QString &value)
{
    // One arg() call fills both places in a single pass, so "%2" inside a label or value is
    // printed as typed; chained calls would substitute into text already inserted.
    return QStringLiteral("<tr><td width='30%'>%1</td><td><b>%2</b></td></tr>")
        .arg(escaped(label), escaped(value));
}

// When the luminaire is due again; or why not: a check not completed is no failure, and says
// which steps were not done.
QString nextCheck(const CheckRecord &check)
{
    if (const std::optional<QDate> due = check.nextDue())
        return Texts::Check::nextDue(*due);
    // A verdict was reached but gives no due date. Only NotChecked goes on to list the steps that
    // were not run.
    if (check.verdict() != Verdict::NotChecked)
        return Texts::Check::noNextDue();
    QStringList notDone;
    for (const CheckStep &step : check.steps) {
        if (step.result == CheckResult::NotRun)
            notDone.append(step.name());
    }
    return Texts::Check::notCompleted(notDone);
}

// Works out the mode an ordinary new file would get, 0666 without the umask's bits: a umask of 022
// gives 0644, read and write for the owner, read for group and others.
QFileDevice::Permissions sharedPermissions()
{
    // Read where the kernel shows it: setting the umask to learn it would, for that moment, give
    // files another thread makes no mask at all.
    mode_t mask = S_IWGRP | S_IWOTH;
    QFile status(QStringLiteral("/proc/self/status"));
    // When the status file or its Umask line cannot be read, the mask stays at the 022 set above.
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: "0022" read in base 8 is 18, which is S_IWGRP | S_IWOTH;
                // read as decimal it would mask other bits.
                const uint read = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(read);
            }
        }
    }
    QFileDevice::Permissions permissions;
    // Execute bits are left out, so a certificate is not made executable whatever the umask
    // allows.
    const std::pair<mode_t, QFileDevice::Permissions> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther},
        {S_IWOTH, QFileDevice::WriteOther},
    };
    for (const auto &[bit, permission] : bits) {
        if (!(mask & bit))
            permissions |= permission;
    }
    return permissions;
}

// Names the same luminaire's certificates apart, up to this many a day.
constexpr int MostNumbered = 999;

} // namespace

CheckCertificate::CheckCertificate(const QList<CheckRecord> &checks)
    : m_checks(checks)
{}

QString CheckCertificate::html(const CheckRecord &check)
{
    QString html = QStringLiteral("<html><head><meta charset='utf-8'/></head><body>"
                                  "<h2 align='center'>%1</h2>")
                       .arg(escaped(Texts::Check::certificateTitle()));
    html += QStringLiteral("<table cellspacing='0' cellpadding='3' width='100%'>");
    html += fieldRow(Texts::Check::serialNumber(), SerialNumber::shown(check.serialNumber));
    html += fieldRow(Texts::Check::place(), check.place);
    html += fieldRow(Texts::Check::note(), check.note);
    html += fieldRow(Texts::Check::checkedAt(), TimeFormat::shownWithSeconds(check.checked));
    html += fieldRow(Texts::Check::technician(), check.technician);
    html += fieldRow(Texts::Check::plan(),
                     Texts::Check::planVersion(check.planName, check.planVersion));
    html += QStringLiteral("</table><p></p>");
    html += QStringLiteral("<table border='1' cellspacing='0' cellpadding='4' width='100%' "
                           "style='border-collapse:collapse'><thead><tr><th width='25%'>%1</th>"
                           "<th width='20%'>%2</th><th width='35%'>%3</th><th width='20%'>%4</th>"
                           "</tr></thead><tbody>")
                .arg(escaped(Texts::Check::stepColumn()), escaped(Texts::Check::measuredColumn()),
                     escaped(Texts::Check::limitsColumn()), escaped(Texts::Check::resultColumn()));
    for (const CheckStep &step : check.steps) {
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                .arg(escaped(step.name()), escaped(step.valueText(true)),
                     escaped(step.limitsText(true)), escaped(Texts::Check::result(step.result)));
    }
    html += QStringLiteral("</tbody></table>");
    html += QStringLiteral("<p style='font-size:22pt'><br/>%1: <b>%2</b></p>")
                .arg(escaped(Texts::Check::verdictLabel()),
                     escaped(Texts::Check::verdict(check.verdict())));
    // nextCheck() returns plain text, step names included, so it is escaped here like every other
    // value.
    html += QStringLiteral("<p style='font-size:13pt'>%1</p>").arg(escaped(nextCheck(check)));
    const QString line = QStringLiteral("______________________________");
    // %3 and %4 each stand twice: the same rule and signature caption serve both the checker's and
    // the accepter's block.
    html += QStringLiteral("<p><br/><br/>%1: %3<br/><small>%4</small></p>"
                           "<p><br/>%2: %3<br/><small>%4</small></p></body></html>")
                .arg(escaped(Texts::Check::checkedBy()), escaped(Texts::Check::acceptedBy()), line,
                     escaped(Texts::Check::signature()));
    return html;
}

bool CheckCertificate::write(QIODevice *out)
{
    QList<QString> pages;
    for (const CheckRecord &check : std::as_const(m_checks))
        pages.append(html(check));
    return PdfPages::write(out, Texts::Check::certificateTitle(), pages, m_error);
}

bool CheckCertificate::writePdf(const QString &path)
{
    // QSaveFile writes beside the target and renames on commit(), so an existing certificate stays
    // intact until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    if (!write(&file)) {
        file.cancelWriting();
        return false;
    }
    // Write errors that painting did not report, such as a full disk, surface here, and the target
    // is then left as it was.
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

// Writes the whole certificate under a temporary name first, then renames it to the first free
// name. On every early return the QTemporaryFile deletes itself, so no partial file stays behind.
// Without any checks there is nothing to name the file by, and the result is empty with m_error
// untouched.
QString CheckCertificate::writeNew(const QString &folder)
{
    if (m_checks.isEmpty())
        return {};
    // With several checks in the list, the first alone names the file.
    const CheckRecord &check = m_checks.constFirst();
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        m_error = Texts::Register::folderNotMade(QDir::toNativeSeparators(dir.absolutePath()));
        return {};
    }
    // Made in the target folder itself, so that the later rename stays within one file system and
    // needs no copy.
    QTemporaryFile file(dir.filePath(QStringLiteral(".certificate-XXXXXX.pdf")));
    if (!file.open()) {
        m_error = file.errorString();
        return {};
    }
    // Flushing now brings out a failed write while the file still has its temporary name.
    if (!write(&file) || !file.flush()) {
        if (m_error.isEmpty())
            m_error = file.errorString();
        return {};
    }
    // Read by whoever the umask lets read a new file, as the window's saved certificates are; a
    // temporary file is made for its owner alone.
    if (!file.setPermissions(sharedPermissions())) {
        m_error = file.errorString();
        return {};
    }
    // The date is the local one: a check stored as 23:30 UTC is filed under the next day where the
    // clock is two hours ahead.
    const QString base = Texts::Check::certificateFileName(SerialNumber::stored(check.serialNumber),
                                                           check.checked.toLocalTime().date());
    // Renaming never replaces a file: a name another program took meanwhile is passed over.
    for (int number = 1; number <= MostNumbered; ++number) {
        // The first try has no number; the next ones are base-2, base-3 and so on up to base-999.
        const QString name = number == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(number);
        QString path = dir.filePath(name + QStringLiteral(".pdf"));
        if (QFileInfo::exists(path))
            continue;
        if (file.rename(path)) {
            // QTemporaryFile still removes its file after a rename, so without this the
            // certificate would vanish on return.
            file.setAutoRemove(false);
            return path;
        }
        // The rename failed though the name is still free, so another number would not help. If
        // the name exists by now, the loop tries the next one.
        if (!QFileInfo::exists(path)) {
            m_error = file.errorString();
            return {};
        }
    }
    m_error = Texts::Check::namesTaken(base);
    return {};
}
