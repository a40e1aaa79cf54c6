/*
 * Turns a scope, the selected rows or the shown ones, into serial numbers or whole luminaires,
 * reads what belongs to them through reading(), and hands the result on as CSV, report or
 * certificates. The CSV exports run to their end inside the call, between setting and restoring
 * the wait cursor, and write through saveWhole(). A report only starts in its call: m_report marks
 * it as running until the job's finished signal clears it. Outcomes are told in the window, and a
 * list that could not be read whole is given up rather than shortened.
 */
#include "certificatesaver.h"
#include "handoverjob.h"
#include "luminairetablemodel.h"
#include "registerwindow.h"
#include "reportdialog.h"
#include "resultwords.h"
#include "texts.h"
#include "ui_registerwindow.h"
#include "workplace.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QSaveFile>

#include <algorithm>

// What the register window hands over: the luminaires chosen, as CSV, as a handover report and as
// check certificates.
std::optional<QList<QByteArray>> RegisterWindow::chosenSerialNumbers(Scope scope)
{
    // An empty list and nullopt differ: no selected row gives an empty list, while nullopt comes
    // only from a failed walk over the shown luminaires.
    QList<QByteArray> serialNumbers;
    if (scope == Scope::Selected) {
        QModelIndexList rows = ui->tableView_luminaires->selectionModel()->selectedRows();
        // The selection model promises no row order, so rows picked as 7, 2, 5 are put back into
        // the table's order 2, 5, 7.
        std::sort(rows.begin(), rows.end());
        for (const QModelIndex &row : rows)
            serialNumbers.append(m_luminaires->serialNumber(row.row()));
    } else if (!m_luminaires->forEachShown([&serialNumbers](const LuminaireRegister::Luminaire &l) {
                   serialNumbers.append(l.serialNumber);
               })) {
        return std::nullopt;
    }
    return serialNumbers;
}

// None when they could not all be read: a report short of some would pass for whole.
std::optional<QList<LuminaireRegister::Luminaire>> RegisterWindow::chosenLuminaires(Scope scope)
{
    QList<LuminaireRegister::Luminaire> luminaires;
    if (scope == Scope::Selected) {
        const QList<QByteArray> serialNumbers =
            chosenSerialNumbers(scope).value_or(QList<QByteArray>());
        for (const QByteArray &serialNumber : serialNumbers) {
            // A luminaire that is not found is skipped as long as the register reports no read
            // problem; with one, the whole list is given up.
            const auto l = reading()->luminaire(serialNumber);
            if (l)
                luminaires.append(*l);
            else if (!reading()->readProblem().isEmpty())
                return std::nullopt;
        }
    } else if (!m_luminaires->forEachShown([&luminaires](const LuminaireRegister::Luminaire &l) {
                   luminaires.append(l);
               })) {
        return std::nullopt;
    }
    return luminaires;
}

namespace {

// Writes the whole file through write, or leaves whatever was there before. What failed is said:
// the file, or the register it was read from.
template <typename Write>
QString saveWhole(const QString &path, LuminaireRegister *from, Write write)
{
    // QSaveFile writes to a temporary file and replaces the one at path only in commit(), so each
    // earlier return leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file)) {
        // The reason is fetched before cancelWriting(), which sets an error of its own on the
        // file. A file without an error means that the register failed, so its read failure is
        // taken instead.
        const bool fileFailed = file.error() != QFileDevice::NoError;
        const QString why = fileFailed ? file.errorString() : from->takeReadFailure();
        file.cancelWriting();
        return why.isEmpty() ? Texts::RegisterView::registerNotRead() : why;
    }
    if (!file.commit())
        return file.errorString();
    // An empty text is the sign of success that the callers test for.
    return {};
}

} // namespace

bool RegisterWindow::exportLuminaires(const QString &path)
{
    // The selection plays no part here: the search text and the period decide what the register
    // writes.
    const QString search = m_luminaires->search();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = saveWhole(path, reading(), [&](QSaveFile &file) {
        return reading()->exportLuminairesCsv(&file, search, period());
    });
    QApplication::restoreOverrideCursor();
    tell(error.isEmpty() ? Texts::RegisterView::luminairesSaved(reading()->source(), path)
                         : Texts::RegisterView::notSavedTo(path, error));
    return error.isEmpty();
}

