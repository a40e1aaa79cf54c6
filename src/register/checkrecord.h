#ifndef CHECKRECORD_H
#define CHECKRECORD_H

#include "checkresult.h"
#include "checkstep.h"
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

    // A check ended before its end (CheckStep::ended) judged nothing: not checked, whatever its
    // steps found so far.
    Verdict verdict() const;
    std::optional<CheckEnding> ending() const;
    // The day of the check plus the plan's interval, for a check the luminaire passed; never
    // later than the last day a due date can be.
    std::optional<QDate> nextDue() const;
    // The last day the register, here and on the team's server, keeps as a date.
    static QDate lastDueDay() { return QDate(9999, 12, 31); }
    // The day a pass on `day` lasts until; none when that is past the last day.
    static std::optional<QDate> dueAfter(const QDate &day, int intervalDays);
    // The steps that decided the verdict, each with its value and limits; none for a plain pass.
    QStringList reasons(bool decimalComma = false) const;
    // The verdict last in the log: in the technician's words, with the steps that decided it.
    QString verdictLine() const;
    LogKind verdictLogKind() const;

    // The steps as the register keeps them, here and on the team's server: a JSON array.
    static QString stepsStored(const QList<CheckStep> &steps);
    static QList<CheckStep> stepsFromStored(const QString &stored);
    QJsonObject toJson() const;
};

#endif // CHECKRECORD_H
