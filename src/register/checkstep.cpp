/*
 * Judges one step of a check, words it for people, and turns it into JSON and back. What a run
 * found and the limits it is held to sit side by side in the step; judge() derives result from
 * them, while the text methods, logKind() and toJson() read the stored fields without judging
 * again. So judge() has to run once the findings are in and before the step is shown or stored.
 * fromJson() takes the stored result as it stands, so a record read back keeps its outcome even if
 * the rules in judge() change.
 */
#include "checkstep.h"
#include "firmwareversion.h"
#include "texts.h"

#include <QJsonArray>

namespace {

// One row ties a kind to its stored name, and both lookups below walk the same rows, so writing
// and reading cannot drift apart.
struct KindName
{
    CheckStep::Kind kind;
    const char *name;
};
// These names are part of the stored records: change one and fromJson() turns away the steps
// written under the old name. A new kind needs a row here, or its steps are written with an empty
// name and cannot be read back.
const KindName kindNames[] = {
    {CheckStep::Kind::Firmware, "firmware"},
    {CheckStep::Kind::Temperature, "temperature"},
    {CheckStep::Kind::Mode, "mode"},
    {CheckStep::Kind::FinalMode, "final-mode"},
};

QString kindName(CheckStep::Kind kind)
{
    for (const KindName &entry : kindNames) {
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    }
    return {};
}

// The match is exact, case included. A missing "step" key arrives as an empty string, which
// matches no row.
std::optional<CheckStep::Kind> kindNamed(const QString &name)
{
    for (const KindName &entry : kindNames) {
        if (name == QLatin1String(entry.name))
            return entry.kind;
    }
    return std::nullopt;
}

// Needs step.version to hold a value, since it is dereferenced unchecked; judge() calls it only
// after testing that. A list of allowed versions takes precedence: when there is one, the minimum
// is not looked at.
bool versionAllowed(const CheckStep &step)
{
    const std::optional<QList<int>> found = FirmwareVersion::numbers(*step.version);
    // A version that is not numbers cannot be shown to be allowed, unless the plan names it.
    if (!step.allowedVersions.isEmpty()) {
        for (const QString &allowed : step.allowedVersions) {
            const std::optional<QList<int>> numbers = FirmwareVersion::numbers(allowed);
            if (allowed == *step.version ||
                (found && numbers && FirmwareVersion::compare(*found, *numbers) == 0))
                return true;
        }
        return false;
    }
    if (!step.minimumVersion.isEmpty()) {
        const std::optional<QList<int>> minimum = FirmwareVersion::numbers(step.minimumVersion);
        // Without numbers on either side there is nothing to compare, so a minimum that does not
        // parse rejects whatever was read.
        return found && minimum && FirmwareVersion::compare(*found, *minimum) >= 0;
    }
    return true;
}

} // namespace

// For firmware, temperature and mode steps, a missing finding leaves result as it was, which is
// NotRun on a fresh step; judging again after clearing a finding would therefore keep the old
// result. The final mode is assigned a result on each call.
void CheckStep::judge()
{
    switch (kind) {
    case Kind::Firmware:
        // Firmware too early to report its version, or bytes that are no version: the plan says.
        if (versionUnsupported)
            result = earlyResult;
        else if (version && versionUnreadable)
            result = unreadableResult;
        else if (version)
            result = versionAllowed(*this) ? CheckResult::Fit : CheckResult::NotFit;
        // With neither a version nor word that it is unsupported, no branch above applied and
        // result is unchanged.
        return;
    case Kind::Temperature:
        // With a window of 10 to 50 and a band of 5, 9.9 is NotFit, 10 and 14.9 are Marginal, 15
        // to 45 is Fit, and 45.1 to 50 is Marginal again. A band wider than half the window leaves
        // no value that is Fit.
        if (!celsius)
            return;
        // The limits belong to the window; a value closer to one than the band is marginal.
        if (*celsius < minimum || *celsius > maximum)
            result = CheckResult::NotFit;
        else if (*celsius < minimum + band || *celsius > maximum - band)
            result = CheckResult::Marginal;
        else
            result = CheckResult::Fit;
        return;
    case Kind::Mode:
        if (!modeSet)
            return;
        // An empty optional equals none of the answers, so a question still open passes every
        // comparison here and ends in the last branch as NotRun.
        if (question.isEmpty() || answer == Answer::Yes)
            result = CheckResult::Fit;
        else if (answer == Answer::No)
            result = CheckResult::NotFit;
        else if (answer == Answer::Skip)
            result = CheckResult::NotConfirmed;
        else
            // Nobody saw it: nothing was confirmed, and nothing can be said against it either.
            result = CheckResult::NotRun;
        return;
    case Kind::FinalMode:
        // Only a mode the luminaire confirmed is claimed; one it was left in otherwise is for the
        // technician to look at, and the check is not complete.
        result = modeSet || (untouched && asFound) ? CheckResult::Fit : CheckResult::NotRun;
        return;
    }
}

