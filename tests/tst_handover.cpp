/*
 * Checks the papers a customer receives: the wording of an operation's outcome, the handover
 * report and the check certificates. Records are built by hand with answered() and check(), turned
 * into ResultWords for the report's rows, written as PDF into a temporary directory and read back
 * with pdfText(). The assertions thus work on the printed text, split into pages at form feeds.
 * They look for counts, dates and phrases that must be there, and for things that must not:
 * decimal points, an outdated due date, the names of the user and the host.
 */
#include "checkcertificate.h"
#include "checktexts.h"
#include "handoverreport.h"
#include "operatortexts.h"
#include "pdftext.h"
#include "resultwords.h"
#include "serialnumber.h"
#include "windowharness.h"
#include "workplace.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An operation the luminaire answered. addressReset has three states: true for reset, false for
// left at the work address, and no value where the outcome is unknown, as when the adapter is lost
// midway.
OperationRecord answered(const QList<OperationRecord::Entry> &entries,
                         std::optional<bool> addressReset = true)
{
    OperationRecord r;
    r.answered = true;
    r.addressReset = addressReset;
    r.entries = entries;
    return r;
}

// A check by a plan of two steps: the temperature within -20…70 °C, 2 °C from a limit a remark,
// and the standby mode. No temperature read: the check was not completed.
CheckRecord check(std::optional<double> celsius)
{
    CheckStep temperature;
    temperature.kind = CheckStep::Kind::Temperature;
    temperature.minimum = -20;
    temperature.maximum = 70;
    temperature.band = 2;
    temperature.celsius = celsius;
    // judge() comes after the limits, the band and the reading are filled in, since it has those
    // to go by.
    temperature.judge();
    CheckStep mode;
    mode.kind = CheckStep::Kind::Mode;
    mode.mode = 30;
    // The mode counts as set only when a temperature was given, so a check without a reading has
    // both of its steps undone.
    mode.modeSet = celsius.has_value();
    mode.judge();
    CheckRecord c;
    c.serialNumber = QByteArray::fromHex("0102030405060708");
    c.checked = QDateTime(QDate(2024, 5, 20), QTime(10, 0));
    c.planName = QStringLiteral("Годовая");
    c.planVersion = QStringLiteral("1");
    // 365 days after 20.05.2024 is 20.05.2025, the due date that everyStanding() gives the rows
    // that passed.
    c.intervalDays = 365;
    c.technician = QStringLiteral("Анна Петрова");
    c.steps = {temperature, mode};
    return c;
}

// A figure with a decimal point: never on the customer's papers. Dates and versions have more
// than one digit after their points.
const QRegularExpression decimalPoint(QStringLiteral("\\d\\.\\d(?!\\d)"));

} // namespace

// The report a customer signs: read back as a person reads it, page by page.
class tst_Handover : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the test slots, so the test settings are in place
    // before any record or report is made.
    void initTestCase() { useTestSettings(); }
    void resultInWords_data();
    void resultInWords();
    void manyLuminaires();
    void everyStanding();
};

