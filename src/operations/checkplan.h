#ifndef CHECKPLAN_H
#define CHECKPLAN_H

#include "checkrecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a check holds a luminaire to, read from a JSON file (docs/check-plan.schema.json): the
// firmware allowed, the temperature window and its marginal band, the light modes to switch
// through with a question each may ask, the mode to leave it in, and how many days a pass lasts.
// A file is taken whole or refused, naming the file, the field and the problem.
class CheckPlan
{
public:
    static constexpr int Format = 1;
    // A plan is a few hundred bytes; anything far larger is not one.
    static constexpr int LargestFileKiB = 64;
    static constexpr int LongestVersion = 40;
    static constexpr int LongestIntervalDays = 3660;

    enum class Firmware { NotChecked, Any, Minimum, Allowed };
    struct Mode
    {
        uchar mode = 0;
        QString question;
    };

    // Where it came from, as messages name it.
    QString file;
    QString name;
    QString version;
    QString hash;
    Firmware firmware = Firmware::NotChecked;
    QString minimumVersion;
    QStringList allowedVersions;
    // What a version that cannot be read, and early firmware that cannot report one, come to;
    // none: the default of the rule (firmwareDefault()).
    std::optional<CheckResult> unreadableVersion;
    std::optional<CheckResult> earlyFirmware;
    bool measuresTemperature = false;
    double minimum = 0;
    double maximum = 0;
    double band = 0;
    QList<Mode> modes;
    // None: the mode the luminaire was found in.
    std::optional<uchar> finalMode;
    int intervalDays = 0;

    bool asksQuestions() const;
    // Empty with the reason when the file cannot be read or is not a valid plan.
    // Only a regular file is read; anything else (a folder, a FIFO, a device) is refused at once.
    // `today` is the day a pass by it would be counted from.
    static std::optional<CheckPlan> load(const QString &path, QString &problem,
                                         const QDate &today = QDate::currentDate());
    static std::optional<CheckPlan> parse(const QByteArray &bytes, const QString &file,
                                          QString &problem,
                                          const QDate &today = QDate::currentDate());
    // The default plan, built in: the same file that installs as plans/default.json.
    static CheckPlan builtIn();
    // Where the installed plans are, when they are; empty otherwise.
    static QString installedFolder();
    // Under "any", unreadable bytes are worth a remark and early firmware is fine as it is; a
    // plan that names versions cannot see either one among them.
    static CheckResult firmwareDefault(Firmware firmware, bool early);
    // The check as it starts: every step with its limits, none run yet.
    CheckRecord recordTemplate() const;
};

#endif // CHECKPLAN_H
