#ifndef CLIOPTIONS_H
#define CLIOPTIONS_H

#include "clisession.h"
#include "period.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// talvera-cli's command line: what it may say, and what a given line asks for. Checked whole
// before anything is opened, so that a usage error sends nothing and records nothing.
class CliOptions
{
public:
    enum class Action {
        Help,
        Version,
        ListPorts,
        SendRegister,
        ExportRegister,
        BackupRegister,
        RestoreRegister,
        Due,
        Run
    };

    CliOptions();

    // Empty when the arguments can be acted on; otherwise why not, in one line.
    QString parse(const QStringList &arguments);

    Action action() const { return m_action; }
    QString helpText() const;
    bool json() const;
    bool trace() const;
    QString exportPath() const;
    // The backup written, or the copy restored.
    QString copyPath() const;
    QString search() const;
    // The days --since and --until narrow the export to; all time without them.
    Period period() const { return m_period; }
    // With --due: how many days ahead.
    int dueDays() const { return m_dueDays; }
    // The run asked for, with its commands, luminaire and register.
    CliSession &session() { return m_session; }

private:
    QString checkRegister();
    QString checkCopy(bool commandsGiven, bool fieldsGiven);
    QString checkRun();
    QString checkPeriod();
    QString checkDue();
    QString checkCheck();

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_port;
    QCommandLineOption m_serial;
    QCommandLineOption m_listPorts;
    QCommandLineOption m_json;
    QCommandLineOption m_keepGoing;
    QCommandLineOption m_trace;
    QCommandLineOption m_register;
    QCommandLineOption m_sendRegister;
    QCommandLineOption m_noRegister;
    QCommandLineOption m_place;
    QCommandLineOption m_note;
    QCommandLineOption m_exportRegister;
    QCommandLineOption m_search;
    QCommandLineOption m_backupRegister;
    QCommandLineOption m_restoreRegister;
    QCommandLineOption m_since;
    QCommandLineOption m_until;
    Period m_period;
    QCommandLineOption m_plan;
    QCommandLineOption m_confirm;
    QCommandLineOption m_certificate;
    QCommandLineOption m_technician;
    QCommandLineOption m_finalMode;
    QCommandLineOption m_due;
    int m_dueDays = DefaultDueDays;
    static constexpr int DefaultDueDays = 30;
    static constexpr int LongestDueDays = 3660;
    Action m_action = Action::Run;
    CliSession m_session;
};

#endif // CLIOPTIONS_H
