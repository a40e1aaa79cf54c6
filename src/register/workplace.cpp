#include "workplace.h"

#include <QDir>
#include <QSysInfo>

QString Workplace::host()
{
    return QSysInfo::machineHostName();
}

QString Workplace::user()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    // Services and cron jobs may set none of them; the home folder is named after the account.
    if (name.isEmpty())
        name = QDir::home().dirName();
    return name;
}