bool RegisterWindow::exportHistory(const QString &path, Scope scope)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QList<QByteArray>> serialNumbers = chosenSerialNumbers(scope);
    const QString error = saveWhole(path, reading(), [&](QSaveFile &file) {
        // A missing list makes the write fail, so saveWhole() discards the file and words the
        // reason. An empty selection is no failure: its empty list goes on to exportHistoryCsv().
        return serialNumbers && reading()->exportHistoryCsv(&file, *serialNumbers, period());
    });
    QApplication::restoreOverrideCursor();
    tell(error.isEmpty() ? Texts::RegisterView::historySaved(reading()->source(), path)
                         : Texts::RegisterView::notSavedTo(path, error));
    return error.isEmpty();
}

bool RegisterWindow::askReport()
{
    ReportDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK, so cancelling keeps the earlier choice. The site is not fetched here,
    // as the dialog has stored it and saveReport() reads it back.
    m_reportDetails = dialog.withDetails();
    return true;
}

bool RegisterWindow::saveReport(const QString &path, Scope scope)
{
    if (m_report)
        return false;
    // The values are read here, where the register's connection lives; the pages are laid out
    // and written on the report's own thread.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto chosen = chosenLuminaires(scope);
    // Override cursors stack, so this early return has to restore the one set above, just as the
    // normal path does.
    if (!chosen) {
        QApplication::restoreOverrideCursor();
        const QString why = reading()->takeReadFailure();
        tell(Texts::RegisterView::notSavedTo(
            path, why.isEmpty() ? Texts::RegisterView::registerNotRead() : why));
        return false;
    }
    QList<HandoverReport::Row> rows;
    for (const LuminaireRegister::Luminaire &l : *chosen) {
        // A luminaire never seen, or without a last answered operation, still gets its row, with
        // the result left empty.
        HandoverReport::Row row{l, std::nullopt};
        if (l.lastSeen.isValid()) {
            if (const auto last = reading()->lastAnswered(l.serialNumber))
                row.result = ResultWords(*last);
        }
        rows.append(row);
    }
    QApplication::restoreOverrideCursor();
    HandoverReport::Heading heading;
    heading.site = ReportDialog::rememberedSite();
    heading.period = period();
    // Kept as a copy for the closing message: read() may switch the window to another register
    // while the job runs, and the message must name the one the values came from.
    const QString source = reading()->source();
    if (m_reportDetails)
        heading.madeBy = Texts::Handover::madeBy(Workplace::host(), Workplace::user(), source);
    m_report = new HandoverJob(HandoverReport(rows, heading), path, this);
    connect(m_report, &HandoverJob::finished, this, [this, path, source](const QString &error) {
        // The job is the sender of this signal, so it is deleted later, not inside its own
        // emission. Clearing m_report before reportFinished() lets a slot on that signal start the
        // next report.
        m_report->deleteLater();
        m_report = nullptr;
        // Asked again rather than simply enabled, as the register being read may have changed
        // since the start.
        ui->pushButton_report->setEnabled(readingRegister()->isOpen());
        tell(error.isEmpty() ? Texts::RegisterView::reportSaved(source, path)
                             : Texts::RegisterView::notSavedTo(path, error));
        emit reportFinished(error.isEmpty());
    });
    ui->pushButton_report->setEnabled(false);
    tell(Texts::Handover::making());
    m_report->start();
    return true;
}

bool RegisterWindow::saveCertificates(const QString &path, Scope scope)
{
    // None when the shown luminaires could not all be read: certificates short of some would
    // pass for all of them.
    const std::optional<QList<QByteArray>> serialNumbers = chosenSerialNumbers(scope);
    if (!serialNumbers) {
        tell(Texts::RegisterView::registerNotRead());
        return false;
    }
    QList<CheckRecord> checks;
    for (const QByteArray &serialNumber : *serialNumbers) {
        // Luminaires without a check are passed over: five chosen, two of them checked, give two
        // records.
        if (const auto check = reading()->lastCheck(serialNumber))
            checks.append(*check);
    }
    if (checks.isEmpty()) {
        tell(Texts::Check::noChecks());
        return false;
    }
    return m_certificates->save(path, checks);
}