void tst_Handover::resultInWords_data()
{
    QTest::addColumn<OperationRecord>("operation");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("kind");

    using E = OperationRecord::Entry;
    // Entries shared by the rows below. They tell what was tried and that contact was made, so the
    // expected words hang on the entries that differ and on addressReset.
    const E title{LogKind::Title, Expected::modeTitle + Expected::lightAlarm};
    const E contact{LogKind::Info, Expected::contact};
    const E reset{LogKind::Info, Expected::addressReset};
    QTest::newRow("done") << answered(
                                 {title,
                                  contact,
                                  {LogKind::Success,
                                   Expected::changedMode(Expected::lightOff, Expected::lightAlarm)},
                                  reset})
                          << Expected::resultFine << int(ResultWords::Fine);
    QTest::newRow("no answer at the work address")
        << answered(
               {title, contact, {LogKind::Error, Expected::modeNotSet + Expected::noAnswer}, reset})
        << Expected::resultNoAnswer << int(ResultWords::Fault);
    // Both the operation and the address reset fail on writing, and whether the address was reset
    // is unknown. That makes the operation Unfinished, where a luminaire that fails to answer is a
    // Fault.
    QTest::newRow("adapter pulled out mid-operation")
        << answered({title,
                     contact,
                     {LogKind::Error, Expected::modeNotSet + Expected::writeFailed},
                     {LogKind::Warning, Expected::resetFailed + Expected::writeFailed}},
                    std::nullopt)
        << Expected::resultAdapterLost << int(ResultWords::Unfinished);
    QTest::newRow("noise") << answered({title,
                                        contact,
                                        {LogKind::Error, Expected::modeNotSet + Expected::checksum},
                                        reset})
                           << Expected::resultNoise << int(ResultWords::Fault);
    QTest::newRow("garbled") << answered({title,
                                          contact,
                                          {LogKind::Error,
                                           Expected::temperatureNotRead + Expected::unreadable},
                                          reset})
                             << Expected::resultGarbled << int(ResultWords::Fault);
    // The luminaire's own reason is kept: the text for status 8 follows the words for a refusal.
    QTest::newRow("refused by the luminaire")
        << answered({title,
                     contact,
                     {LogKind::Error,
                      Expected::modeNotSet + Expected::deviceError + Expected::statusText(8)},
                     reset})
        << Expected::resultRefused + Expected::statusText(8) << int(ResultWords::Fault);
    // The mode itself was kept successfully, yet the luminaire still sits at the work address.
    // That outweighs the success and makes a Fault.
    QTest::newRow("left at the work address")
        << answered({title,
                     contact,
                     {LogKind::Success, Expected::keptMode(Expected::lightAlarm)},
                     {LogKind::Warning, Expected::resetFailed + Expected::noAnswer}},
                    false)
        << Expected::resultAddressNotReset << int(ResultWords::Fault);
    // A warning with the address reset is a Remark, not a Fault: the luminaire works but cannot
    // tell its version.
    QTest::newRow("early firmware") << answered({{LogKind::Title, Expected::versionTitle},
                                                 contact,
                                                 {LogKind::Warning, Expected::versionNotSupported},
                                                 reset})
                                    << Expected::resultNoVersion << int(ResultWords::Remark);
}

// What the last operation came to, said as what happened, never a bare "ошибка".
void tst_Handover::resultInWords()
{
    QFETCH(OperationRecord, operation);
    QFETCH(QString, words);
    QFETCH(int, kind);

    const ResultWords result(operation);
    QCOMPARE(result.text(), words);
    QCOMPARE(int(result.kind()), kind);
}

