/*
 * Derives what a check says about itself from its steps, and turns those steps into JSON and back.
 * The ending is looked for first, the verdict builds on it, and the due date, reasons, verdict
 * line and log kind build on the verdict. Nothing derived is cached here, so a changed step shows
 * in the next call.
 */
#include "checkrecord.h"
#include "texts.h"
#include "timeformat.h"

#include <QJsonArray>
#include <QJsonDocument>

std::optional<CheckEnding> CheckRecord::ending() const
{
    for (const CheckStep &step : steps) {
        if (step.ended)
            return step.ended;
    }
    return std::nullopt;
}

Verdict CheckRecord::verdict() const
{
    // An ending outranks the results: a step judged NotFit followed by one that was ended gives
    // NotChecked, not NotFit.
    if (ending())
        return Verdict::NotChecked;
    QList<CheckResult> results;
    for (const CheckStep &step : steps)
        results.append(step.result);
    return verdictOf(results);
}

// Counted from the local calendar day: a check at 23:30 UTC, two hours ahead of it, counts from
// the following day.
std::optional<QDate> CheckRecord::nextDue() const
{
    if (!isPassing(verdict()) || !checked.isValid())
        return std::nullopt;
    // A plan is refused that would reach past it, but a clock set far ahead still gets here: a
    // pass with no due date would never be listed as due again.
    return dueAfter(checked.toLocalTime().date(), intervalDays).value_or(lastDueDay());
}

std::optional<QDate> CheckRecord::dueAfter(const QDate &day, int intervalDays)
{
    const QDate due = day.addDays(intervalDays);
    // 10 March plus 30 days gives 9 April; a day exactly on lastDueDay() is still accepted.
    if (!due.isValid() || due > lastDueDay())
        return std::nullopt;
    return due;
}

QStringList CheckRecord::reasons(bool decimalComma) const
{
    const Verdict judged = verdict();
    QStringList reasons;
    for (const CheckStep &step : steps) {
        // Only results that match the verdict are listed: under NotChecked a NotFit step is left
        // out, and an ended check with no NotRun step gives no reasons.
        const bool decided =
            (judged == Verdict::NotFit && step.result == CheckResult::NotFit) ||
            (judged == Verdict::NotChecked && step.result == CheckResult::NotRun) ||
            (judged == Verdict::FitWithRemarks &&
             (step.result == CheckResult::Marginal || step.result == CheckResult::NotConfirmed));
        if (decided)
            reasons.append(Texts::Check::reason(step.name(), step.valueText(decimalComma),
                                                step.limitsText(decimalComma)));
    }
    return reasons;
}

QString CheckRecord::verdictLine() const
{
    // A null date stands for no next due day.
    return Texts::Check::verdictLine(verdict(), reasons(), nextDue().value_or(QDate()));
}

LogKind CheckRecord::verdictLogKind() const
{
    switch (verdict()) {
    case Verdict::Fit:
        return LogKind::Success;
    case Verdict::FitWithRemarks:
        return LogKind::Warning;
    case Verdict::NotFit:
    case Verdict::NotChecked:
        return LogKind::Error;
    }
    return LogKind::Error;
}

QString CheckRecord::stepsStored(const QList<CheckStep> &steps)
{
    QJsonArray array;
    for (const CheckStep &step : steps)
        array.append(step.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<CheckStep> CheckRecord::stepsFromStored(const QString &stored)
{
    QList<CheckStep> steps;
    for (const QJsonValue value : QJsonDocument::fromJson(stored.toUtf8()).array()) {
        // Text that does not parse gives an empty array and so no steps. An entry fromJson()
        // rejects is dropped, and later steps move up in the list.
        if (const auto step = CheckStep::fromJson(value.toObject()))
            steps.append(*step);
    }
    return steps;
}

QJsonObject CheckRecord::toJson() const
{
    QJsonArray stepArray;
    for (const CheckStep &step : steps)
        stepArray.append(step.toJson());
    const std::optional<QDate> due = nextDue();
    // Without a due date or an ending the key stays, holding JSON null.
    return QJsonObject{
        {QStringLiteral("verdict"), verdictName(verdict())},
        {QStringLiteral("plan"), QJsonObject{{QStringLiteral("name"), planName},
                                             {QStringLiteral("version"), planVersion},
                                             {QStringLiteral("sha256"), planHash},
                                             {QStringLiteral("intervalDays"), intervalDays}}},
        {QStringLiteral("steps"), stepArray},
        {QStringLiteral("nextDue"), due ? QJsonValue(TimeFormat::storedDate(*due)) : QJsonValue()},
        {QStringLiteral("technician"), technician},
        {QStringLiteral("ended"), ending() ? QJsonValue(checkEndingName(*ending())) : QJsonValue()},
    };
}
