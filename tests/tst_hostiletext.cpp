/*
 * Puts a shared table of awkward texts through the direct check, the command line, the main
 * window's line edits and the register window's table. The rows come from texts_data(), and an
 * empty refusal in a row sends a test down its accepting branch, where the stored text must equal
 * the input. Command-line tests run the program as a child process against a simulated device and
 * a temporary data home, then look at exit code, error output, line traffic and register file.
 * Window tests work in one temporary directory with a database per row. Separate tests cover
 * technician names, the server setting and CSV cells filled from values nobody typed.
 */
#include "enteredtext.h"
#include "luminaireregister.h"
#include "luminairetablemodel.h"
#include "operatortexts.h"
#include "programrun.h"
#include "registerbacklog.h"
#include "registerwindow.h"
#include "serversetting.h"
#include "windowharness.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// Texts a hostile or unlucky person types or pastes, through every place the tool takes text in:
// each is refused where it enters, with the reason, or kept and handed on exactly.
class tst_HostileText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    // Qt Test finds a test's rows by the name of the slot plus "_data", so these one-line
    // forwarders are what let several tests run the same table.
    void checkedOnce_data() { texts_data(); }
    void checkedOnce();
    void cliOptions_data() { texts_data(); }
    void cliOptions();
    void cliUndecodableArgument();
    void technicianName_data();
    void technicianName();
    void windowField_data() { texts_data(); }
    void windowField();
    void registerWindowCell_data() { texts_data(); }
    void registerWindowCell();
    void serverSetting();
    void everyCsvCellGuarded();

private:
    // Lives as long as the test object, so files from earlier rows are still there; tests must
    // pick a file name of their own for each row or they would read an earlier row's text.
    QTemporaryDir m_dir;
};

