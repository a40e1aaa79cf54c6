/*
 * Turns a JSON check plan into a CheckPlan value, or into one problem text that names the file and
 * the field, and turns an accepted plan into the steps a check record starts from. load() reads a
 * file within a size limit and hands its bytes to parse(), which checks the syntax, then repeated
 * keys, then lets PlanReader validate and fill the plan section by section; builtIn() sends the
 * embedded plan through the same parse(). The first failure sets the reader's problem text, and
 * false results carry it back up. Optional sections that are absent leave the plan's defaults, and
 * recordTemplate() settles the judgements the plan left open.
 */
#include "checkplan.h"
#include "enteredtext.h"
#include "firmwareversion.h"
#include "jsonkeys.h"
#include "operationkind.h"
#include "texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The leading colon makes this a path in Qt's resource system, so builtIn() depends on no file on
// disk.
const char builtInPath[] = ":/plans/default.json";

// An empty at means the root object: "min" under "temperature" becomes "temperature.min", while
// "name" at the root stays "name" with no leading dot.
QString fieldPath(const QString &at, const QString &key)
{
    return at.isEmpty() ? key : at + QLatin1Char('.') + key;
}

// The light modes a plan names, by the names the shell tool's commands give them.
std::optional<uchar> modeNamed(const QString &name)
{
    // The lookup goes through the operation kinds, so a name that is an operation but not a light
    // mode comes back empty, just like an unknown name.
    const std::optional<OperationKind> kind = operationKindNamed(name);
    return kind ? lightModeOf(*kind) : std::nullopt;
}

// Filters the operation names through modeNamed(), so the names offered in an error message are
// those the reader accepts.
QStringList modeNames()
{
    QStringList names;
    for (const QString &name : operationKindNames()) {
        if (modeNamed(name))
            names.append(name);
    }
    return names;
}

// readFinal() handles this word before any mode lookup; readMode() only adds it to the names it
// lists in a refusal.
const QString asFoundName = QStringLiteral("as-found");

// Reads one file, stopping at the first problem, which it says naming the file and the field.
class PlanReader
{
public:
    // The date serves only to test that the interval leads to a due date the register can hold.
    PlanReader(const QString &file, const QDate &today)
        : m_file(file)
        , m_today(today)
    {}

    // parse() decides by whether this is empty, not by what read() returned, so every refusal has
    // to go through fail().
    QString problem;

    // Returns false so that a check can record its problem and leave in one statement. A second
    // call would overwrite the first text, so callers must return at once.
    bool fail(const QString &field, const QString &why)
    {
        problem = Texts::Check::planProblem(m_file, field, why);
        return false;
    }

    // Refusing unknown keys keeps a misspelt optional key, such as "bnad" for "band", from being
    // passed over while the default quietly applies.
    bool onlyKeys(const QJsonObject &object, const QString &at, const QStringList &keys)
    {
        for (const QString &key : object.keys()) {
            if (!keys.contains(key))
                return fail(fieldPath(at, key), Texts::Check::unknownKey());
        }
        return true;
    }

    // Shown to the technician in the window, on the terminal and on the certificate.
    bool text(const QJsonValue &value, const QString &field, EnteredText::Field kind, QString &out)
    {
        if (!value.isString())
            return fail(field, Texts::Check::expectedText());
        // The text is stored before it is checked, so out holds the refused text after a failure;
        // parse() then discards the whole plan.
        out = value.toString();
        if (const QString refusal = EnteredText::check(out, kind); !refusal.isEmpty())
            return fail(field, refusal);
        return true;
    }

    // Digits and dots alone, so nothing else needs refusing.
    bool version(const QJsonValue &value, const QString &field, QString &out)
    {
        if (!value.isString())
            return fail(field, Texts::Check::expectedText());
        out = value.toString();
        // The length is tested first, so an overlong string is neither parsed as a version nor
        // quoted back in the message.
        if (out.size() > CheckPlan::LongestVersion)
            return fail(field, Texts::Check::badText(CheckPlan::LongestVersion));
        if (!FirmwareVersion::numbers(out))
            return fail(field, Texts::Check::badVersion(out));
        return true;
    }