QString CheckStep::name() const
{
    switch (kind) {
    case Kind::Firmware:
        return Texts::Check::firmwareStep();
    case Kind::Temperature:
        return Texts::Check::temperatureStep();
    case Kind::Mode:
        return Texts::Check::modeStep(mode);
    case Kind::FinalMode:
        return Texts::Check::finalModeStep();
    }
    return {};
}

// Tests run from the most specific finding to the least, because several fields can be set at
// once.
QString CheckStep::valueText(bool decimalComma) const
{
    switch (kind) {
    case Kind::Firmware:
        // Unreadable bytes are held in version too, so this test must precede the plain one or
        // they would be shown as an ordinary version.
        if (version && versionUnreadable)
            return Texts::Check::versionUnreadable(*version);
        if (version)
            return *version;
        return versionUnsupported ? Texts::Check::versionUnsupported() : Texts::Check::notRead();
    case Kind::Temperature:
        return celsius ? Texts::Check::temperatureValue(*celsius, decimalComma)
                       : Texts::Check::notRead();
    case Kind::Mode:
        if (!modeSet)
            return Texts::Check::modeNotSet();
        return answer ? Texts::Check::answer(*answer) : Texts::Check::modeSet();
    case Kind::FinalMode:
        // A confirmed mode wins over untouched, and leftMode is named only when the requested mode
        // was not confirmed.
        if (modeSet)
            return Texts::Line::lightMode(mode);
        if (untouched)
            return Texts::Check::notSwitched();
        if (leftMode)
            return Texts::Check::modeLeft(*leftMode);
        return Texts::Check::modeNotSet();
    }
    return {};
}

// Picks the limit in the same order as versionAllowed(), list before minimum, so the text names
// the limit that was applied.
QString CheckStep::limitsText(bool decimalComma) const
{
    switch (kind) {
    case Kind::Firmware:
        if (!allowedVersions.isEmpty())
            return Texts::Check::allowedVersions(allowedVersions);
        if (!minimumVersion.isEmpty())
            return Texts::Check::minimumVersion(minimumVersion);
        return Texts::Check::anyVersion();
    case Kind::Temperature:
        return Texts::Check::temperatureLimits(minimum, maximum, band, decimalComma);
    case Kind::Mode:
        return question.isEmpty() ? Texts::Check::modeAnswered() : Texts::Check::confirmedByEye();
    case Kind::FinalMode:
        // Tested before asFound, so a mode the technician chose is worded as chosen even if both
        // flags are set.
        if (chosen)
            return Texts::Check::chosenMode(mode);
        if (!asFound)
            return Texts::Line::lightMode(mode);
        return foundMode ? Texts::Check::asFound(*foundMode) : Texts::Check::asFound();
    }
    return {};
}

QString CheckStep::line() const
{
    return Texts::Check::stepLine(name(), valueText(), Texts::Check::result(result), limitsText());
}

// A step that was not run logs as an error like a failed one, while a marginal or unconfirmed one
// is a warning.
LogKind CheckStep::logKind() const
{
    switch (result) {
    case CheckResult::Fit:
        return LogKind::Success;
    case CheckResult::Marginal:
    case CheckResult::NotConfirmed:
        return LogKind::Warning;
    case CheckResult::NotFit:
    case CheckResult::NotRun:
        return LogKind::Error;
    }
    return LogKind::Error;
}