namespace {

// The register key looked up after an operation has recorded the simulated luminaire. It is the
// binary form of the digits given to --serial in technicianName().
const QByteArray serialNumber = QByteArray::fromHex("0123456789ABCDEF");

enum class Field { Place, Note };

// Groups digits with the Russian locale's own separator, so 1048576 comes out in three groups; a
// separator typed by hand here could differ from it and fail the comparison.
QString russian(qsizetype n)
{
    return QLocale(QLocale::Russian).toString(n);
}

QString at(int column)
{
    return QStringLiteral("позиции %1").arg(column);
}

// Redirecting XDG_DATA_HOME puts the child's register under dataHome instead of the user's own
// data, and gives the tests a known path to look for it.
QProcessEnvironment cliEnvironment(const QString &dataHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    return environment;
}

// The text as a CSV cell holds it, for texts that need no quotes.
QString csvCell(const QString &text)
{
    // Only the first character decides: "=HYPERLINK(1)" is expected with an apostrophe before it,
    // while the tab inside "щит\t3" leaves that text as it is.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front()) ? QLatin1Char('\'') + text
                                                                   : text;
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace that holds
// the enum.
Q_DECLARE_METATYPE(Field)

void tst_HostileText::initTestCase()
{
    useTestSettings();
}

void tst_HostileText::texts_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    // Empty when the text is taken.
    QTest::addColumn<QString>("refusal");

    using namespace Expected;
    // The semicolon is also the CSV separator, which is why registerWindowCell() has an exception
    // for texts containing one.
    QTest::newRow("Cyrillic with punctuation")
        << Field::Place << QStringLiteral("Корпус 2; «этаж» 3, щит №4") << QString();
    // A tab is a control character too, yet it is taken, unlike the bell and escape below.
    QTest::newRow("tab") << Field::Note << QStringLiteral("щит\t3") << QString();
    QTest::newRow("formula") << Field::Place << QStringLiteral("=HYPERLINK(1)") << QString();
    QTest::newRow("minus first") << Field::Note << QStringLiteral("-2+3") << QString();
    QTest::newRow("at first") << Field::Place << QStringLiteral("@SUM(A1)") << QString();
    // Outside the Basic Multilingual Plane a character is two code units, and counted once.
    QTest::newRow("200 astral characters")
        << Field::Place << QString::fromUtf8("\xF0\x9F\x94\xA6").repeated(200) << QString();
    // Right-to-left letters alone are taken; what the rows below refuse are the invisible
    // direction marks.
    QTest::newRow("Arabic, direction from the letters")
        << Field::Note << QStringLiteral("щит مخرج 3") << QString();

    // Positions count from 1: three letters, then the NUL at 4. It is joined on as a QChar because
    // "\0" followed by the digit 3 in a literal would be read as the single octal escape \03.
    QTest::newRow("NUL") << Field::Place << QStringLiteral("Щит") + QChar(0) + QStringLiteral("3")
                         << refusedCharacter(placeField, at(4), "нулевой символ", "U+0000");
    QTest::newRow("bell") << Field::Note << QStringLiteral("a\a")
                          << refusedCharacter(noteField, at(2), "управляющий символ", "U+0007");
    QTest::newRow("escape") << Field::Place << QStringLiteral("\x1b[31m")
                            << refusedCharacter(placeField, at(1), "управляющий символ", "U+001B");
    // U+0085 is also Unicode's next-line character, but the refusal expected is the one for
    // control characters, not the one for line breaks.
    QTest::newRow("C1 control") << Field::Place << QStringLiteral("a") + QChar(0x85)
                                << refusedCharacter(placeField, at(2), "управляющий символ",
                                                    "U+0085");
    QTest::newRow("right-to-left override")
        << Field::Place << QStringLiteral("щит") + QChar(0x202E) + QStringLiteral("3 жатэ")
        << refusedCharacter(placeField, at(4), "невидимый знак направления текста", "U+202E");
    QTest::newRow("first-strong isolate")
        << Field::Note << QChar(0x2068) + QStringLiteral("x")
        << refusedCharacter(noteField, at(1), "невидимый знак направления текста", "U+2068");
    // "этаж 3" is six characters, so the break is at position 7.
    QTest::newRow("line break in a place") << Field::Place << QStringLiteral("этаж 3\nэтаж 4")
                                           << refusedLineBreak(placeField, at(7), "U+000A");
    QTest::newRow("line separator in a place")
        << Field::Place << QStringLiteral("a") + QChar(0x2028)
        << refusedLineBreak(placeField, at(2), "U+2028");
    // A note may run over lines, and both kinds of line ending must come back unchanged, not
    // normalised to one.
    QTest::newRow("note over lines")
        << Field::Note << QStringLiteral("первая\r\nвторая\nтретья") << QString();
    QTest::newRow("NUL on a note's second line")
        << Field::Note << QStringLiteral("первая\r\nвт") + QChar(0) + QStringLiteral("орая")
        << refusedCharacter(noteField, QStringLiteral("строке 2, позиции 3"), "нулевой символ",
                            "U+0000");
    QTest::newRow("unpaired surrogate")
        << Field::Note << QStringLiteral("ab") + QChar(0xD83D)
        << refusedCharacter(noteField, at(3), "обрывок символа (половина суррогатной пары)",
                            "U+D83D");
    QTest::newRow("non-character")
        << Field::Place << QStringLiteral("x") + QChar(0xFFFF)
        << refusedCharacter(placeField, at(2), "код, не обозначающий символа", "U+FFFF");
    // Adding an empty QString turns the QChar into a QString, the exact type the column demands.
    QTest::newRow("replacement character")
        << Field::Place << QChar(0xFFFD) + QString()
        << refusedCharacter(placeField, at(1),
                            "знак замены (на его месте был символ, который не удалось прочитать)",
                            "U+FFFD");
    // One past the limit of 200. Together with the 200 astral characters, which are 400 code units
    // and are taken, this pins down that characters are counted.
    QTest::newRow("place of 201") << Field::Place << QStringLiteral("ж").repeated(201)
                                  << refusedLength(placeField, QStringLiteral("201 знак"),
                                                   QStringLiteral("200"));
    QTest::newRow("1 MB note") << Field::Note << QStringLiteral("a").repeated(1 << 20)
                               << refusedLength(noteField, russian(1 << 20) + " знаков",
                                                russian(2000));
}

// The one check every entrance uses.
void tst_HostileText::checkedOnce()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // The check returns the reason, or an empty string for a text it takes, so one comparison
    // covers both outcomes.
    QCOMPARE(EnteredText::check(text, field == Field::Place ? EnteredText::Field::Place
                                                            : EnteredText::Field::Note),
             refusal);
}

