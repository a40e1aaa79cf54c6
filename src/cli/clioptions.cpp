/*
 * Turns the command line into one action and the settings that action needs, or into a message
 * saying why it is refused. parse() settles help, version and the port list first, then has
 * checkRegister() fill the register settings, and hands what is left to the check method for the
 * action asked for. Each check method returns an empty string to accept and the problem text to
 * refuse, and stops at the first problem. The settings go into m_session as they are checked, so
 * m_session and m_action can be relied on only after parse() has returned an empty string.
 */
#include "clioptions.h"
#include "cliquestions.h"
#include "enteredtext.h"
#include "luminaireregister.h"
#include "registeridentity.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QCoreApplication>

#include <tuple>

namespace {

// The value name is what makes the parser expect a value after the option; it also stands for that
// value in the help text.
QCommandLineOption valued(const char *name, const QString &description, const char *valueName)
{
    return QCommandLineOption(QLatin1String(name), description, QLatin1String(valueName));
}

// Without a value name the parser takes no value, so "--json=x" is a parse error.
QCommandLineOption flag(const char *name, const QString &description)
{
    return QCommandLineOption(QLatin1String(name), description);
}

} // namespace

// m_parser must stay declared ahead of the options in the class, because addHelpOption() and
// addVersionOption() are called on it while the members are initialised. Those two calls register
// their options themselves, so m_help and m_version are not in the addOptions() list below; an
// option built by valued() or flag() is unknown to the parser until it is listed there.
CliOptions::CliOptions()
    : m_help(m_parser.addHelpOption())
    , m_version(m_parser.addVersionOption())
    , m_port(valued("port", Texts::Cli::portOption(), "PORT"))
    , m_serial(valued("serial", Texts::Cli::serialOption(), "HEX"))
    , m_listPorts(flag("list-ports", Texts::Cli::listPortsOption()))
    , m_json(flag("json", Texts::Cli::jsonOption()))
    , m_keepGoing(flag("keep-going", Texts::Cli::keepGoingOption()))
    , m_trace(flag("trace", Texts::Cli::traceOption()))
    , m_register(valued("register", Texts::Cli::registerOption(LuminaireRegister::defaultPath()),
                        "FILE|SERVER"))
    , m_sendRegister(flag("send-register", Texts::Cli::sendRegisterOption()))
    , m_noRegister(flag("no-register", Texts::Cli::noRegisterOption()))
    , m_place(valued("place", Texts::Cli::placeOption(), "TEXT"))
    , m_note(valued("note", Texts::Cli::noteOption(), "TEXT"))
    , m_exportRegister(valued("export-register", Texts::Cli::exportRegisterOption(), "FILE"))
    , m_search(valued("search", Texts::Cli::searchOption(), "TEXT"))
    , m_backupRegister(valued("backup-register", Texts::Cli::backupRegisterOption(), "FILE"))
    , m_restoreRegister(valued("restore-register", Texts::Cli::restoreRegisterOption(), "FILE"))
    , m_since(valued("since", Texts::Cli::sinceOption(), "DATE"))
    , m_until(valued("until", Texts::Cli::untilOption(), "DATE"))
    , m_plan(valued("plan", Texts::Check::planOption(), "FILE"))
    , m_confirm(valued("confirm", Texts::Check::confirmOption(), "yes|no|skip"))
    , m_certificate(valued("certificate", Texts::Check::certificateOption(), "DIR"))
    , m_technician(valued("technician", Texts::Check::technicianOption(), "NAME"))
    , m_finalMode(valued("final-mode", Texts::Check::finalModeOption(), "off|standby|alarm"))
    , m_due(flag("due", Texts::Check::dueOption()))
{
    m_parser.setApplicationDescription(Texts::Cli::description());
    m_parser.addOptions(
        {m_port,           m_serial,          m_listPorts,  m_json,    m_keepGoing,
         m_trace,          m_register,        m_noRegister, m_place,   m_note,
         m_exportRegister, m_search,          m_since,      m_until,   m_sendRegister,
         m_backupRegister, m_restoreRegister, m_plan,       m_confirm, m_certificate,
         m_technician,     m_finalMode,       m_due});
    // This only feeds the help text: the parser accepts whatever positional arguments it is given.
    // checkRun() matches them to command names, and checkDue() reads them as a number of days.
    m_parser.addPositionalArgument(QStringLiteral("команды"),
                                   Texts::Cli::commandsArgument(CliSession::commandNames()),
                                   QStringLiteral("COMMAND..."));
}

QString CliOptions::helpText() const
{
    return m_parser.helpText() + Texts::Cli::helpTail() + Texts::Check::helpTail();
}

