#ifndef CHECKSTEP_H
#define CHECKSTEP_H

#include "checkresult.h"
#include "logkind.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// One step of a check: what it held the luminaire to, what it found and its result. The limits
// travel with the step, so that a record is judged, shown and printed again without its plan.
struct CheckStep
{
    enum class Kind { Firmware, Temperature, Mode, FinalMode };

    Kind kind = Kind::Firmware;
    CheckResult result = CheckResult::NotRun;

    // Firmware: the versions allowed, or the lowest allowed; neither means any version read.
    QStringList allowedVersions;
    QString minimumVersion;
    std::optional<QString> version;
    // The luminaire said its firmware cannot report a version.
    bool versionUnsupported = false;
    // It answered, with bytes that are no version (FirmwareVersion::readable).
    bool versionUnreadable = false;
    // What the plan makes of each: a version that cannot be read, and early firmware.
    CheckResult unreadableResult = CheckResult::NotFit;
    CheckResult earlyResult = CheckResult::NotFit;

    // Temperature: the window, and the band inside each of its limits where a value is marginal.
    double minimum = 0;
    double maximum = 0;
    double band = 0;
    std::optional<double> celsius;

    // A light mode to switch to, and the question the technician answers by eye (none: the
    // luminaire's own confirmation is enough). For the final mode, whether it is the mode found
    // before the check, and that mode once known; or, when it was not, the one the technician
    // chose. modeSet: the luminaire confirmed this mode.
    int mode = 0;
    QString question;
    std::optional<Answer> answer;
    bool asFound = false;
    std::optional<int> foundMode;
    bool chosen = false;
    bool modeSet = false;
    // The final mode: the mode the luminaire last confirmed, whatever was asked of it; none when
    // its last switch went unanswered. Untouched: the check switched nothing, the luminaire is
    // as it was found.
    std::optional<int> leftMode;
    bool untouched = false;

    // The first step a check did not complete because it was ended, and why.
    std::optional<CheckEnding> ended;

    // Sets result from what the step found and its limits; a step not carried out stays not run.
    void judge();

    // As the log, the certificate and the exports show it; the customer's papers with a decimal
    // comma.
    QString name() const;
    QString valueText(bool decimalComma = false) const;
    QString limitsText(bool decimalComma = false) const;
    QString line() const;
    LogKind logKind() const;

    QJsonObject toJson() const;
    static std::optional<CheckStep> fromJson(const QJsonObject &object);
};

#endif // CHECKSTEP_H
