#ifndef REGISTERWINDOW_H
#define REGISTERWINDOW_H

#include "logcolours.h"
#include "luminaireregister.h"
#include "period.h"

#include <QDialog>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class Ui_RegisterWindow;
QT_END_NAMESPACE

class CertificateSaver;
class LuminaireHistoryModel;
class LuminaireTableModel;
class PeriodBar;
class QPushButton;
class HandoverJob;

// The technician's register at a glance: every luminaire met, found by serial number, place or
// note as the search is typed; place and note typed in the table; the chosen luminaire's
// operations with their log lines; and what is handed over: CSV files and a PDF report. It reads
// one register (the team's, or this computer's) and records places and notes in this computer's,
// from where they reach the team's.
class RegisterWindow : public QDialog
{
    Q_OBJECT

public:
    // What an export or the report covers.
    enum class Scope { Selected, Shown };

    // Without a register to read, it reads the one that records.
    explicit RegisterWindow(LuminaireRegister *recording,
                            std::unique_ptr<LuminaireRegister> reading = nullptr,
                            QWidget *parent = nullptr);
    ~RegisterWindow() override;

    // Reads the register again, keeping the search, the order and the chosen luminaire.
    void refresh();
    // Reads another register from now on, as refresh() does: once no place or note is being
    // typed.
    void read(std::unique_ptr<LuminaireRegister> reading);
    // What the window shows, exports and reports.
    const LuminaireRegister *readingRegister() const;
    // Says beside the register why it is the one shown (the team's still being read); an empty
    // text takes back what was said, unless something else has been said since.
    void showNote(const QString &text);

    // Each writes the whole file or leaves none, and says how it went in the window.
    bool exportLuminaires(const QString &path);
    bool exportHistory(const QString &path, Scope scope);
    // Made on a thread of its own, the window working on meanwhile; reportFinished() says how it
    // went. False when another report is still being made.
    bool saveReport(const QString &path, Scope scope);
    // Whether the next report says where it was made and from which register.
    void setReportDetails(bool details) { m_reportDetails = details; }

    // The days shown, exported and reported.
    Period period() const;
    PeriodBar *periodBar() const { return m_periodBar; }

    // The chosen luminaires' last checks, one page each, written on a thread of its own; false
    // when none of them has a check.
    bool saveCertificates(const QString &path, Scope scope);
    CertificateSaver *certificateSaver() const { return m_certificates; }
    // Only luminaires overdue, due within the days or not passed at their last check.
    void showDueWithin(std::optional<int> days);

    // Operations of the chosen luminaire shown at a time; more follow as the history is scrolled.
    static constexpr int HistoryChunk = 50;

signals:
    // A place or a note was written to the register from the table.
    void fieldSaved(const QByteArray &serialNumber);
    void reportFinished(bool written);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void search(const QString &text);
    void setPeriod(const Period &period);
    void rememberLayout();
    void applyLogColours();
    bool askReport();
    void setUpChecks();
    void setUpTable();
    static QString memoryKey();
    // The order moved to the next column (step 1), the one before (-1), or kept (0); turned to the
    // order given, if any.
    void sortFromKeys(int step, std::optional<Qt::SortOrder> order);
    void showHistory();
    void showMoreHistory();
    void select(const QByteArray &serialNumber);
    QByteArray currentSerialNumber() const;
    bool typing() const;
    std::optional<QList<QByteArray>> chosenSerialNumbers(Scope scope);
    std::optional<QList<LuminaireRegister::Luminaire>> chosenLuminaires(Scope scope);
    void tell(const QString &text);
    void showSource();
    LuminaireRegister *reading();
    void useWaitingRegister();
    QString askPath(const QString &title, const QString &name, const QString &filter,
                    const QString &suffix);
    void addScopeMenu(QPushButton *button, const QString &title, const QString &name,
                      const QString &filter, const QString &suffix,
                      bool (RegisterWindow::*save)(const QString &, Scope),
                      bool (RegisterWindow::*ask)() = nullptr);

    Ui_RegisterWindow *ui;
    LuminaireRegister *m_recording;
    // Null while the recording register is the one read.
    std::unique_ptr<LuminaireRegister> m_reading;
    // Handed over while a place or a note was being typed; read once the editor has gone.
    std::unique_ptr<LuminaireRegister> m_waiting;
    LuminaireTableModel *m_luminaires;
    LuminaireHistoryModel *m_history;
    int m_historyShown = 0;
    // The register changed while a place or a note was being typed.
    bool m_stale = false;
    PeriodBar *m_periodBar;
    HandoverJob *m_report = nullptr;
    bool m_reportDetails = false;
    LogColours m_logColours = LogColours::light();
    QString m_note;
    CertificateSaver *m_certificates;
};

#endif // REGISTERWINDOW_H
