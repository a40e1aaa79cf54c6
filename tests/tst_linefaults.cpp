#include "cputime.h"
#include "loglines.h"
#include "metatypes.h"
#include "ptyend.h"
#include "ptypair.h"
#include "serial.h"
#include "windowharness.h"

#include <QApplication>
#include <QProcess>
#include <QSerialPort>
#include <QtTest>

#include <unistd.h>

static bool windowPortOpen(const WindowHarness &h)
{
    return h.window.findChild<Serial *>()->isOpen();
}

// Broken luminaires, a noisy line and an unplugged adapter, as the operator meets them in the
// window.
class tst_LineFaults : public QObject
{
    Q_OBJECT

private slots:
    void deviceStatus_data();
    void deviceStatus();
    void garbledReplies_data();
    void garbledReplies();
    void lateAddressReplyInTheResetsWindow();
    void unplugged_data();
    void unplugged();
    void portHeldByAnotherProgram();
    void firstWriteFails();
};

void tst_LineFaults::deviceStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    for (int status = 1; status <= 15; ++status)
        QTest::addRow("status %d", status) << status << Texts::statusText(status);
    QTest::newRow("status 16") << 16 << "неизвестная ошибка (код 16)";
    QTest::newRow("status 255") << 255 << "неизвестная ошибка (код 255)";
}

void tst_LineFaults::deviceStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    h.device.enqueue({Fault(), Fault::status(quint8(status))});

    h.click("pushButton_3");

    QCOMPARE(
        h.newLines(),
        (Lines{alarmTitle, contact,
               line(Kind::Error,
                    QStringLiteral("Режим не установлен: устройство сообщило об ошибке: ") + text),
               reset}));
    QCOMPARE(h.device.receivedFrames().size(), 3);
    QCOMPARE(h.device.luminaire().lightMode(), quint8(Serial::LightOff));
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

void tst_LineFaults::garbledReplies_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<quint8>("mode");

    const Fault ok;
    const Fault lost = Fault::dropReply();
    const quint8 off = Serial::LightOff;
    const quint8 alarm = Serial::LightAlarm;
    const QByteArray overlong = QByteArray::fromHex("3A013C67");

    QTest::newRow("mode reply in the next window")
        << QByteArray("pushButton_3") << QList<Fault>{ok, Fault::latency(700)}
        << Lines{alarmTitle, contact, alarmSet, reset} << alarm;
    // The luminaire switched though the tool gave up; its late reply lands in the reset's window.
    QTest::newRow("mode reply after the tool gave up")
        << QByteArray("pushButton_3") << QList<Fault>{ok, Fault::latency(1800), lost, lost}
        << Lines{alarmTitle, contact,
                 line(Kind::Error, QStringLiteral("Режим не установлен: ") + Texts::noAnswer),
                 reset}
        << alarm;
    // The first request reached the luminaire though its reply was lost; a status on the repeat
    // does not undo it.
    QTest::newRow("work address: reply lost, then a device status")
        << QByteArray("pushButton_3") << QList<Fault>{lost, Fault::status(9)}
        << Lines{alarmTitle,
                 line(Kind::Error, QStringLiteral("Не удалось установить связь со светильником: ") +
                                       Texts::deviceError + QStringLiteral("ошибка чтения/записи")),
                 reset}
        << off;
    QTest::newRow("work address answered with 8 bytes: put back")
        << QByteArray("pushButton_3") << QList<Fault>{Fault::shortPayload(8)}
        << Lines{alarmTitle,
                 line(Kind::Error, QStringLiteral("Не удалось установить связь со светильником: ") +
                                       Texts::unreadable),
                 reset}
        << off;
    QTest::newRow("length beyond the largest frame")
        << QByteArray("pushButton_4")
        << QList<Fault>{ok, ok, Fault::reply(overlong), Fault::reply(overlong),
                        Fault::reply(overlong)}
        << Lines{temperatureTitle, contact, measuring,
                 line(Kind::Error,
                      QStringLiteral("Не удалось прочитать температуру: ") + Texts::unreadable),
                 reset}
        << off;
    QTest::newRow("stray ':' costs one attempt in every exchange")
        << QByteArray("pushButton_4")
        << QList<Fault>{Fault::strayStart(), ok, Fault::strayStart(), ok,
                        Fault::strayStart(), ok, Fault::strayStart(), ok}
        << Lines{temperatureTitle, contact, measuring,
                 line(Kind::Success, QStringLiteral("Температура: 25.0 °C")), reset}
        << off;
    QTest::newRow("stray ':' three times")
        << QByteArray("pushButton_version")
        << QList<Fault>{ok, Fault::strayStart(), Fault::strayStart(), Fault::strayStart()}
        << Lines{versionTitle, contact,
                 line(Kind::Error,
                      QStringLiteral("Не удалось прочитать версию: ") + Texts::unreadable),
                 reset}
        << off;
    QTest::newRow("noise, split and trailing bytes, one on each exchange")
        << QByteArray("pushButton_3")
        << QList<Fault>{Fault::noise(), Fault::split(4, 60), Fault::tooLong()}
        << Lines{alarmTitle, contact, alarmSet, reset} << alarm;
}

