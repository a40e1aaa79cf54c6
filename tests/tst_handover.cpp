#include "handoverreport.h"
#include "operatortexts.h"
#include "resultwords.h"
#include "serialnumber.h"
#include "windowharness.h"
#include "workplace.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60'000) || pdftotext.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + pdftotext.readAllStandardError();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

OperationRecord answered(const QList<OperationRecord::Entry> &entries,
                         std::optional<bool> addressReset = true)
{
    OperationRecord r;
    r.answered = true;
    r.addressReset = addressReset;
    r.entries = entries;
    return r;
}

} // namespace

// The report a customer signs: read back as a person reads it, page by page.
class tst_Handover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }
    void resultInWords_data();
    void resultInWords();
    void manyLuminaires();
};

void tst_Handover::resultInWords_data()
{
    QTest::addColumn<OperationRecord>("operation");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("kind");

    using E = OperationRecord::Entry;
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
    QTest::newRow("refused by the luminaire")
        << answered({title,
                     contact,
                     {LogKind::Error,
                      Expected::modeNotSet + Expected::deviceError + Expected::statusText(8)},
                     reset})
        << Expected::resultRefused + Expected::statusText(8) << int(ResultWords::Fault);
    QTest::newRow("left at the work address")
        << answered({title,
                     contact,
                     {LogKind::Success, Expected::keptMode(Expected::lightAlarm)},
                     {LogKind::Warning, Expected::resetFailed + Expected::noAnswer}},
                    false)
        << Expected::resultAddressNotReset << int(ResultWords::Fault);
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
        l.temperature = 21.5 + i % 3;
        l.lastSeen = QDateTime(QDate(2024, 5, 14), QTime(9, 0)).addSecs(60 * i);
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
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    const int total = int(pages.size());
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
        const auto onPage = std::find_if(pages.cbegin(), pages.cend(),
                                         [&](const QString &p) { return p.contains(serial); });
        QVERIFY2(onPage->contains(QStringLiteral("конец-%1 ").arg(i)) ||
                     onPage->contains(QStringLiteral("конец-%1\n").arg(i)),
                 qPrintable(serial));
    }
    QCOMPARE(text.count(ending), Count);
    QVERIFY(text.contains(QStringLiteral("21,5")) && text.contains(QStringLiteral("23,5")));
    QVERIFY(!text.contains(QStringLiteral("21.5")));
    QVERIFY(text.contains(Expected::resultNoAnswer));
    QVERIFY(text.contains(Expected::lightStandby));
    const QString &last = pages.last();
    QVERIFY2(last.contains(QStringLiteral("Проверено светильников: 300. Без замечаний: 270. С "
                                          "замечаниями: 0. С неисправностями: 30.")),
             qPrintable(last));
    QVERIFY(last.contains(Expected::handedOver) && last.contains(Expected::received));
    // Nothing of where it was made.
    QVERIFY(!text.contains(Workplace::user()));
    QVERIFY(!text.contains(Workplace::host()));
    QVERIFY(!text.contains(dir.path()));
}

QTEST_MAIN(tst_Handover)
#include "tst_handover.moc"
