/*
 * Builds the Russian texts about backing up and restoring the register: what a file turned out to
 * be, why a copy was refused, how it ended, and the words for dialogs. Many are lower-case pieces
 * without a full stop, worded to be set into a longer sentence as its `what` or `why`. Nothing
 * here looks at a file; callers pass in the paths, counts and reasons.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

// A noun phrase in the nominative, so that it can complete "не реестр, а …" in notARegister; its
// neighbours for other kinds of file keep the same form.
QString Backup::textFile()
{
    return QStringLiteral("текстовый файл (например, CSV)");
}

QString Backup::pdfFile()
{
    return QStringLiteral("документ PDF");
}

QString Backup::zipFile()
{
    return QStringLiteral("архив ZIP (например, документ Office)");
}

QString Backup::unknownFile()
{
    return QStringLiteral("файл, не являющийся базой данных SQLite");
}

// A clause of its own, which reads as a reason after a colon, not after "не реестр, а".
QString Backup::folder()
{
    return QStringLiteral("это папка, а не файл");
}

QString Backup::emptyFile()
{
    return QStringLiteral("пустой файл");
}

QString Backup::emptyDatabase()
{
    return QStringLiteral("пустая база данных SQLite без таблиц");
}

// application_id is the number an SQLite database can carry in its header to tell whose file it
// is.
QString Backup::otherProgramsDatabase(const QString &applicationId)
{
    return QStringLiteral("база данных SQLite другой программы (application_id %1)")
        .arg(applicationId);
}

QString Backup::otherProgramsTables(const QStringList &tables)
{
    // Keeps the message short: five tables are all named, six give the first five and ", …".
    constexpr int Named = 5;
    QString list = tables.mid(0, Named).join(QStringLiteral(", "));
    if (tables.size() > Named)
        list += QStringLiteral(", …");
    return QStringLiteral("база данных SQLite другой программы (таблицы: %1)").arg(list);
}

QString Backup::damagedUnknown(const QString &why)
{
    return QStringLiteral("повреждённая база данных SQLite, по которой не видно, реестр ли это "
                          "(%1)")
        .arg(why);
}

// Says that the file was left as it was, so it fits only where nothing has been written to it.
QString Backup::notARegister(const QString &path, const QString &what)
{
    // Both values are filled in by one call, so a "%2" inside the path is not taken for the second
    // place.
    return QStringLiteral("Файл %1 — не реестр, а %2; он оставлен как был").arg(path, what);
}

QString Backup::noRegisterYet(const QString &path)
{
    return QStringLiteral("реестра %1 ещё нет: копировать нечего").arg(path);
}

QString Backup::targetIsRegister()
{
    return QStringLiteral("это файл самого реестра: выберите для копии другое имя");
}

// SQLite may apply a journal lying beside a database when it opens it, so a copy put there could
// be changed by a journal that is not its own.
QString Backup::targetHasJournal(const QString &journal)
{
    return QStringLiteral("рядом лежит журнал базы данных %1: на этом месте, похоже, действующая "
                          "база; выберите для копии другое имя")
        .arg(journal);
}

QString Backup::copyNotChecked(const QString &why)
{
    return QStringLiteral("записанная копия не прошла проверку: %1").arg(why);
}

QString Backup::backupWritten(const QString &copy, qint64 luminaires, qint64 operations)
{
    // The counts stand after their nouns, so one word form fits every number; before them Russian
    // would need a different ending for 1, 2 and 5.
    return QStringLiteral("Резервная копия реестра записана в %1: светильников %2, операций %3")
        .arg(copy)
        .arg(luminaires)
        .arg(operations);
}

QString Backup::backupNotWritten(const QString &copy, const QString &why)
{
    return QStringLiteral("Резервная копия реестра не записана в %1: %2").arg(copy, why);
}

QString Backup::copyIsRegister()
{
    return QStringLiteral("это и есть файл реестра");
}

QString Backup::copyMissing()
{
    return QStringLiteral("такого файла нет");
}

QString Backup::copyDamaged(const QString &why)
{
    return QStringLiteral("копия повреждена (%1)").arg(why);
}

QString Backup::copyNewer()
{
    return QStringLiteral("копия записана более новой версией программы");
}

QString Backup::registerInUse(const QString &path)
{
    return QStringLiteral("реестр %1 сейчас открыт другой программой (окном или talvera-cli): "
                          "закройте её и повторите")
        .arg(path);
}

QString Backup::notSetAside(const QString &path, const QString &why)
{
    return QStringLiteral("прежний реестр %1 не удалось отложить: %2").arg(path, why);
}

QString Backup::restored(const QString &copy, const QString &aside)
{
    // An empty `aside` means there is no kept register to name, so the second half of the sentence
    // is left out.
    if (aside.isEmpty())
        return QStringLiteral("Реестр восстановлен из %1").arg(copy);
    return QStringLiteral("Реестр восстановлен из %1; прежний реестр сохранён как %2")
        .arg(copy, aside);
}

QString Backup::journalSetAside(const QString &journal, const QString &aside)
{
    return QStringLiteral("журнал %1, оставшийся без своего реестра, сохранён как %2")
        .arg(journal, aside);
}

QString Backup::restoreRefused(const QString &copy, const QString &why)
{
    return QStringLiteral("Реестр не восстановлен из %1: %2").arg(copy, why);
}

QString Backup::backupTitle()
{
    return QStringLiteral("Резервная копия реестра");
}

QString Backup::restoreTitle()
{
    return QStringLiteral("Восстановить реестр");
}

QString Backup::registerFilter()
{
    // In Qt's filter syntax ";;" parts the choices and the brackets hold the patterns; *.sqlite
    // matches the ending that backupFileName gives.
    return QStringLiteral("Реестр (*.sqlite);;Все файлы (*)");
}

// Depends on the date alone, so two backups on one day are offered the same name.
QString Backup::backupFileName(const QDate &date)
{
    return QStringLiteral("реестр-%1.sqlite").arg(TimeFormat::fileDate(date));
}

QString Backup::restoreQuestion(const QString &copy, const QString &path)
{
    // The text names the register before the copy, so the arguments are filled in the reverse of
    // the parameters' order.
    return QStringLiteral("Заменить реестр %1 копией %2?\n\nПрежний реестр будет сохранён рядом "
                          "под новым именем. Пока реестр восстанавливается, операции не "
                          "выполняются.")
        .arg(path, copy);
}

QString Backup::backupRunning()
{
    return QStringLiteral("Пишется резервная копия реестра…");
}

QString Backup::restoreRunning()
{
    return QStringLiteral("Реестр восстанавливается…");
}

} // namespace Texts