bool CliOptions::json() const
{
    return m_parser.isSet(m_json);
}

bool CliOptions::trace() const
{
    return m_parser.isSet(m_trace);
}

QString CliOptions::exportPath() const
{
    return m_parser.value(m_exportRegister);
}

QString CliOptions::search() const
{
    return m_parser.value(m_search);
}

// checkCopy() refuses a line with both options, so after an accepted parse the choice here is not
// ambiguous.
QString CliOptions::copyPath() const
{
    return m_parser.isSet(m_backupRegister) ? m_parser.value(m_backupRegister)
                                            : m_parser.value(m_restoreRegister);
}

// The parser skips the first argument as the program's name, so the list must begin with it. The
// order of the checks below decides which problem is reported when a line has several.
QString CliOptions::parse(const QStringList &given)
{
    // --due takes its days as an optional value, which the parser cannot: --due=7 is --due 7.
    QStringList arguments;
    for (const QString &argument : given) {
        // "--due=7" becomes "--due" and "7", six being the length of "--due=". A bare "--due="
        // leaves an empty positional argument, which checkDue() refuses because it is not a
        // number.
        if (argument.startsWith(QLatin1String("--due="))) {
            arguments << QStringLiteral("--due") << argument.mid(6);
        } else {
            arguments << argument;
        }
    }
    // A negative number of days would pass for an option of its own.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString &next = arguments.at(i + 1);
        // The size test keeps at(1) inside the text when a lone "-" follows. The digit test tells
        // "-7" from a real option such as "--json", which may stand after --due.
        if (arguments.at(i) == QLatin1String("--due") && next.size() > 1 &&
            next.startsWith(QLatin1Char('-')) && next.at(1).isDigit())
            return Texts::Check::badDueDays(next);
    }
    // parse() only reports a mistake, where process() would print it and exit by itself. The
    // caller thus gets the text the same way as for every other refusal.
    if (!m_parser.parse(arguments))
        return m_parser.errorText();
    // Help and version come before the checks on combinations, so they are answered even on a line
    // that would be refused below.
    if (m_parser.isSet(m_help) || m_parser.isSet(QStringLiteral("help-all"))) {
        m_action = Action::Help;
        return {};
    }
    if (m_parser.isSet(m_version)) {
        m_action = Action::Version;
        return {};
    }
    // Given twice, the last would win unnoticed and might name the wrong port or luminaire.
    // (--register is the exception: a file and a server may both be given.)
    for (const QCommandLineOption &option :
         {m_port, m_serial, m_place, m_note, m_exportRegister, m_search, m_since, m_until,
          m_backupRegister, m_restoreRegister, m_plan, m_confirm, m_certificate, m_technician,
          m_finalMode}) {
        const QStringList values = m_parser.values(option);
        // Plain flags are not in the list, since repeating one changes nothing.
        if (values.size() > 1)
            return Texts::Cli::givenTwice(option.names().constFirst(), values);
    }
    const bool commandsGiven = !m_parser.positionalArguments().isEmpty();
    // Settled before checkRegister(), because listing the ports uses no register.
    if (m_parser.isSet(m_listPorts)) {
        if (m_parser.isSet(m_port) || commandsGiven)
            return Texts::Cli::listPortsAlone();
        m_action = Action::ListPorts;
        return {};
    }
    // Has to come before the branches below: sending and copying both look at m_session.server,
    // which is filled in here.
    if (QString problem = checkRegister(); !problem.isEmpty())
        return problem;
    const bool fieldsGiven = m_parser.isSet(m_place) || m_parser.isSet(m_note);
    if (m_parser.isSet(m_backupRegister) || m_parser.isSet(m_restoreRegister))
        return checkCopy(commandsGiven, fieldsGiven);
    if (m_parser.isSet(m_sendRegister)) {
        // A --register that names only a file leaves the server empty, so it is not enough for
        // sending.
        if (m_session.server.isEmpty())
            return Texts::Cli::sendNeedsServer();
        if (m_parser.isSet(m_port) || commandsGiven || fieldsGiven ||
            m_parser.isSet(m_exportRegister))
            return Texts::Cli::sendAlone();
        m_action = Action::SendRegister;
        return {};
    }
    // Must be taken before checkRun(), which would read the number of days as a command name.
    if (m_parser.isSet(m_due))
        return checkDue();
    if (m_parser.isSet(m_exportRegister)) {
        if (m_parser.isSet(m_port) || commandsGiven || fieldsGiven)
            return Texts::Cli::exportAlone();
        m_action = Action::ExportRegister;
        if (QString problem = EnteredText::check(search(), EnteredText::Field::Search);
            !problem.isEmpty())
            return problem;
        return checkPeriod();
    }
    // Reached only without --export-register, so a search or a period would have nothing to
    // narrow; it is refused rather than silently ignored.
    if (m_parser.isSet(m_search))
        return Texts::Cli::searchWithExport();
    if (m_parser.isSet(m_since) || m_parser.isSet(m_until))
        return Texts::Cli::periodWithExport();
    m_action = Action::Run;
    return checkRun();
}