    bool number(const QJsonObject &object, const QString &at, const char *key, double &out)
    {
        // An absent key gives an undefined value and is reported as missing; a JSON null is
        // present and is refused as not being a number.
        const QJsonValue value = object.value(QLatin1String(key));
        const QString field = fieldPath(at, QLatin1String(key));
        if (value.isUndefined())
            return fail(field, Texts::Check::missingKey());
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return fail(field, Texts::Check::expectedNumber());
        out = value.toDouble();
        return true;
    }

    // Writes straight into plan as it goes, so the plan is usable only when this returns true. The
    // format number is settled before the values that follow it are read.
    bool read(const QJsonObject &root, CheckPlan &plan)
    {
        if (!onlyKeys(root, {},
                      {QStringLiteral("format"), QStringLiteral("name"), QStringLiteral("version"),
                       QStringLiteral("firmware"), QStringLiteral("temperature"),
                       QStringLiteral("modes"), QStringLiteral("final"),
                       QStringLiteral("intervalDays")}))
            return false;
        // Testing presence up front lets a missing key be reported as missing; the later type
        // checks would otherwise call it a wrong type.
        for (const char *required : {"format", "name", "version", "intervalDays"}) {
            if (!root.contains(QLatin1String(required)))
                return fail(QLatin1String(required), Texts::Check::missingKey());
        }
        const QJsonValue format = root.value(QLatin1String("format"));
        // JSON numbers arrive as doubles, so a whole number is one equal to its floor: 1.0 is
        // accepted and 1.5 refused.
        if (!format.isDouble() || format.toDouble() != std::floor(format.toDouble()))
            return fail(QStringLiteral("format"), Texts::Check::expectedInteger());
        if (format.toDouble() != CheckPlan::Format)
            return fail(QStringLiteral("format"),
                        Texts::Check::unsupportedFormat(format.toInt(), CheckPlan::Format));
        if (!text(root.value(QLatin1String("name")), QStringLiteral("name"),
                  EnteredText::Field::PlanName, plan.name) ||
            !version(root.value(QLatin1String("version")), QStringLiteral("version"), plan.version))
            return false;
        const QJsonValue interval = root.value(QLatin1String("intervalDays"));
        const double days = interval.toDouble();
        // The range is tested on the double, before the cast, because converting a double that
        // does not fit an int is undefined. 0 and 1.5 are both refused, and 1 is the shortest
        // interval.
        if (!interval.isDouble() || days != std::floor(days) || days < 1 ||
            days > CheckPlan::LongestIntervalDays)
            return fail(QStringLiteral("intervalDays"),
                        Texts::Check::badInterval(CheckPlan::LongestIntervalDays));
        plan.intervalDays = int(days);
        // A pass today would be due on no day the register can keep.
        if (!CheckRecord::dueAfter(m_today, plan.intervalDays))
            return fail(QStringLiteral("intervalDays"),
                        Texts::Check::dueBeyondCalendar(CheckRecord::lastDueDay()));
        // The chain stops at the first section that fails, which keeps that section's problem text
        // as the one reported.
        return readFirmware(root, plan) && readTemperature(root, plan) && readModes(root, plan) &&
               readFinal(root, plan);
    }

private:
    // What the plan makes of firmware it cannot judge by its version.
    bool judgement(const QJsonObject &object, const QString &at, const char *key,
                   std::optional<CheckResult> &out)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        // An absent key leaves out empty, which is how recordTemplate() knows to fall back on
        // firmwareDefault().
        if (value.isUndefined())
            return true;
        static const QList<std::pair<QString, CheckResult>> names{
            {QStringLiteral("fit"), CheckResult::Fit},
            {QStringLiteral("remark"), CheckResult::Marginal},
            {QStringLiteral("not-fit"), CheckResult::NotFit}};
        for (const auto &[name, result] : names) {
            // Comparing JSON values rather than strings means a number or a null matches no name
            // and ends in the same refusal as a wrong word.
            if (value == QJsonValue(name)) {
                out = result;
                return true;
            }
        }
        return fail(fieldPath(at, QLatin1String(key)),
                    Texts::Check::expectedJudgement({QStringLiteral("\"fit\""),
                                                     QStringLiteral("\"remark\""),
                                                     QStringLiteral("\"not-fit\"")}));
    }

    // Accepts the bare string "any", or an object with exactly one rule ("any", "minimum" or
    // "allowed") and optionally the "unreadable" and "early" judgements. An absent section leaves
    // the firmware unchecked.
    bool readFirmware(const QJsonObject &root, CheckPlan &plan)
    {
        const QJsonValue firmware = root.value(QLatin1String("firmware"));
        const QString field = QStringLiteral("firmware");
        if (firmware.isUndefined())
            return true;
        if (firmware.isString() && firmware.toString() == QLatin1String("any")) {
            plan.firmware = CheckPlan::Firmware::Any;
            return true;
        }
        // toObject() gives an empty object for a value of another type, so the type test that
        // follows must come before the object is used.
        QJsonObject object = firmware.toObject();
        if (!firmware.isObject())
            return fail(field, Texts::Check::expectedFirmware());
        if (!onlyKeys(object, field,
                      {QStringLiteral("any"), QStringLiteral("minimum"), QStringLiteral("allowed"),
                       QStringLiteral("unreadable"), QStringLiteral("early")}) ||
            !judgement(object, field, "unreadable", plan.unreadableVersion) ||
            !judgement(object, field, "early", plan.earlyFirmware))
            return false;
        // With the two judgements taken out, what is left is the rule, so a size of 1 means
        // exactly one. "minimum" with "early" shrinks to 1 and passes; "early" alone shrinks to 0,
        // and "any" with "minimum" stays at 2, so both are refused.
        object.remove(QLatin1String("unreadable"));
        object.remove(QLatin1String("early"));
        if (object.size() != 1)
            return fail(field, Texts::Check::expectedFirmware());
        if (object.contains(QLatin1String("any"))) {
            // Only the literal true is accepted here; false would name a rule and deny it at once.
            if (object.value(QLatin1String("any")) != QJsonValue(true))
                return fail(field + QStringLiteral(".any"), Texts::Check::expectedFirmware());
            plan.firmware = CheckPlan::Firmware::Any;
            return true;
        }
        if (object.contains(QLatin1String("minimum"))) {
            plan.firmware = CheckPlan::Firmware::Minimum;
            return version(object.value(QLatin1String("minimum")),
                           field + QStringLiteral(".minimum"), plan.minimumVersion);
        }
        // The key check and the size check leave "allowed" as the only rule still possible at this
        // point.
        const QString listField = field + QStringLiteral(".allowed");
        const QJsonValue allowed = object.value(QLatin1String("allowed"));
        if (!allowed.isArray())
            return fail(listField, Texts::Check::expectedList());
        if (allowed.toArray().isEmpty())
            return fail(listField, Texts::Check::emptyList());
        plan.firmware = CheckPlan::Firmware::Allowed;
        int index = 0;
        for (const QJsonValue entry : allowed.toArray()) {
            QString one;
            // Entries are numbered from 0, so a bad second version is reported at
            // "firmware.allowed[1]".
            if (!version(entry, QStringLiteral("%1[%2]").arg(listField).arg(index++), one))
                return false;
            plan.allowedVersions.append(one);
        }
        return true;
    }

    // Once the section is present, both limits are required; the band may be left out and then
    // keeps the plan's default.
    bool readTemperature(const QJsonObject &root, CheckPlan &plan)
    {
        const QJsonValue temperature = root.value(QLatin1String("temperature"));
        const QString field = QStringLiteral("temperature");
        if (temperature.isUndefined())
            return true;
        if (!temperature.isObject())
            return fail(field, Texts::Check::expectedObject());
        const QJsonObject object = temperature.toObject();
        if (!onlyKeys(object, field,
                      {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("band")}) ||
            !number(object, field, "min", plan.minimum) ||
            !number(object, field, "max", plan.maximum))
            return false;
        if (object.contains(QLatin1String("band")) && !number(object, field, "band", plan.band))
            return false;
        // Equal limits are allowed, but the width test further down then accepts no band other
        // than 0.
        if (plan.minimum > plan.maximum)
            return fail(field + QStringLiteral(".min"),
                        Texts::Check::minAboveMax(plan.minimum, plan.maximum));
        if (plan.band < 0)
            return fail(field + QStringLiteral(".band"), Texts::Check::negative());
        // What the judgement computes from the limits: a result past what a number holds would
        // let every value pass, or none.
        if (!std::isfinite(plan.maximum - plan.minimum) || !std::isfinite(2 * plan.band) ||
            !std::isfinite(plan.minimum + plan.band) || !std::isfinite(plan.maximum - plan.band))
            return fail(field, Texts::Check::limitsOverflow());
        // The band lies inside the window at each of its limits.
        if (2 * plan.band > plan.maximum - plan.minimum)
            return fail(field + QStringLiteral(".band"),
                        Texts::Check::bandTooWide(plan.band, plan.minimum, plan.maximum));
        // Raised last, so the flag stands only for limits that passed every test; parse() and
        // recordTemplate() go by it rather than by the numbers.
        plan.measuresTemperature = true;
        return true;
    }

    // Modes are kept in file order, repeats included, and recordTemplate() makes one step of each
    // in that order. An empty list is accepted here and counts the same as an absent one.
    bool readModes(const QJsonObject &root, CheckPlan &plan)
    {
        const QJsonValue modes = root.value(QLatin1String("modes"));
        if (modes.isUndefined())
            return true;
        if (!modes.isArray())
            return fail(QStringLiteral("modes"), Texts::Check::expectedList());
        int index = 0;
        for (const QJsonValue entry : modes.toArray()) {
            const QString at = QStringLiteral("modes[%1]").arg(index++);
            if (!entry.isObject())
                return fail(at, Texts::Check::expectedObject());
            const QJsonObject object = entry.toObject();
            if (!onlyKeys(object, at, {QStringLiteral("mode"), QStringLiteral("question")}))
                return false;
            // The question stays empty when the plan gives none, and asksQuestions() relies on
            // that.
            CheckPlan::Mode mode;
            if (!readMode(object.value(QLatin1String("mode")), at + QStringLiteral(".mode"), false,
                          mode.mode))
                return false;
            if (object.contains(QLatin1String("question")) &&
                !text(object.value(QLatin1String("question")), at + QStringLiteral(".question"),
                      EnteredText::Field::PlanQuestion, mode.question))
                return false;
            plan.modes.append(mode);
        }
        return true;
    }

    // asFound changes only the list of names in the refusal, not what is accepted; a caller that
    // allows "as-found" must deal with it beforehand.
    bool readMode(const QJsonValue &value, const QString &field, bool asFound, uchar &mode)
    {
        if (value.isUndefined())
            return fail(field, Texts::Check::missingKey());
        if (!value.isString())
            return fail(field, Texts::Check::expectedText());
        const std::optional<uchar> named = modeNamed(value.toString());
        if (!named) {
            QStringList known = modeNames();
            if (asFound)
                known.prepend(asFoundName);
            return fail(field, Texts::Check::unknownMode(value.toString(), known));
        }
        mode = *named;
        return true;
    }

    bool readFinal(const QJsonObject &root, CheckPlan &plan)
    {
        const QJsonValue final = root.value(QLatin1String("final"));
        // An absent key and "as-found" both leave finalMode empty, which recordTemplate() turns
        // into a step that restores the state found.
        if (final.isUndefined() || (final.isString() && final.toString() == asFoundName))
            return true;
        // Read into a local first, because finalMode is optional and has to stay empty unless a
        // mode was really named.
        uchar mode = 0;
        if (!readMode(final, QStringLiteral("final"), true, mode))
            return false;
        plan.finalMode = mode;
        return true;
    }

    // Used only in messages, so it may be a display text rather than a path that can be opened.
    QString m_file;
    QDate m_today;
};

