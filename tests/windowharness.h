#ifndef WINDOWHARNESS_H
#define WINDOWHARNESS_H

#include "logreader.h"
#include "mainwindow.h"
#include "simdevice.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;

// The window remembers the port that answered; the technician's own settings stay untouched.
// Every suite that links the harness starts with this.
void useTestSettings();
// The technician a test's window checks as, unless a test names another.
inline const QString benchTechnician = QStringLiteral("Техник стенда");

// The texts of a box's items, in order.
QStringList items(const QComboBox *box);

// Types the text key by key, as a keyboard does; QTest's own typing knows only Latin-1.
void typeText(QWidget *widget, const QString &text);

// The real window wired to a simulated luminaire over a pseudo-terminal, driven by clicks.
// Remembers, for every log line, whether the controls were enabled when it was written.
class WindowHarness
{
public:
    WindowHarness();

    SimDevice device;
    MainWindow window;

    void click(const char *buttonName);
    // Clicks the first button; the second click reaches the window while the first is logging
    // its first line, as the second half of a fast double click does.
    void clickDuringFirstLine(const char *buttonName, const char *secondButtonName);
    // Reads the luminaire's serial number into the field and forgets the traffic and log so far.
    bool readSerialNumber();
    QString field() const;
    void setField(const QString &text);
    bool fieldEditable() const;
    bool controlsEnabled() const;
    bool portIsFree() const;
    void selectPort(const QString &name);

    // Log lines written since the previous call.
    QList<LogLine> newLines();
    QList<bool> enabledAtNewLines() const { return m_enabledAtNew; }

private:
    qsizetype m_seen = 1; // the start-up hint
    QList<bool> m_enabledAtLine{true};
    QList<bool> m_enabledAtNew;
};

#endif // WINDOWHARNESS_H