// Refused before the port is opened: exit 2, nothing on the line, nothing in the register.
void tst_HostileText::cliOptions()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // A command line carries neither a NUL nor more than 128 KiB in one argument, and encodes what
    // is no character as something else.
    if (text.contains(QChar(0)) || text.size() > 100000 || text.contains(QChar(0xD83D)))
        QSKIP("no command line carries this text");
    // A fresh data home for each row, so a register file found afterwards can only come from this
    // run.
    QTemporaryDir home;
    SimDevice device;
    ProgramRun cli(
        QStringLiteral(TALVERA_CLI),
        {"--port", device.portName(), field == Field::Place ? "--place" : "--note", text, "serial"},
        cliEnvironment(home.path()));
    QVERIFY(cli.process().waitForFinished(30000));
    const QString registerFile = home.filePath(QStringLiteral("talvera/register.sqlite"));
    if (!refusal.isEmpty()) {
        QCOMPARE(cli.process().exitCode(), 2);
        QVERIFY(QString::fromUtf8(cli.process().readAllStandardError()).contains(refusal));
        QVERIFY(device.receivedBytes().isEmpty());
        QVERIFY(!QFile::exists(registerFile));
        return;
    }
    QCOMPARE(cli.process().exitCode(), 0);
    LuminaireRegister r;
    QVERIFY(r.open(registerFile));
    // Opened by the test itself after the program has ended, so the comparison sees what reached
    // the disk.
    const auto l = r.luminaire(serialNumber);
    QVERIFY(l);
    QCOMPARE(field == Field::Place ? l->place : l->note, text);
}

// Bytes that are no UTF-8 (here the encoding of a lone surrogate) arrive as replacement characters
// and are refused, rather than stored as what the person never typed.
void tst_HostileText::cliUndecodableArgument()
{
    QTemporaryDir home;
    QProcess shell;
    shell.setProcessEnvironment(cliEnvironment(home.path()));
    // A QString argument could not carry these raw bytes, so the shell's printf makes them: octal
    // 355 240 200 is ED A0 80, the encoding of U+D800. After -c and the script, the next argument
    // becomes $0, here the program's path, and exec replaces the shell so that the exit code is
    // the program's own.
    shell.start(QStringLiteral("sh"),
                {"-c",
                 QStringLiteral("exec \"$0\" --port none --place \"$(printf 'a\\355\\240\\200')\" "
                                "serial"),
                 QStringLiteral(TALVERA_CLI)});
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 2);
    // The "a" is position 1, so the first replacement character is at 2. Several may follow,
    // depending on how the three bytes are decoded, and the test does not count them.
    const QString told = QString::fromUtf8(shell.readAllStandardError());
    QVERIFY2(told.contains(Expected::placeField + QStringLiteral(": в позиции 2 знак замены")),
             qPrintable(told));
}

void tst_HostileText::technicianName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");

    using namespace Expected;
    QTest::newRow("escape") << QStringLiteral("\x1b[31mИванов")
                            << refusedCharacter(technicianField, at(1), "управляющий символ",
                                                "U+001B");
    // The refusal names the first character of the pair, the CR at position 7 after six letters.
    QTest::newRow("CR LF") << QStringLiteral("Иванов\r\nПетров")
                           << refusedLineBreak(technicianField, at(7), "U+000D");
    QTest::newRow("right-to-left override")
        << QStringLiteral("Иванов ") + QChar(0x202E) + QStringLiteral("ртеП")
        << refusedCharacter(technicianField, at(8), "невидимый знак направления текста", "U+202E");
    // Each letter is two bytes in UTF-8, so this is 120,000 bytes and still fits under the 128 KiB
    // limit for one argument; far longer and the program could not be started.
    QTest::newRow("60,000 characters")
        << QStringLiteral("ж").repeated(60000)
        << refusedLength(technicianField, russian(60000) + QStringLiteral(" знаков"),
                         QStringLiteral("100"));
    // The string is not empty by length, but nothing in it can be seen, so it counts as blank.
    QTest::newRow("zero-width only")
        << QString(QChar(0x200B)) + QChar(0x200B) << refusedBlank(technicianField);
}

