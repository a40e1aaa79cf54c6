#ifndef CHECKACTIONS_H
#define CHECKACTIONS_H

#include "operationrecord.h"

#include <QObject>
#include <QString>

#include <optional>

class CertificateSaver;
class MainWindow;
class OperationRunner;
class QAction;
class QLabel;

// The window's «Проверка» menu: check the luminaire in the serial-number field (or read one
// first) by the plan chosen, ask the plan's questions in a small dialog, and save the last
// check's certificate. The plan in use is named in the status bar; it and the technician's name
// are remembered between runs.
class CheckActions : public QObject
{
    Q_OBJECT

public:
    CheckActions(MainWindow *window, OperationRunner *runner);

    // An empty path is the built-in plan. Said in the status bar, and remembered.
    void usePlan(const QString &path);
    QString planPath() const;
    // Remembered; false, and nothing changed, for a name the entry check refuses. Empty until
    // given: the first check asks for it.
    bool setTechnician(const QString &name);
    QString technician() const;
    void check();
    // The last check's record, while it has a luminaire to certify.
    std::optional<OperationRecord> lastCheck() const { return m_last; }
    // Starts writing the last check's certificate; the status bar says how it went.
    bool saveCertificate(const QString &path);
    CertificateSaver *saver() const { return m_saver; }

private:
    void choosePlan();
    void chooseTechnician();
    // False when no name was given.
    bool askTechnician();
    void askCertificatePath();
    void showPlan();

    MainWindow *m_window;
    OperationRunner *m_runner;
    QAction *m_checkAction;
    QAction *m_saveAction;
    QLabel *m_planLabel;
    CertificateSaver *m_saver;
    std::optional<OperationRecord> m_last;
};

#endif // CHECKACTIONS_H
