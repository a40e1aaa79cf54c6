/*
 * Chooses the folder a file dialog opens in, checking on the disk that a kept or derived folder is
 * still there. What remember() stores, last() reads back, and plans() ends at last() when its own
 * two choices fail.
 */
#include "filefolders.h"
#include "checkplan.h"
#include "settingstable.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString FileFolders::last()
{
    // A folder removed or on a drive taken away since would open the dialog somewhere arbitrary.
    const QString kept = SettingsTable::value(SettingsTable::Key::LastFolder).toString();
    return isFolder(kept) ? kept
                          : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString FileFolders::inLast(const QString &name)
{
    return last() + QLatin1Char('/') + name;
}

void FileFolders::remember(const QString &path)
{
    // A cancelled dialog gives an empty path, which leaves the kept folder alone;
    // "/home/a/report.pdf" keeps "/home/a".
    if (!path.isEmpty())
        SettingsTable::setValue(SettingsTable::Key::LastFolder, QFileInfo(path).absolutePath());
}

QString FileFolders::plans(const QString &planInUse)
{
    if (!planInUse.isEmpty()) {
        QString folder = QFileInfo(planInUse).absolutePath();
        if (isFolder(folder))
            return folder;
    }
    const QString installed = CheckPlan::installedFolder();
    return isFolder(installed) ? installed : last();
}