// Opens the file only when it is a regular one, and never waits to open it: a FIFO named as a
// plan would hold open() until some writer came, and a device would feed read() for ever. Asked
// first so that the usual mistakes say what they are; asked again of what was opened, since the
// name may have been pointed elsewhere in between.
bool openRegularFile(QFile &file, const QString &path, QString &why)
{
    const QFileInfo info(path);
    // A name that does not exist passes this test on purpose, so that opening it yields the
    // system's own error text.
    if (info.exists() && !info.isFile()) {
        why = info.isDir() ? Texts::Check::planIsFolder() : Texts::Check::planNotAFile();
        return false;
    }
#ifdef Q_OS_UNIX
    // O_NONBLOCK makes opening a FIFO for reading return at once even with no writer, and
    // O_CLOEXEC keeps the descriptor from programs this process starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno has to be read before any other call can change it.
        why = qt_error_string(errno);
        return false;
    }
    struct stat status;
    // fstat() asks about the open descriptor, not the name, so the answer holds for the very file
    // that will be read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        why = Texts::Check::planNotAFile();
        return false;
    }
    // With AutoCloseHandle the QFile closes the descriptor once this succeeds; until then it
    // belongs to this function, which is why the failing branches close it themselves.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = file.errorString();
        return false;
    }
    return true;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    return true;
