#include "windowharness.h"
#include "serial.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

// The window remembers the port that answered; the technician's own settings stay untouched.
static void useTestSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("talvera-tests"));
    QSettings().clear();
}
Q_COREAPP_STARTUP_FUNCTION(useTestSettings)

WindowHarness::WindowHarness()
{
    selectPort(device.portName());
    auto *log = window.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    QObject::connect(log, &QTextBrowser::textChanged, &window,
                     [this] { m_enabledAtLine.append(controlsEnabled()); });
    window.show();
}

// Pseudo-terminals are never listed, so the port is typed into the box as a technician would.
void WindowHarness::selectPort(const QString &name)
{
    auto *box = window.findChild<QComboBox *>(QStringLiteral("comboBox_com_ports"));
    box->clearEditText();
    QTest::keyClicks(box->lineEdit(), name);
}

void WindowHarness::click(const char *buttonName)
{
    auto *button = window.findChild<QPushButton *>(QString::fromLatin1(buttonName));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowHarness::clickDuringFirstLine(const char *buttonName, const char *secondButtonName)
{
    auto *second = window.findChild<QPushButton *>(QString::fromLatin1(secondButtonName));
    QVERIFY(second);
    auto *log = window.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    // Posted now, it is delivered by the events the window lets through while it logs.
    auto arrival = std::make_shared<QMetaObject::Connection>();
    *arrival = QObject::connect(log, &QTextBrowser::textChanged, second, [second, arrival] {
        QObject::disconnect(*arrival);
        QMetaObject::invokeMethod(second, "click", Qt::QueuedConnection);
    });
    click(buttonName);
    QObject::disconnect(*arrival);
}

bool WindowHarness::readSerialNumber()
{
    click("pushButton_request");
    if (field() != Operations::serialNumberText(device.luminaire().serialNumber()))
        return false;
    newLines();
    device.clearLog();
    return true;
}

QString WindowHarness::field() const
{
    return window.findChild<QLineEdit *>(QStringLiteral("lineEdit_response"))->text();
}

void WindowHarness::setField(const QString &text)
{
    window.findChild<QLineEdit *>(QStringLiteral("lineEdit_response"))->setText(text);
}

bool WindowHarness::fieldEditable() const
{
    return !window.findChild<QLineEdit *>(QStringLiteral("lineEdit_response"))->isReadOnly();
}

bool WindowHarness::controlsEnabled() const
{
    static const char *names[] = {"pushButton_request", "pushButton",        "pushButton_2",
                                  "pushButton_3",       "pushButton_4",      "pushButton_version",
                                  "comboBox_com_ports", "comboBox_baudrates"};
    bool all = true;
    bool any = false;
    for (const char *name : names) {
        const bool enabled = window.findChild<QWidget *>(QString::fromLatin1(name))->isEnabled();
        all = all && enabled;
        any = any || enabled;
    }
    if (all != any)
        qWarning("controls only partly enabled");
    return all;
}

// The tool holds its port exclusively while it is open, so a second opener shows whether it
// let go.
bool WindowHarness::portIsFree() const
{
    Serial probe;
    return probe.openComPort(device.portName(), 9600);
}

QList<LogLine> WindowHarness::newLines()
{
    const QList<LogLine> all = readLog(window);
    const QList<LogLine> fresh = all.mid(m_seen);
    m_enabledAtNew = m_enabledAtLine.mid(m_seen);
    m_seen = all.size();
    return fresh;
}