// The check's technician goes onto the certificate and the team's server: refused before the
// port is opened, exit 2, nothing on the line.
void tst_HostileText::technicianName()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QTemporaryDir home;
    SimDevice device;
    ProgramRun cli(QStringLiteral(TALVERA_CLI),
                   {"--port", device.portName(), "--serial", "0123456789ABCDEF", "--confirm", "yes",
                    "--technician", name, "--no-register", "check"},
                   cliEnvironment(home.path()));
    QVERIFY(cli.process().waitForFinished(30000));
    QCOMPARE(cli.process().exitCode(), 2);
    // The whole error output is compared, so an extra warning beside the refusal would fail the
    // test as well.
    QCOMPARE(QString::fromUtf8(cli.process().readAllStandardError()),
             QStringLiteral("talvera-cli: ") + refusal + QLatin1Char('\n'));
    QVERIFY(device.receivedBytes().isEmpty());
}

// The window keeps a refused text in its field, says why beside it, and records nothing.
void tst_HostileText::windowField()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString path =
        m_dir.filePath(QStringLiteral("window-%1.sqlite").arg(QTest::currentDataTag()));
    WindowHarness h;
    h.window.useRegister(path);
    // isVisible() is false for a child of a window that is not shown, so without this the check on
    // the problem label would mean nothing.
    h.window.show();
    // Reading the serial number first gives the register an entry for this luminaire; the lookup
    // below needs one even when the text is refused.
    QVERIFY(h.readSerialNumber());
    auto *edit =
        h.window.findChild<QLineEdit *>(field == Field::Place ? Widget::place : Widget::note);
    auto *problem = h.window.findChild<QLabel *>(QStringLiteral("label_typedProblem"));
    QVERIFY(edit && problem);
    edit->setText(text);
    // setText() alone does not signal that editing is finished; the Return key does.
    QTest::keyClick(edit, Qt::Key_Return);
    // A line holds no more than its longest text: a paste beyond it is cut, and still refused.
    const bool cut = text.size() > edit->maxLength();
    QCOMPARE(edit->text(), text.left(edit->maxLength()));
    LuminaireRegister r;
    QVERIFY(r.open(path));
    const auto l = r.luminaire(serialNumber);
    QVERIFY(l);
    const QString stored = field == Field::Place ? l->place : l->note;
    if (!refusal.isEmpty()) {
        QVERIFY(problem->isVisible());
        // The expected refusal was built with the full text's length, but the field held only the
        // cut text. The part up to the first comma is therefore left out and the rest must match.
        if (cut)
            QCOMPARE(problem->text().section(QLatin1Char(','), 1),
                     refusal.section(QLatin1Char(','), 1));
        else
            QCOMPARE(problem->text(), refusal);
        QCOMPARE(stored, QString());
        return;
    }
    QVERIFY(!problem->isVisible());
    QCOMPARE(stored, text);
}