#endif
}

// Where the parser stopped, as an editor shows it: lines and columns from 1, a column counted
// in characters.
void lineAndColumn(const QByteArray &bytes, int offset, int &line, int &column)
{
    const QByteArray before = bytes.left(offset);
    line = int(before.count('\n')) + 1;
    // On the first line lastIndexOf() gives -1, so the slice starts at 0. Decoding the UTF-8 makes
    // a two-byte letter such as é count as one column.
    column = int(QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size()) + 1;
}

} // namespace

bool CheckPlan::asksQuestions() const
{
    // One question is enough, and a plan without modes asks none.
    return std::any_of(modes.cbegin(), modes.cend(),
                       [](const Mode &mode) { return !mode.question.isEmpty(); });
}

std::optional<CheckPlan> CheckPlan::load(const QString &path, QString &problem, const QDate &today)
{
    // The native form is for messages and for plan.file; the file is opened by the path as given.
    const QString shown = QDir::toNativeSeparators(path);
    QFile file;
    QString why;
    if (!openRegularFile(file, path, why)) {
        problem = Texts::Check::planNotRead(shown, why);
        return std::nullopt;
    }
    // Read no further than a plan can be: a huge file is refused, not swallowed.
    const qint64 limit = qint64(LargestFileKiB) * 1024;
    // The one extra byte tells a file exactly at the limit from a larger one: if the limit were
    // 1024 bytes, 1024 would come back as 1024 and pass, while anything larger would come back as
    // 1025 and be refused.
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        problem = Texts::Check::planTooLarge(shown, LargestFileKiB);
        return std::nullopt;
    }
    return parse(bytes, shown, problem, today);
}

