#ifndef CHECKRUN_H
#define CHECKRUN_H

#include "checkresult.h"
#include "luminaireregister.h"

#include <QApplication>
#include <QByteArray>
#include <QDate>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <functional>
#include <memory>

// What the check's suites share: the luminaire they check, a register that knew it before, and
// the question dialogs answered as they come up.
namespace CheckRun {

inline const QByteArray serialBytes = QByteArray::fromHex("0123456789ABCDEF");
// A pass some months ago, due some months from now.
inline const QDate seededDue = QDate::currentDate().addDays(100);

// Who runs the check: talvera-cli, the window in the test, or the window as a process of its own.
enum class Caller { Cli, Window, WindowProcess };

// A check of one light mode on the day, passed or not, due again after the interval.
inline OperationRecord checkOn(const QByteArray &serialNumber, const QDateTime &checked,
                               Verdict verdict, int interval)
{
    CheckStep step;
    step.kind = CheckStep::Kind::Mode;
    step.mode = 100;
    step.modeSet = true;
    step.result = verdict == Verdict::Fit ? CheckResult::Fit : CheckResult::NotFit;
    OperationRecord r;
    r.id = QUuid::createUuid();
    r.started = checked;
    r.kind = OperationKind::Check;
    r.serialNumber = serialNumber;
    r.answered = true;
    r.port = QStringLiteral("ttyUSB0");
    CheckRecord check;
    check.id = r.id;
    check.serialNumber = serialNumber;
    check.checked = checked;
    check.planName = QStringLiteral("План");
    check.planVersion = QStringLiteral("1.0");
    check.intervalDays = interval;
    check.steps = {step};
    r.check = check;
    return r;
}

inline void seedRegister(const QString &path, const QByteArray &serialNumber = serialBytes)
{
    LuminaireRegister seeded;
    QVERIFY(seeded.open(path));
    QVERIFY(seeded.record(checkOn(serialNumber, QDateTime(seededDue.addDays(-365), QTime(12, 0)),
                                  Verdict::Fit, 365)));
}

inline QWidget *questionDialog()
{
    QWidget *dialog = QApplication::activeModalWidget();
    return dialog && dialog->objectName() == QLatin1String("checkQuestion") ? dialog : nullptr;
}

// Does `act` with each question dialog as it comes up, in order; the check runs inside the key
// press that starts it, so the dialogs are looked for while it waits.
inline void onQuestions(QList<std::function<void(QWidget *)>> acts)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto left = std::make_shared<QList<std::function<void(QWidget *)>>>(std::move(acts));
    auto last = std::make_shared<QPointer<QWidget>>();
    QObject::connect(timer, &QTimer::timeout, [timer, left, last] {
        QWidget *dialog = questionDialog();
        // Keys reach a dialog once it is the active window; until then they go to the window
        // behind it, as the technician's would.
        if (!dialog || dialog == *last || !dialog->isActiveWindow())
            return;
        *last = dialog;
        left->takeFirst()(dialog);
        if (left->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

inline void key(QWidget *dialog, Qt::Key pressed)
{
    QWidget *focus = dialog->focusWidget();
    QTest::keyClick(focus ? focus : dialog, pressed);
}
} // namespace CheckRun

Q_DECLARE_METATYPE(CheckRun::Caller)

#endif // CHECKRUN_H
