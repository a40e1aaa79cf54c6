#include "filefolders.h"
#include "checkplan.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString lastFolderKey = QStringLiteral("files/lastFolder");

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString FileFolders::last()
{
    // A folder removed or on a drive taken away since would open the dialog somewhere arbitrary.
    const QString kept = QSettings().value(lastFolderKey).toString();
    return isFolder(kept) ? kept
                          : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString FileFolders::inLast(const QString &name)
{
    return last() + QLatin1Char('/') + name;
}

void FileFolders::remember(const QString &path)
{
    if (!path.isEmpty())
        QSettings().setValue(lastFolderKey, QFileInfo(path).absolutePath());
}

QString FileFolders::plans(const QString &planInUse)
{
    if (!planInUse.isEmpty()) {
        const QString folder = QFileInfo(planInUse).absolutePath();
        if (isFolder(folder))
            return folder;
    }
    const QString installed = CheckPlan::installedFolder();
    return isFolder(installed) ? installed : last();
}