// Writes the keys that belong to the step's kind. Several flags are left out when false, which
// fromJson() reads back as false.
QJsonObject CheckStep::toJson() const
{
    QJsonObject object{{QStringLiteral("step"), kindName(kind)},
                       {QStringLiteral("result"), checkResultName(result)}};
    // An empty optional becomes JSON null, so the key is present but visibly without a value.
    const auto optional = [](const auto &value) {
        return value ? QJsonValue(*value) : QJsonValue();
    };
    switch (kind) {
    case Kind::Firmware:
        object.insert(QStringLiteral("version"), optional(version));
        if (versionUnsupported)
            object.insert(QStringLiteral("unsupported"), true);
        if (versionUnreadable)
            object.insert(QStringLiteral("unreadable"), true);
        object.insert(QStringLiteral("onUnreadable"), checkResultName(unreadableResult));
        object.insert(QStringLiteral("onEarly"), checkResultName(earlyResult));
        if (!allowedVersions.isEmpty())
            object.insert(QStringLiteral("allowed"), QJsonArray::fromStringList(allowedVersions));
        if (!minimumVersion.isEmpty())
            object.insert(QStringLiteral("minimum"), minimumVersion);
        break;
    case Kind::Temperature:
        object.insert(QStringLiteral("celsius"), optional(celsius));
        object.insert(QStringLiteral("min"), minimum);
        object.insert(QStringLiteral("max"), maximum);
        object.insert(QStringLiteral("band"), band);
        break;
    case Kind::Mode:
        object.insert(QStringLiteral("mode"), mode);
        object.insert(QStringLiteral("set"), modeSet);
        // An answer is stored only along with its question; null here means asked but not
        // answered.
        if (!question.isEmpty()) {
            object.insert(QStringLiteral("question"), question);
            object.insert(QStringLiteral("answer"),
                          answer ? QJsonValue(answerName(*answer)) : QJsonValue());
        }
        break;
    case Kind::FinalMode:
        object.insert(QStringLiteral("mode"), mode);
        object.insert(QStringLiteral("set"), modeSet);
        object.insert(QStringLiteral("asFound"), asFound);
        if (asFound)
            object.insert(QStringLiteral("foundMode"), optional(foundMode));
        if (chosen)
            object.insert(QStringLiteral("chosen"), true);
        object.insert(QStringLiteral("leftMode"), optional(leftMode));
        if (untouched)
            object.insert(QStringLiteral("untouched"), true);
        break;
    }
    // Stands outside the switch because a check can end at a step of any kind.
    if (ended)
        object.insert(QStringLiteral("ended"), checkEndingName(*ended));
    return object;
}

// Fails only when the kind or the result is unknown. Other keys are read whatever the kind, and
// those absent fall back to defaults.
std::optional<CheckStep> CheckStep::fromJson(const QJsonObject &object)
{
    const auto kind = kindNamed(object.value(QLatin1String("step")).toString());
    const auto result = checkResultNamed(object.value(QLatin1String("result")).toString());
    if (!kind || !result)
        return std::nullopt;
    CheckStep step;
    step.kind = *kind;
    step.result = *result;
    const auto value = [&object](const char *key) { return object.value(QLatin1String(key)); };
    // The type is tested first because toString() on null gives an empty string, which would turn
    // "not read" into a version that was read.
    if (value("version").isString())
        step.version = value("version").toString();
    step.versionUnsupported = value("unsupported").toBool();
    step.versionUnreadable = value("unreadable").toBool();
    // Records from before these were kept failed both.
    step.unreadableResult =
        checkResultNamed(value("onUnreadable").toString()).value_or(CheckResult::NotFit);
    step.earlyResult = checkResultNamed(value("onEarly").toString()).value_or(CheckResult::NotFit);
    for (const QJsonValue allowed : value("allowed").toArray())
        step.allowedVersions.append(allowed.toString());
    step.minimumVersion = value("minimum").toString();
    if (value("celsius").isDouble())
        step.celsius = value("celsius").toDouble();
    step.minimum = value("min").toDouble();
    step.maximum = value("max").toDouble();
    step.band = value("band").toDouble();
    step.mode = value("mode").toInt();
    step.modeSet = value("set").toBool();
    step.question = value("question").toString();
    if (value("answer").isString())
        step.answer = answerNamed(value("answer").toString());
    step.asFound = value("asFound").toBool();
    // Mode 0 differs from an unknown mode, so null is not converted.
    if (value("foundMode").isDouble())
        step.foundMode = value("foundMode").toInt();
    step.chosen = value("chosen").toBool();
    if (value("leftMode").isDouble())
        step.leftMode = value("leftMode").toInt();
    step.untouched = value("untouched").toBool();
    if (value("ended").isString())
        step.ended = checkEndingNamed(value("ended").toString());
    return step;
}