// Sorts the --register values into at most one server and one file, accepted in either order. A
// second of the same kind is refused.
QString CliOptions::checkRegister()
{
    if (m_parser.isSet(m_noRegister) &&
        (m_parser.isSet(m_register) || m_parser.isSet(m_place) || m_parser.isSet(m_note) ||
         m_parser.isSet(m_exportRegister) || m_parser.isSet(m_sendRegister) ||
         m_parser.isSet(m_backupRegister) || m_parser.isSet(m_restoreRegister) ||
         m_parser.isSet(m_due)))
        return Texts::Cli::noRegisterAlone();
    m_session.recording = !m_parser.isSet(m_noRegister);
    for (const QString &value : m_parser.values(m_register)) {
        if (ServerSetting::namesServer(value)) {
            if (!m_session.server.isEmpty())
                return Texts::Cli::oneServer();
            // Stored before it is judged, because the reason for a refusal is read from the stored
            // setting.
            m_session.server = ServerSetting(value);
            if (!m_session.server.isValid())
                return Texts::Cli::badServer(m_session.server.problem());
        } else {
            if (!m_session.registerPath.isEmpty())
                return Texts::Cli::oneFile();
            m_session.registerPath = value;
        }
    }
    // A file that is not a register is named by mistake: nothing is opened, nothing written.
    if (!m_session.registerPath.isEmpty())
        return RegisterIdentity::refusal(m_session.registerPath);
    // With no file named, registerPath stays empty and CliSession::localPath() falls back to the
    // default register.
    return {};
}

QString CliOptions::checkCopy(bool commandsGiven, bool fieldsGiven)
{
    if (m_parser.isSet(m_backupRegister) && m_parser.isSet(m_restoreRegister))
        return Texts::Cli::backupOrRestore();
    if (m_parser.isSet(m_port) || commandsGiven || fieldsGiven ||
        m_parser.isSet(m_exportRegister) || m_parser.isSet(m_sendRegister) ||
        m_parser.isSet(m_search) || m_parser.isSet(m_since) || m_parser.isSet(m_until))
        return Texts::Cli::copyAlone();
    // Only a server is refused here: a file given with --register is the register that is backed
    // up or replaced, through CliSession::localPath().
    if (!m_session.server.isEmpty())
        return Texts::Cli::copyOfLocalOnly();
    // parse() calls this only when at least one of the two options is set, and both together were
    // refused above, so not a backup means a restore.
    m_action = m_parser.isSet(m_backupRegister) ? Action::BackupRegister : Action::RestoreRegister;
    return {};
}

// Both ends are whole days of local time, as the register window's period.
QString CliOptions::checkPeriod()
{
    // Index 0 is --since and index 1 is --until in both arrays. An end that is not given stays a
    // null date and is passed to Period that way.
    QDate ends[2];
    const QCommandLineOption *options[2] = {&m_since, &m_until};
    for (int end = 0; end < 2; ++end) {
        if (!m_parser.isSet(*options[end]))
            continue;
        const QString given = m_parser.value(*options[end]);
        ends[end] = TimeFormat::dateFromText(given);
        if (!ends[end].isValid())
            return Texts::Cli::badDate(options[end]->names().constFirst(), given);
    }
    m_period = Period(ends[0], ends[1]);
    if (m_period.isEmpty())
        return Texts::Cli::sinceAfterUntil();
    return {};
}

