#include "windowharness.h"
#include "checkactions.h"
#include "operatortexts.h"
#include "serial.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

// Each test program keeps its settings, its register and its team copy in folders of its own, so
// that suites run side by side never record into one register or read each other's plan.
void useTestSettings()
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    QCoreApplication::setOrganizationName(QStringLiteral("talvera-tests"));
    QSettings().clear();
}
Q_COREAPP_STARTUP_FUNCTION(useTestSettings)

QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

WindowHarness::WindowHarness()
{
    // A bench's window has its technician named; the test of the first check's question removes
    // the name again.
    if (window.checkActions()->technician().isEmpty())
        window.checkActions()->setTechnician(benchTechnician);
    selectPort(device.portName());
    auto *log = window.findChild<QTextBrowser *>(QString::fromLatin1(Widget::logView));
    QObject::connect(log, &QTextBrowser::textChanged, &window,
                     [this] { m_enabledAtLine.append(controlsEnabled()); });
    window.show();
}

// Pseudo-terminals are never listed, so the port is typed into the box as a technician would.
void WindowHarness::selectPort(const QString &name)
{
    auto *box = window.findChild<QComboBox *>(QString::fromLatin1(Widget::portBox));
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
    auto *log = window.findChild<QTextBrowser *>(QString::fromLatin1(Widget::logView));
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
    click(Widget::request);
    if (field() != SerialNumber::shown(device.luminaire().serialNumber()))
        return false;
    newLines();
    device.clearLog();
    return true;
}

QString WindowHarness::field() const
{
    return window.findChild<QLineEdit *>(QString::fromLatin1(Widget::field))->text();
}

void WindowHarness::setField(const QString &text)
{
    window.findChild<QLineEdit *>(QString::fromLatin1(Widget::field))->setText(text);
}

bool WindowHarness::fieldEditable() const
{
    return !window.findChild<QLineEdit *>(QString::fromLatin1(Widget::field))->isReadOnly();
}

bool WindowHarness::controlsEnabled() const
{
    bool all = true;
    bool any = false;
    for (const char *name : Widget::controls) {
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
