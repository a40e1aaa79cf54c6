/*
 * Turns each settings key into its fixed name in the settings file and reads, writes or removes
 * the value there through a QSettings made for the call. No value is held between calls. Entries
 * of a window bypass the table: their names are joined from the window's name and a suffix.
 */
#include "settingstable.h"

#include <QSettings>

#include <iterator>

namespace {

struct Entry
{
    SettingsTable::Key key;
    const char *name;
};

// A key added to the enum needs a row here, since nameOf() has no fallback name.
constexpr Entry entries[] = {
    {SettingsTable::Key::Port, "port"},
    {SettingsTable::Key::Server, "register/server"},
    {SettingsTable::Key::Plan, "check/plan"},
    {SettingsTable::Key::Technician, "check/technician"},
    {SettingsTable::Key::LastFolder, "files/lastFolder"},
    {SettingsTable::Key::ReportSite, "report/site"},
};

QString nameOf(SettingsTable::Key key)
{
    for (const Entry &entry : entries) {
        if (entry.key == key)
            return QLatin1String(entry.name);
    }
    // Reached only by a key without a row; going on from here is undefined behaviour.
    Q_UNREACHABLE();
}

} // namespace

QVariant SettingsTable::value(Key key)
{
    return QSettings().value(nameOf(key));
}

void SettingsTable::setValue(Key key, const QVariant &value)
{
    QSettings settings;
    const QString name = nameOf(key);
    // Written only when it changes: the settings file is not touched at every click.
    if (settings.value(name) != value)
        settings.setValue(name, value);
}

void SettingsTable::remove(Key key)
{
    QSettings().remove(nameOf(key));
}

// "main" and "geometry" give "main/geometry".
QString SettingsTable::windowEntry(const QString &window, const char *what)
{
    return window + QLatin1Char('/') + QLatin1String(what);
}