// A day's round of 300 luminaires: every row whole on one page, the column titles on every page,
// numbered pages, totals and signatures at the end, decimal commas, and nothing of the computer.
void tst_Handover::manyLuminaires()
{
    constexpr int Count = 300;
    QList<HandoverReport::Row> rows;
    for (int i = 0; i < Count; ++i) {
        HandoverReport::Row row;
        LuminaireRecord &l = row.luminaire;
        // The leading 1 keeps the hexadecimal text at 16 digits, which makes eight bytes. Row 299
        // gives 100000000000012B, and no two rows share a number.
        l.serialNumber = QByteArray::fromHex(QByteArray::number(0x1000'0000'0000'0000 + i, 16));
        l.place = QStringLiteral("Корпус %1, этаж %2, коридор у лестницы").arg(i / 30).arg(i % 10);
        // Every seventh note runs over several lines; its end names its row.
        l.note = i % 7 == 0 ? QStringLiteral("заменить плафон, проверить крепление и подводку "
                                             "питания, согласовать с главным инженером; "
                                             "конец-%1")
                                  .arg(i)
                            : QStringLiteral("конец-%1").arg(i);
        l.firmwareVersion = QStringLiteral("1.04");
        l.mode = 30;
        // Gives 21.5, 22.5 and 23.5 in turn; the first and the last are looked for below as 21,5
        // and 23,5.
        l.temperature = 21.5 + i % 3;
        l.lastSeen = QDateTime(QDate(2024, 5, 14), QTime(9, 0)).addSecs(60 * i);
        // Rows 3, 13, 23 and so on failed to read the temperature. The others carry a log text
        // with 21.5, whose decimal point must not reach the report.
        row.result = ResultWords(
            answered({{LogKind::Title, Expected::temperatureTitle},
                      {i % 10 == 3 ? LogKind::Error : LogKind::Success,
                       i % 10 == 3 ? Expected::temperatureNotRead + Expected::noAnswer
                                   : Expected::temperatureShown.arg(QStringLiteral("21.5"))}}));
        rows.append(row);
    }
    HandoverReport::Heading heading;
    heading.site = QStringLiteral("Бизнес-центр «Север»");
    heading.period = Period(QDate(2024, 5, 1), QDate(2024, 5, 31));
    heading.date = QDate(2024, 5, 31);
    HandoverReport report(rows, heading);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("передача.pdf"));
    QVERIFY2(report.writePdf(path), qPrintable(report.errorString()));

    const QString text = pdfText(path);
    QStringList pages = text.split(QLatin1Char('\f'));
    // A form feed after the last page leaves an empty piece at the end of the split, which would
    // be counted as a page.
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    const int total = int(pages.size());
    // At least three pages give the loop below a first, a middle and a last page to check.
    QVERIFY2(total >= 3, qPrintable(text));
    QCOMPARE(report.pageCount(), total);

    QVERIFY(pages.first().contains(Expected::handoverTitle));
    QVERIFY(pages.first().contains(QStringLiteral("Объект: Бизнес-центр «Север»")));
    QVERIFY(pages.first().contains(QStringLiteral("Период: с 01.05.2024 по 31.05.2024")));
    QVERIFY(pages.first().contains(QStringLiteral("Дата: 31.05.2024")));
    for (int page = 0; page < total; ++page) {
        QVERIFY2(pages.at(page).contains(Expected::pageOf(page + 1, total)),
                 qPrintable(pages.at(page)));
        // The last page may hold the totals and signatures alone.
        if (page < total - 1 || pages.at(page).contains(QStringLiteral("конец-")))
            for (const QString &title : Expected::handoverHeaders)
                QVERIFY2(pages.at(page).contains(title), qPrintable(title));
    }
    // Each row whole on one page: its serial number and the end of its note together.
    const QRegularExpression ending(QStringLiteral("конец-(\\d+)"));
    for (int i = 0; i < Count; ++i) {
        const QString serial = SerialNumber::shown(rows.at(i).luminaire.serialNumber);
        QVERIFY2(text.count(serial) == 1, qPrintable(serial + QLatin1Char('\n') + text.left(4000)));
        // The count above ends the test unless the serial number is in the text, so a page holding
        // it is found and onPage can be dereferenced.
        const auto onPage = std::find_if(pages.cbegin(), pages.cend(),
                                         [&](const QString &p) { return p.contains(serial); });
        // The space or line break after the number matters: without it, конец-1 would also be
        // found in конец-12.
        QVERIFY2(onPage->contains(QStringLiteral("конец-%1 ").arg(i)) ||
                     onPage->contains(QStringLiteral("конец-%1\n").arg(i)),
                 qPrintable(serial));
    }
    // With each ending already found beside its serial number, exactly 300 matches rule out a note
    // printed twice.
    QCOMPARE(text.count(ending), Count);
    QVERIFY(text.contains(QStringLiteral("21,5")) && text.contains(QStringLiteral("23,5")));
    QVERIFY(!text.contains(QStringLiteral("21.5")));
    QVERIFY(text.contains(QStringLiteral("ответил")));
    QVERIFY(text.contains(Expected::lightStandby));
    const QString &last = pages.last();
    // The first figure counts the rows. No row here was given a verdict, so all 300 fall under the
    // last figure, the luminaires not yet checked.
    QVERIFY2(last.contains(Expected::handoverTotals(300, 0, 0, 0, 0, 0, 300)), qPrintable(last));
    QVERIFY(last.contains(Expected::handedOver) && last.contains(Expected::received));
    // Nothing of where it was made.
    QVERIFY(!text.contains(Workplace::user()));
    QVERIFY(!text.contains(Workplace::host()));
    QVERIFY(!text.contains(dir.path()));
}

// One luminaire of each standing on the report's day, and the certificates of their checks: each
// counted and said apart, in the customer's words and figures.
void tst_Handover::everyStanding()
{
    const QDate day(2024, 5, 31);
    const auto row = [](const QString &place, std::optional<Verdict> verdict, const QDate &due,
                        std::optional<ResultWords> result) {
        HandoverReport::Row r;
        // The place doubles as the serial number: its letters become hex digits, cut to 16, or
        // eight bytes. "fit" gives 66 69 74, so each row has its own number.
        r.luminaire.serialNumber = QByteArray::fromHex(place.toLatin1().toHex().left(16));
        r.luminaire.place = place;
        r.luminaire.firmwareVersion = QStringLiteral("1.04");
        r.luminaire.temperature = 25;
        r.luminaire.lastSeen = QDateTime(QDate(2024, 5, 20), QTime(10, 0));
        r.luminaire.lastVerdict = verdict;
        r.luminaire.nextDue = due;
        r.result = result;
        return r;
    };
    // The log is left empty, so the words for the result have to come from the check record.
    const auto checked = [](const CheckRecord &c) {
        OperationRecord operation = answered({});
        operation.kind = OperationKind::Check;
        operation.check = c;
        return ResultWords(operation);
    };
    // Against limits of -20 to 70 with a band of 2: 25 is well inside, 68.5 is 1.5 from the upper
    // limit and earns a remark, 85 is beyond it, and no reading leaves the check incomplete. The
    // verdicts are confirmed first, so that a later failure points to the printing.
    const QList<CheckRecord> checks{check(25), check(68.5), check(85), check(std::nullopt)};
    QCOMPARE(checks.at(0).verdict(), Verdict::Fit);
    QCOMPARE(checks.at(1).verdict(), Verdict::FitWithRemarks);
    QCOMPARE(checks.at(2).verdict(), Verdict::NotFit);
    QCOMPARE(checks.at(3).verdict(), Verdict::NotChecked);
    // The luminaire found not fit had passed before: its old due date lies ahead.
    const QList<HandoverReport::Row> rows{
        row(QStringLiteral("fit"), Verdict::Fit, QDate(2025, 5, 20), checked(checks.at(0))),
        row(QStringLiteral("remarks"), Verdict::FitWithRemarks, QDate(2025, 5, 20),
            checked(checks.at(1))),
        row(QStringLiteral("notfit"), Verdict::NotFit, QDate(2024, 12, 1), checked(checks.at(2))),
        row(QStringLiteral("notrun"), Verdict::NotChecked, QDate(), checked(checks.at(3))),
        row(QStringLiteral("overdue"), Verdict::Fit, QDate(2024, 5, 1), ResultWords(answered({}))),
        row(QStringLiteral("never"), std::nullopt, QDate(), ResultWords(answered({}, false))),
    };
    HandoverReport::Heading heading;
    heading.site = QStringLiteral("Склад");
    heading.period = Period(QDate(2024, 5, 1), day);
    heading.date = day;
    QTemporaryDir dir;
    const QString reportPath = dir.filePath(QStringLiteral("передача.pdf"));
    HandoverReport report(rows, heading);
    QVERIFY2(report.writePdf(reportPath), qPrintable(report.errorString()));
    const QString text = pdfText(reportPath);

    // Six rows, one in each standing. The fifth passed its check, but its due date of 01.05.2024
    // is before the report's day.
    QVERIFY2(text.contains(Expected::handoverTotals(6, 1, 1, 1, 1, 1, 1)), qPrintable(text));
    for (const QString &title : Expected::handoverHeaders)
        QVERIFY2(text.contains(title), qPrintable(title + QLatin1Char('\n') + text));
    // Each row's standing, told by the words that say what to do; a pass only where one holds.
    const QString simplified = text.simplified();
    // Phrases can wrap within a table cell, so they are sought in the text with line breaks turned
    // into spaces. The rows themselves hold 25 degrees; 68,5 can come only from the words of the
    // check.
    for (const QString &words :
         {QStringLiteral("истёк 01.05.2024"), QStringLiteral("ремонт"), QStringLiteral("повторить"),
          QStringLiteral("не проверялся"), QStringLiteral("68,5"), QStringLiteral("25,0")})
        QVERIFY2(simplified.contains(words), qPrintable(words + QLatin1Char('\n') + text));
    // Once for the fit row and once for the row with remarks. The date ahead of the row not fit
    // must stay off the page, since it would read as a pass still in force.
    QCOMPARE(text.count(QStringLiteral("20.05.2025")), 2);
    QVERIFY2(!text.contains(QStringLiteral("01.12.2024")), qPrintable(text));
    // The pattern finds 25.0 but not 31.05.2024 or version 1.04, where a second digit follows the
    // point.
    QVERIFY2(!text.contains(decimalPoint), qPrintable(text));
    // The last row was built with its address not reset, a matter for the technician that the
    // customer's report leaves out.
    QVERIFY2(!text.contains(QStringLiteral("адрес")), qPrintable(text));

    const QString certificatesPath = dir.filePath(QStringLiteral("протоколы.pdf"));
    CheckCertificate certificates(checks);
    QVERIFY2(certificates.writePdf(certificatesPath), qPrintable(certificates.errorString()));
    const QString printed = pdfText(certificatesPath);
    QVERIFY2(!printed.contains(decimalPoint), qPrintable(printed));
    QStringList pages = printed.split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // One page for each check, in the order of the list; the indexes below rely on that order.
    QCOMPARE(pages.size(), 4);
    // Both the reading and the limits it was judged by are printed, with a decimal comma and one
    // digit after it.
    for (const QString &figure : {QStringLiteral("25,0 °C"), QStringLiteral("-20,0…70,0 °C")})
        QVERIFY2(pages.at(0).contains(figure),
                 qPrintable(figure + QLatin1Char('\n') + pages.at(0)));
    QVERIFY(pages.at(1).contains(QStringLiteral("68,5 °C")));
    QVERIFY(pages.at(2).contains(QStringLiteral("85,0 °C")));
    QVERIFY(pages.at(2).simplified().contains(QStringLiteral("не годен — его нужно")));
    // Not checked is no failure: it says what was not done, and to do it again.
    const QString notRun = pages.at(3).simplified();
    QVERIFY2(notRun.contains(QStringLiteral("не проверен")), qPrintable(notRun));
    // Both steps are named, as neither the temperature was read nor the mode set; mode 30 appears
    // by its name.
    QVERIFY2(notRun.contains(QStringLiteral("Проверка не завершена: не выполнено — Температура, "
                                            "Режим «Дежурный (30%)»")),
             qPrintable(notRun));
    QVERIFY2(notRun.contains(QStringLiteral("проверку нужно повторить")), qPrintable(notRun));
    for (const QString &failure : {QStringLiteral("не прошёл"), QStringLiteral("не годен")})
        QVERIFY2(!notRun.contains(failure), qPrintable(notRun));
}

QTEST_MAIN(tst_Handover)
#include "tst_handover.moc"
