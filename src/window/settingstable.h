#ifndef SETTINGSTABLE_H
#define SETTINGSTABLE_H

#include <QString>
#include <QVariant>

// Everything the window keeps between runs, in one table: each setting's key in the settings
// file, and nowhere else. A key that has shipped keeps its spelling, so that a technician's
// settings survive an update.
class SettingsTable
{
public:
    enum class Key {
        // The port a luminaire last answered on.
        Port,
        // The team server's setting, never with a secret in it.
        Server,
        // The check plan's file; none for the built-in plan.
        Plan,
        // Who checks, as the certificate names them.
        Technician,
        // The folder the last file was opened or saved in.
        LastFolder,
        // The site the last handover report was made for.
        ReportSite,
    };

    static QVariant value(Key key);
    static void setValue(Key key, const QVariant &value);
    static void remove(Key key);
    // A window's own entries (its geometry, its table's columns and order), under its name.
    static QString windowEntry(const QString &window, const char *what);
};

#endif // SETTINGSTABLE_H