// Fills the session step by step: usageProblem() needs the port, serial number and commands in
// place, and checkCheck() needs the commands.
QString CliOptions::checkRun()
{
    // Refused here, before the port is opened, rather than by the register after the run.
    for (const auto &[option, field, value] :
         {std::tuple{m_place, EnteredText::Field::Place, &m_session.place},
          std::tuple{m_note, EnteredText::Field::Note, &m_session.note}}) {
        // An option not given leaves the session's field without a value, and
        // CliSession::saveTypedFields() then leaves that field of the register alone.
        if (!m_parser.isSet(option))
            continue;
        const QString text = m_parser.value(option);
        if (QString problem = EnteredText::check(text, field); !problem.isEmpty())
            return problem;
        *value = text;
    }
    // As the window takes it: a name pasted with a space around it still names the port.
    m_session.port = m_parser.value(m_port).trimmed();
    m_session.json = json();
    m_session.keepGoing = m_parser.isSet(m_keepGoing);
    if (m_parser.isSet(m_serial)) {
        QByteArray serialNumber;
        if (!SerialNumber::fromText(m_parser.value(m_serial), serialNumber))
            return Texts::Cli::badSerialNumber(m_parser.value(m_serial));
        m_session.serialNumber = serialNumber;
    }
    // The order typed is the order run, and repeats are kept. It matters to usageProblem():
    // without --serial, a command that needs the serial number must follow one that reads it.
    for (const QString &name : m_parser.positionalArguments()) {
        const std::optional<CliSession::Command> command = CliSession::commandNamed(name);
        if (!command)
            return Texts::Cli::unknownCommand(name, CliSession::commandNames());
        m_session.commands.append(*command);
    }
    if (QString problem = m_session.usageProblem(); !problem.isEmpty())
        return problem;
    return checkCheck();
}

QString CliOptions::checkDue()
{
    const QStringList days = m_parser.positionalArguments();
    if (m_parser.isSet(m_port) || m_parser.isSet(m_place) || m_parser.isSet(m_note) ||
        m_parser.isSet(m_exportRegister) || m_parser.isSet(m_search) || days.size() > 1)
        return Texts::Check::dueAlone();
    // Without a number, m_dueDays keeps its default of 30.
    if (!days.isEmpty()) {
        bool number = false;
        m_dueDays = days.constFirst().toInt(&number);
        // toInt() gives 0 for text that is no number or does not fit an int, so the flag must be
        // tested too, or "abc" would pass as 0 days. Both 0 and 3660 are accepted, 3661 is not.
        // The test below zero still matters: "--due -- -7" gets past the one in parse().
        if (!number || m_dueDays < 0 || m_dueDays > LongestDueDays)
            return Texts::Check::badDueDays(days.constFirst());
    }
    m_session.json = json();
    m_action = Action::Due;
    return {};
}

// The plan is read and the questions settled before the port opens: a plan refused, or questions
// nobody can answer, send nothing.
QString CliOptions::checkCheck()
{
    const bool checking = m_session.commands.contains(CliSession::Command::Check);
    const bool checkOptions = m_parser.isSet(m_plan) || m_parser.isSet(m_confirm) ||
                              m_parser.isSet(m_certificate) || m_parser.isSet(m_technician) ||
                              m_parser.isSet(m_finalMode);
    if (!checking)
        return checkOptions ? Texts::Check::checkOptionsAlone() : QString();
    // Either branch leaves a plan in the session or returns, which CliSession::checkRequest()
    // relies on when it dereferences the plan untested.
    if (m_parser.isSet(m_plan)) {
        QString problem;
        m_session.plan = CheckPlan::load(m_parser.value(m_plan), problem);
        if (!m_session.plan)
            return problem;
    } else {
        m_session.plan = CheckPlan::builtIn();
    }
    if (m_parser.isSet(m_confirm)) {
        m_session.confirm = answerNamed(m_parser.value(m_confirm));
        // Only a technician's answers: "not asked" is what a check that ended records itself.
        if (m_session.confirm != Answer::Yes && m_session.confirm != Answer::No &&
            m_session.confirm != Answer::Skip)
            return Texts::Check::badConfirm(m_parser.value(m_confirm));
    } else if (m_session.plan->asksQuestions() && !CliQuestions::canAsk()) {
        return Texts::Check::confirmNeeded();
    }
    if (m_parser.isSet(m_finalMode)) {
        // The name has to pass twice: it must be a known operation, and that operation must stand
        // for a light mode.
        const auto kind = operationKindNamed(m_parser.value(m_finalMode));
        const auto mode = kind ? lightModeOf(*kind) : std::nullopt;
        if (!mode)
            return Texts::Check::badFinalMode(m_parser.value(m_finalMode));
        m_session.finalMode = *mode;
    }
    // An empty folder would write no certificate and say nothing of it.
    if (m_parser.isSet(m_certificate) && m_parser.value(m_certificate).trimmed().isEmpty())
        return Texts::Check::noCertificateFolder();
    // Empty when the option is not given, which CliSession::afterCheck() takes as no certificate
    // wanted.
    m_session.certificateFolder = m_parser.value(m_certificate);
    if (m_parser.isSet(m_technician)) {
        const QString name = m_parser.value(m_technician);
        if (QString problem = EnteredText::check(name, EnteredText::Field::Technician);
            !problem.isEmpty())
            return problem;
        m_session.technician = name;
    }
    return {};
}
