#include "clioptions.h"
#include "clioutput.h"
#include "clisession.h"
#include "qttranslation.h"
#include "standardstreams.h"
#include "stopsignals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstring>
#include <memory>

#include <cstdio>
#include <cstdlib>

namespace {

// The local register is on disk; only a call to a silent server is cut short.
int leave(const CliSession &session, int code)
{
    if (session.sendingLeftRunning()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}

// Certificates need Qt's fonts and painting, so the tool starts the offscreen platform then, and
// only then: any other run needs no display and loads no more than it uses. A folder refused
// before anything is done needs none either.
bool printsCertificates(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--certificate") == 0 && i + 1 < argc && argv[i + 1][0] != '\0')
            return true;
        if (std::strncmp(argv[i], "--certificate=", 14) == 0 && argv[i][14] != '\0')
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    StandardStreams::guard();
    StopSignals::install();
    std::unique_ptr<QCoreApplication> application;
    if (printsCertificates(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("talvera-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALVERA_VERSION));
    // Before the options are declared: the parser's own words are taken as they are declared.
    QtTranslation::install();

    CliOptions options;
    if (const QString problem = options.parse(QCoreApplication::arguments()); !problem.isEmpty()) {
        CliOutput::tell(problem);
        return CliSession::UsageError;
    }
    CliSession &session = options.session();
    switch (options.action()) {
    case CliOptions::Action::Help:
        return CliSession::printed(options.helpText().toUtf8());
    case CliOptions::Action::Version:
        return CliSession::printed("talvera-cli " TALVERA_VERSION "\n");
    case CliOptions::Action::ListPorts:
        return CliSession::listPorts(options.json());
    case CliOptions::Action::SendRegister:
        return leave(session, session.sendRegister());
    case CliOptions::Action::ExportRegister:
        return leave(session, session.exportRegister(options.exportPath(), options.search(),
                                                     options.period()));
    case CliOptions::Action::BackupRegister:
        return session.backupRegister(options.copyPath());
    case CliOptions::Action::RestoreRegister:
        return session.restoreRegister(options.copyPath());
    case CliOptions::Action::Due:
        return leave(session, session.listDue(QDate::currentDate(), options.dueDays()));
    case CliOptions::Action::Run:
        break;
    }

    if (options.trace())
        QLoggingCategory::setFilterRules(QStringLiteral("talvera.line.debug=true"));
    return leave(session, session.run(StopSignals::stopFlag()));
}