// Sets problem only on failure and leaves it untouched on success, so callers should test the
// returned value.
std::optional<CheckPlan> CheckPlan::parse(const QByteArray &bytes, const QString &file,
                                          QString &problem, const QDate &today)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        int line = 0;
        int column = 0;
        lineAndColumn(bytes, error.offset, line, column);
        problem = Texts::Check::badJson(file, line, column, error.errorString());
        return std::nullopt;
    }
    PlanReader reader(file, today);
    CheckPlan plan;
    plan.file = file;
    // Looked for in the raw bytes, since a parsed QJsonObject holds one value per key and no
    // longer shows the repetition.
    if (const std::optional<QString> twice = JsonKeys::firstDuplicate(bytes)) {
        reader.fail(*twice, Texts::Check::duplicateKey());
    } else if (!document.isObject()) {
        // "/" stands for the document as a whole, where no single field is to blame.
        reader.fail(QStringLiteral("/"), Texts::Check::expectedObject());
    } else if (reader.read(document.object(), plan)) {
        // "final" does not count as a check: a plan that only says which mode to leave the
        // luminaire in is refused.
        if (plan.firmware == Firmware::NotChecked && !plan.measuresTemperature &&
            plan.modes.isEmpty())
            reader.fail(QStringLiteral("/"), Texts::Check::nothingChecked());
    }
    if (!reader.problem.isEmpty()) {
        problem = reader.problem;
        return std::nullopt;
    }
    // The hash covers the bytes as read, so even a changed space gives another hash, while a copy
    // under another file name keeps the same one.
    plan.hash =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return plan;
}

