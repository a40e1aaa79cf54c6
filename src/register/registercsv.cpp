/*
 * Turns what the register reader finds into spreadsheet rows: one row per luminaire in one export,
 * one row per operation in the other. Both write a title row first, then let the reader call a
 * lambda for each record, so rows go to the writer as they are read instead of being gathered
 * here. Title lists and row lambdas are matched by position alone: a column added, moved or
 * dropped in one must change in the other. The result is true when both the reading and the final
 * flush succeeded.
 */
#include "registercsv.h"
#include "csvwriter.h"
#include "registerreader.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QDateTime>
#include <QStringList>

namespace {

// As the log shows it, with the decimal comma a Russian spreadsheet reads as a number.
QString csvTemperature(const std::optional<double> &celsius)
{
    // No measurement gives an empty field, which keeps it apart from a measured 0 degrees.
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

bool RegisterCsv::exportLuminaires(QIODevice *out, const QString &search, const Period &period)
{
    CsvWriter csv(out);
    csv.writeRow(
        titles({Column::SerialNumber, Column::Place, Column::Note, Column::FirmwareVersion,
                Column::Temperature, Column::TemperatureMeasured, Column::Mode,
                Column::LastOperation, Column::Outcome, Column::FirstSeen, Column::LastSeen}) +
        QStringList{Texts::Check::lastCheckColumn(), Texts::Check::verdictColumn(),
                    Texts::Check::nextDueColumn()});
    TimeFormat::LocalOffset offset;
    // The callback ends each record with endRow, so every optional value still writes a field,
    // empty if need be; skipping one would shift the rest of the row left.
    const bool read = m_reader.forEachLuminaire(search, period, [&](const LuminaireRecord &l) {
        csv.text(SerialNumber::shown(l.serialNumber));
        csv.text(l.place);
        csv.text(l.note);
        csv.text(l.firmwareVersion.value_or(QString()));
        csv.number(csvTemperature(l.temperature));
        csv.text(TimeFormat::shownWithSeconds(l.temperatureAt, offset));
        csv.text(csvMode(l.mode));
        csv.text(l.lastOperation ? Texts::Operation::title(*l.lastOperation) : QString());
        csv.text(l.lastOutcome ? OperationRecord::outcomeText(*l.lastOutcome) : QString());
        csv.text(TimeFormat::shownWithSeconds(l.firstSeen, offset));
        csv.text(TimeFormat::shownWithSeconds(l.lastSeen, offset));
        csv.text(TimeFormat::shownWithSeconds(l.lastChecked, offset));
        csv.text(l.lastVerdict ? Texts::Check::verdict(*l.lastVerdict) : QString());
        csv.text(l.nextDue.isValid() ? TimeFormat::shownDate(l.nextDue) : QString());
        csv.endRow();
    });
    // The flush stands first so that it runs even after a failed read: the rows already found
    // reach the device, though the export still reports failure.
    return csv.flush() && read;
}

bool RegisterCsv::exportHistory(QIODevice *out, const QList<QByteArray> &serialNumbers,
                                const Period &period)
{
    CsvWriter csv(out);
    csv.writeRow(
        titles({Column::SerialNumber, Column::Started, Column::Duration, Column::Operation,
                Column::Outcome, Column::PreviousMode, Column::Mode, Column::Temperature,
                Column::FirmwareVersion, Column::Port, Column::Host, Column::User, Column::Log}));
    TimeFormat::LocalOffset offset;
    // A history that cannot be read fails the export: a file short of it would pass for whole.
    const auto write = [&csv, &offset](const OperationRecord &r) {
        // All log entries go into one field, joined by line feeds, so an operation with three
        // entries still takes one record.
        QStringList lines;
        for (const OperationRecord::Entry &entry : r.entries)
            lines.append(
                plainLogLine(entry.kind, entry.text, r.started.toLocalTime().time()).trimmed());
        csv.text(SerialNumber::shown(r.serialNumber));
        csv.text(TimeFormat::shownWithSeconds(r.started, offset));
        // The duration is in plain milliseconds: 1500 stands for one and a half seconds.
        csv.number(QString::number(r.durationMs));
        csv.text(Texts::Operation::title(r.kind));
        csv.text(OperationRecord::outcomeText(r.outcome()));
        csv.text(csvMode(r.previousMode));
        csv.text(csvMode(r.mode));
        csv.number(csvTemperature(r.temperature));
        csv.text(r.firmwareVersion.value_or(QString()));
        csv.text(r.port);
        csv.text(r.host);
        csv.text(r.user);
        csv.text(lines.join(QLatin1Char('\n')));
        csv.endRow();
    };
    // Rows follow the order of the list given, and a serial number listed twice is written twice.
    // An empty list leaves just the titles.
    for (const QByteArray &serialNumber : serialNumbers) {
        if (!m_reader.forEachOperation(serialNumber, period, write))
            return false;
    }
    return csv.flush();
}
