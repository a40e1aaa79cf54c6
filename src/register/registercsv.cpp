#include "registercsv.h"
#include "csvwriter.h"
#include "registerreader.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QDateTime>
#include <QStringList>

namespace {

QString csvTime(const QDateTime &time)
{
    return TimeFormat::shownWithSeconds(time);
}

// As the log shows it, with the decimal comma a Russian spreadsheet reads as a number.
QString csvTemperature(const std::optional<double> &celsius)
{
    if (!celsius)
        return {};
    return Texts::temperature(*celsius, true);
}

QString csvMode(const std::optional<int> &mode)
{
    return mode ? Texts::Line::lightMode(*mode) : QString();
}

using Column = Texts::Register::Column;

QStringList titles(std::initializer_list<Column> columns)
{
    QStringList list;
    for (Column column : columns)
        list.append(Texts::Register::column(column));
    return list;
}

} // namespace

RegisterCsv::RegisterCsv(RegisterReader &reader)
    : m_reader(reader)
{}

bool RegisterCsv::exportLuminaires(QIODevice *out, const QString &search)
{
    CsvWriter csv(out);
    csv.writeRow(
        titles({Column::SerialNumber, Column::Place, Column::Note, Column::FirmwareVersion,
                Column::Temperature, Column::TemperatureMeasured, Column::Mode,
                Column::LastOperation, Column::Outcome, Column::FirstSeen, Column::LastSeen}) +
        QStringList{Texts::Check::lastCheckColumn(), Texts::Check::verdictColumn(),
                    Texts::Check::nextDueColumn()});
    const bool read = m_reader.forEachLuminaire(search, [&csv](const LuminaireRecord &l) {
        csv.writeRow({SerialNumber::shown(l.serialNumber), CsvWriter::text(l.place),
                      CsvWriter::text(l.note),
                      CsvWriter::text(l.firmwareVersion.value_or(QString())),
                      csvTemperature(l.temperature), csvTime(l.temperatureAt), csvMode(l.mode),
                      l.lastOperation ? Texts::Operation::title(*l.lastOperation) : QString(),
                      l.lastOutcome ? OperationRecord::outcomeText(*l.lastOutcome) : QString(),
                      csvTime(l.firstSeen), csvTime(l.lastSeen), csvTime(l.lastChecked),
                      l.lastVerdict ? Texts::Check::verdict(*l.lastVerdict) : QString(),
                      l.nextDue.isValid() ? TimeFormat::shownDate(l.nextDue) : QString()});
    });
    return read && csv.ok();
}

bool RegisterCsv::exportHistory(QIODevice *out, const QList<QByteArray> &serialNumbers)
{
    CsvWriter csv(out);
    csv.writeRow(
        titles({Column::SerialNumber, Column::Started, Column::Duration, Column::Operation,
                Column::Outcome, Column::PreviousMode, Column::Mode, Column::Temperature,
                Column::FirmwareVersion, Column::Port, Column::Host, Column::User, Column::Log}));
    // A history that cannot be read fails the export: a file short of it would pass for whole.
    const auto write = [&csv](const OperationRecord &r) {
        QStringList lines;
        for (const OperationRecord::Entry &entry : r.entries)
            lines.append(
                plainLogLine(entry.kind, entry.text, r.started.toLocalTime().time()).trimmed());
        csv.writeRow({SerialNumber::shown(r.serialNumber), csvTime(r.started),
                      QString::number(r.durationMs), Texts::Operation::title(r.kind),
                      OperationRecord::outcomeText(r.outcome()), csvMode(r.previousMode),
                      csvMode(r.mode), csvTemperature(r.temperature),
                      CsvWriter::text(r.firmwareVersion.value_or(QString())), r.port, r.host,
                      r.user, CsvWriter::text(lines.join(QLatin1Char('\n')))});
    };
    for (const QByteArray &serialNumber : serialNumbers) {
        if (!m_reader.forEachOperation(serialNumber, write))
            return false;
    }
    return csv.ok();
}