CheckPlan CheckPlan::builtIn()
{
    // The embedded plan passes through the same checks as a plan from disk, but any problem text
    // stays in a local variable and goes no further.
    QFile file(QString::fromLatin1(builtInPath));
    file.open(QIODevice::ReadOnly);
    QString problem;
    // The build's own file, checked by the tests: it is always a valid plan.
    CheckPlan plan =
        parse(file.readAll(), Texts::Check::builtInPlan(), problem).value_or(CheckPlan());
    return plan;
}

QString CheckPlan::installedFolder()
{
    // Returns the first match in Qt's search order, where the user's own data folder comes before
    // the system-wide ones, or an empty string when there is none.
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("talvera/plans"), QStandardPaths::LocateDirectory);
}

// Gives the result for firmware that cannot be judged by version when the plan is silent; early
// selects early firmware, otherwise the version is unreadable. A minimum or an allowed list needs
// a version to compare, so both cases are not fit. When any firmware will do, early firmware is
// fit and an unreadable version earns a remark.
CheckResult CheckPlan::firmwareDefault(Firmware firmware, bool early)
{
    if (firmware != Firmware::Any)
        return CheckResult::NotFit;
    return early ? CheckResult::Fit : CheckResult::Marginal;
}

// The order of the steps is fixed: firmware, temperature, the modes as the plan lists them, then
// the final mode. The plan's name, version and hash are copied in so that the record itself says
// which plan it followed.
CheckRecord CheckPlan::recordTemplate() const
{
    CheckRecord check;
    check.planName = name;
    check.planVersion = version;
    check.planHash = hash;
    check.intervalDays = intervalDays;
    if (firmware != Firmware::NotChecked) {
        CheckStep step;
        step.kind = CheckStep::Kind::Firmware;
        // readFirmware() fills at most one of these two, and with any firmware allowed both stay
        // empty.
        step.allowedVersions = allowedVersions;
        step.minimumVersion = minimumVersion;
        // A judgement written in the plan wins over the default for its rule.
        step.unreadableResult = unreadableVersion.value_or(firmwareDefault(firmware, false));
        step.earlyResult = earlyFirmware.value_or(firmwareDefault(firmware, true));
        check.steps.append(step);
    }
    if (measuresTemperature) {
        CheckStep step;
        step.kind = CheckStep::Kind::Temperature;
        step.minimum = minimum;
        step.maximum = maximum;
        step.band = band;
        check.steps.append(step);
    }
    for (const Mode &mode : modes) {
        CheckStep step;
        step.kind = CheckStep::Kind::Mode;
        step.mode = mode.mode;
        step.question = mode.question;
        check.steps.append(step);
    }
    // Leaving the luminaire as it was found matters only once the check has switched it.
    if (finalMode || !modes.isEmpty()) {
        // A plan that only measures temperature and has no "final" gets no such step, while one
        // that names a final mode gets it even with no modes to check.
        CheckStep step;
        step.kind = CheckStep::Kind::FinalMode;
        step.asFound = !finalMode;
        // The 0 only fills the field when asFound is set, so asFound has to be looked at before
        // mode.
        step.mode = finalMode.value_or(0);
        check.steps.append(step);
    }
    return check;
}
