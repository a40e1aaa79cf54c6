#ifndef CHECKRECORD_H
#define CHECKRECORD_H

#include "checkresult.h"
#include "logkind.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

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

    // Temperature: the window, and the band inside each of its limits where a value is marginal.
    double minimum = 0;
    double maximum = 0;
    double band = 0;
    std::optional<double> celsius;

    // A light mode to switch to, and the question the technician answers by eye (none: the
    // luminaire's own confirmation is enough). For the final mode, whether it is the mode found
    // before the check, and that mode once known.
    int mode = 0;
    QString question;
    std::optional<Answer> answer;
    bool asFound = false;
    std::optional<int> foundMode;
    bool modeSet = false;

    // Sets result from what the step found and its limits; a step not carried out stays not run.
    void judge();

    // As the log, the certificate and the exports show it.
    QString name() const;
    QString valueText() const;
    QString limitsText() const;
    QString line() const;
    LogKind logKind() const;

    QJsonObject toJson() const;
    static std::optional<CheckStep> fromJson(const QJsonObject &object);
};

// A check as the register keeps it: a judgement of one luminaire by a plan, each step with its
// value, limits and result, who checked it and when, and when it is due again.
struct CheckRecord
{
    // The check's operation's own id: one run, one check.
    QUuid id;
    QByteArray serialNumber;
    QDateTime checked;
    QString planName;
    QString planVersion;
    // SHA-256 of the plan file's bytes, in hex: which plan exactly, whatever its name says.
    QString planHash;
    int intervalDays = 0;
    QList<CheckStep> steps;
    QString technician;
    QString host;
    QString user;
    // Where the luminaire hung and what was noted of it when it was checked; null until known.
    QString place;
    QString note;

    Verdict verdict() const;
    // The day of the check plus the plan's interval, for a check the luminaire passed.
    std::optional<QDate> nextDue() const;
    // The verdict last in the log: in the technician's words, with the steps that decided it.
    QString verdictLine() const;
    LogKind verdictLogKind() const;

    // The steps as the register keeps them, here and on the team's server: a JSON array.
    static QString stepsStored(const QList<CheckStep> &steps);
    static QList<CheckStep> stepsFromStored(const QString &stored);
    QJsonObject toJson() const;
};

#endif // CHECKRECORD_H