// A cell of the register window's table: a refused text is written nowhere and the window says
// why; a text taken is stored, and exported to CSV, exactly.
void tst_HostileText::registerWindowCell()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString path =
        m_dir.filePath(QStringLiteral("cell-%1.sqlite").arg(QTest::currentDataTag()));
    {
        // The inner scope destroys this register before the window opens the same file. It leaves
        // exactly one luminaire, which makes row 0 below the right one.
        LuminaireRegister seeded;
        QVERIFY(seeded.open(path));
        QVERIFY(seeded.record(sampleOperation(1)));
    }
    MainWindow window;
    window.useRegister(path);
    window.show();
    window.findChild<QAction *>(QStringLiteral("action_register"))->trigger();
    // Looked up after the action has been triggered, since that is what brings up the register
    // window.
    auto *registerWindow = window.findChild<RegisterWindow *>();
    QVERIFY(registerWindow);
    auto *table = registerWindow->findChild<QTableView *>(QStringLiteral("tableView_luminaires"));
    QVERIFY(table && table->model()->rowCount() == 1);
    const int column =
        field == Field::Place ? LuminaireTableModel::Place : LuminaireTableModel::Note;
    const QModelIndex cell = table->model()->index(0, column);
    // Writing through the model bypasses any cell editor, so the model gets the text uncut and has
    // to refuse it by returning false.
    QCOMPARE(table->model()->setData(cell, text), refusal.isEmpty());

    // A second register object on the same file shows what was stored, not what the table model
    // holds in memory.
    LuminaireRegister r;
    QVERIFY(r.open(path));
    const QByteArray serial = sampleOperation(1).serialNumber;
    const auto l = r.luminaire(serial);
    QVERIFY(l);
    const QString stored = field == Field::Place ? l->place : l->note;
    if (!refusal.isEmpty()) {
        const QString told =
            registerWindow->findChild<QLabel *>(QStringLiteral("label_status"))->text();
        QVERIFY2(told.contains(refusal), qPrintable(told));
        QCOMPARE(stored, QString());
        return;
    }
    QCOMPARE(stored, text);
    QBuffer csv;
    QVERIFY(csv.open(QIODevice::WriteOnly));
    QVERIFY(r.exportLuminairesCsv(&csv));
    // Row 0 is the header. value() gives an empty string if the data row is absent, so the test
    // then fails with a message instead of an assertion.
    const QString row = QString::fromUtf8(csv.data()).split(QStringLiteral("\r\n")).value(1);
    // Plain splitting cannot recover a cell that contains the separator or a line break: "Корпус
    // 2; «этаж» 3, щит №4" would fall into two pieces. Such texts are checked only as far as
    // storage.
    QVERIFY2(row.split(QLatin1Char(';')).contains(csvCell(text)) || text.contains(';') ||
                 text.contains('\n'),
             qPrintable(row.left(200)));
}

// The server dialog's setting, the settings file and --register alike.
void tst_HostileText::serverSetting()
{
    const QString start = QStringLiteral("host=db application_name=");
    // The same string with an ordinary value has no problem, so the refusals below are down to
    // what is appended.
    QVERIFY(ServerSetting(start + QStringLiteral("talvera")).problem().isEmpty());
    const ServerSetting overridden(start + QChar(0x202E) + QStringLiteral("x"));
    QVERIFY(overridden.problem().contains(QStringLiteral("U+202E")));
    // White space separates settings in such a connection string, so a line break inside one value
    // could start a second host setting.
    QVERIFY(!ServerSetting(start + QStringLiteral("a\nhost=evil")).problem().isEmpty());
    QVERIFY(!ServerSetting(start + QStringLiteral("a").repeated(1 << 20)).problem().isEmpty());
}

// Whatever the luminaire, the computer or its user account are called, a spreadsheet shows it as
// text: every text cell of every export is guarded, not only the typed ones.
void tst_HostileText::everyCsvCellGuarded()
{
    const QString path = m_dir.filePath(QStringLiteral("guarded.sqlite"));
    LuminaireRegister r;
    QVERIFY(r.open(path));
    // The four values begin with the four different printable formula characters. They are set on
    // the record directly, since no entry field takes them.
    OperationRecord operation = sampleOperation(1);
    operation.port = QStringLiteral("=cmd|' /C calc'!A0");
    operation.host = QStringLiteral("+host");
    operation.user = QStringLiteral("@user");
    operation.firmwareVersion = QStringLiteral("-1");
    QVERIFY(r.record(operation));
    QBuffer history;
    QVERIFY(history.open(QIODevice::WriteOnly));
    QVERIFY(r.exportHistoryCsv(&history, {operation.serialNumber}));
    // Splitting on semicolons works here because none of the four values contains one.
    const QStringList cells =
        QString::fromUtf8(history.data()).split(QStringLiteral("\r\n")).value(1).split(';');
    for (const QString &hostile :
         {operation.port, operation.host, operation.user, *operation.firmwareVersion})
        QVERIFY2(cells.contains(QLatin1Char('\'') + hostile), qPrintable(cells.join(';')));
    QBuffer luminaires;
    QVERIFY(luminaires.open(QIODevice::WriteOnly));
    QVERIFY(r.exportLuminairesCsv(&luminaires));
    // The semicolons on both sides show that '-1 is a whole cell; a version that looks like a
    // number is guarded too.
    QVERIFY(QString::fromUtf8(luminaires.data()).contains(QStringLiteral(";'-1;")));
}

QTEST_MAIN(tst_HostileText)
#include "tst_hostiletext.moc"
