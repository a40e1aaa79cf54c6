#ifndef FILEFOLDERS_H
#define FILEFOLDERS_H

#include <QString>

// Where the file dialogs open: where the technician's files are. A plan is looked for among the
// plans; every other file (an export, a report, a certificate, a log, a register copy) where the
// last one was saved or opened, in this run or an earlier one.
namespace FileFolders {

// The folder of the file last saved or opened, while it is there; the documents folder before.
QString last();
// The named file in the last folder, as a save dialog proposes it.
QString inLast(const QString &name);
// The file chosen in a dialog: its folder is the last one from now on.
void remember(const QString &path);
// The folder of the plan in use while it is there, the installed plans otherwise, and the last
// folder where neither is.
QString plans(const QString &planInUse);

} // namespace FileFolders

#endif // FILEFOLDERS_H