void tst_LineFaults::garbledReplies()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<Fault>, faults);
    QFETCH(Lines, lines);
    QFETCH(quint8, mode);

    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    h.device.enqueue(faults);

    h.click(button.constData());

    QCOMPARE(h.newLines(), lines);
    QCOMPARE(h.device.pendingFaults(), 0);
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::DefaultAddress));
    QCOMPARE(h.device.luminaire().lightMode(), mode);
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.portIsFree());
}

// An address reply is judged by its size alone. A reply to the work address that comes after all
// three of its windows, into the window of a reset whose own request was lost, therefore passes
// for the reset's: one exchange, and the luminaire stays at the work address. It takes a reply
// more than a second late and a lost request together.
void tst_LineFaults::lateAddressReplyInTheResetsWindow()
{
    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    const Fault lost = Fault::dropReply();
    h.device.enqueue({Fault::latency(1700), lost, lost, Fault::dropRequest()});

    h.click("pushButton_3");

    QCOMPARE(
        h.newLines(),
        (Lines{alarmTitle,
               line(Kind::Error, QStringLiteral("Не удалось установить связь со светильником: ") +
                                     Texts::noAnswer),
               reset}));
    QCOMPARE(h.device.receivedFrames().size(), 4);
    QCOMPARE(h.device.luminaire().address(), quint8(Serial::WorkAddress));
    QVERIFY(h.controlsEnabled());
}

void tst_LineFaults::unplugged_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<Lines>("lines");

    const Fault ok;
    const QString gone = Texts::writeFailed;
    const Lines noSerial{
        requestTitle,
        line(Kind::Error, QStringLiteral("Не удалось прочитать серийный номер: ") + gone),
        wiringHint};
    const Lines noContact{
        alarmTitle,
        line(Kind::Error, QStringLiteral("Не удалось установить связь со светильником: ") + gone)};
    const LogLine notReset =
        line(Kind::Warning, QStringLiteral("Не удалось сбросить адрес светильника: ") + gone);
    const Lines noTemperature{
        temperatureTitle, contact, measuring,
        line(Kind::Error, QStringLiteral("Не удалось прочитать температуру: ") + gone), notReset};
    const Lines versionRead{versionTitle, contact,
                            line(Kind::Success, QStringLiteral("Версия прошивки: 1.04")), notReset};

    QTest::newRow("serial number, nothing answered")
        << QByteArray("pushButton_request") << QList<Fault>{Fault::hangUp(100)} << noSerial;
    QTest::newRow("serial number, half a reply")
        << QByteArray("pushButton_request") << QList<Fault>{Fault::hangUp(50, 6)} << noSerial;
    // The first request went out and was carried out before the adapter vanished: the luminaire
    // is at the work address, and the warning says so.
    QTest::newRow("work address, nothing answered")
        << QByteArray("pushButton_3") << QList<Fault>{Fault::hangUp(100)}
        << noContact + Lines{notReset};
    QTest::newRow("work address, three bytes")
        << QByteArray("pushButton_3") << QList<Fault>{Fault::hangUp(30, 3)}
        << noContact + Lines{notReset};
    QTest::newRow("light mode") << QByteArray("pushButton_3") << QList<Fault>{ok, Fault::hangUp(0)}
                                << Lines{alarmTitle, contact,
                                         line(Kind::Error,
                                              QStringLiteral("Режим не установлен: ") + gone),
                                         notReset};
    QTest::newRow("waiting for the measurement")
        << QByteArray("pushButton_4") << QList<Fault>{ok, Fault::hangUp(400, 64)} << noTemperature;
    QTest::newRow("temperature, half a reply")
        << QByteArray("pushButton_4") << QList<Fault>{ok, ok, Fault::hangUp(50, 4)}
        << noTemperature;
    QTest::newRow("reset") << QByteArray("pushButton_version")
                           << QList<Fault>{ok, ok, Fault::hangUp(100)} << versionRead;
    QTest::newRow("reset, half a reply")
        << QByteArray("pushButton_version") << QList<Fault>{ok, ok, Fault::hangUp(20, 7)}
        << versionRead;
    QTest::newRow("before the operation")
        << QByteArray("pushButton_3") << QList<Fault>{}
        << Lines{alarmTitle,
                 line(Kind::Error, QStringLiteral("Не удалось открыть порт %1 (отключён или занят "
                                                  "другой программой)"))};
}

// An unplugged adapter fails every wait at once; the window must neither hang nor spin on it.
void tst_LineFaults::unplugged()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<Fault>, faults);
    QFETCH(Lines, lines);

    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    if (faults.isEmpty())
        h.device.hangUp();
    h.device.enqueue(faults);
    if (lines.last().text.contains(QLatin1String("%1")))
        lines.last().text = lines.last().text.arg(h.device.portName());

    const double cpuBefore = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    h.click(button.constData());
    const qint64 elapsed = timer.elapsed();
    const double cpu = threadCpuMs() - cpuBefore;
    qInfo("%.1f ms of CPU over %lld ms", cpu, elapsed);

    QCOMPARE(h.newLines(), lines);
    QVERIFY(!h.device.isOpen());
    QVERIFY(h.controlsEnabled());
    QVERIFY(!windowPortOpen(h));
    // A wait that spins costs hundreds of ms in every window; painting the log lines has been
    // seen to take 110 ms of CPU on a loaded machine, so the budget sits between the two.
    QVERIFY2(cpu < cpuBudgetMs(200), qPrintable(QStringLiteral("%1 ms of CPU").arg(cpu)));
}

void tst_LineFaults::portHeldByAnotherProgram()
{
    WindowHarness h;
    QVERIFY(h.readSerialNumber());
    const QString name = h.device.portName();
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-port"), name});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    const LogLine refused =
        line(Kind::Error,
             QStringLiteral("Не удалось открыть порт %1 (отключён или занят другой программой)")
                 .arg(name));
    h.click("pushButton_3");
    QCOMPARE(h.newLines(), (Lines{alarmTitle, refused}));
    h.click("pushButton_request");
    QCOMPARE(h.newLines(), (Lines{requestTitle, refused}));
    QVERIFY(h.controlsEnabled());
    QVERIFY(h.device.receivedBytes().isEmpty());

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 0);
    h.click("pushButton_request");
    QCOMPARE(h.newLines(),
             (Lines{requestTitle,
                    line(Kind::Success, QStringLiteral("Серийный номер: 0123 4567 89AB CDEF"))}));
}

// A line that takes no data from the very first byte: nothing of the work-address request can
// have reached the luminaire, so there is nothing to put back.
void tst_LineFaults::firstWriteFails()
{
    WindowHarness h;
    PtyPair pty;
    QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
    const int jam = jamLine(pty.slavePath());
    QVERIFY(jam >= 0);
    h.selectPort(pty.slavePath());
    h.setField(QStringLiteral("0123 4567 89AB CDEF"));

    h.click("pushButton_3");

    QCOMPARE(
        h.newLines(),
        (Lines{alarmTitle,
               line(Kind::Error, QStringLiteral("Не удалось установить связь со светильником: ") +
                                     Texts::writeFailed)}));
    QVERIFY(h.controlsEnabled());
    QVERIFY(!windowPortOpen(h));
    QVERIFY(!PtyEnd(pty.masterFd()).drain().contains(':'));
    ::close(jam);
}

// Another program on the port, as the operator might have left a terminal open: opens it the
// way the tool does and keeps it until its standard input closes.
static int holdPort(const char *name)
{
    QSerialPort port(QString::fromLocal8Bit(name));
    if (!port.open(QIODevice::ReadWrite)) {
        fprintf(stderr, "cannot hold %s: %s\n", name, qPrintable(port.errorString()));
        return 1;
    }
    fputs("held\n", stdout);
    fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-port") == 0) {
        QCoreApplication app(argc, argv);
        return holdPort(argv[2]);
    }
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_LineFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linefaults.moc"
