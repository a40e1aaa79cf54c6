#ifndef CONNECTEDFILES_H
#define CONNECTEDFILES_H

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

// The register files this process has SQLite connections on. SQLite's locks on a file belong to the
// process, and closing any other descriptor of that file drops them all at once: another program
// then takes the register for unused, folds its journal into it and removes the journal under the
// connections here, which later read that as damage. So a register file is read past SQLite only
// while no connection of this process is open on it, and never while one is being opened.
class ConnectedFiles
{
public:
    // Marks the file connected for as long as it lives: made before the connection opens, gone
    // after it closed.
    class Mark
    {
    public:
        Mark() = default;
        explicit Mark(const QString &path);
        ~Mark();
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;
        Mark(Mark &&other) noexcept;
        Mark &operator=(Mark &&other) noexcept;

    private:
        QString m_key;
    };

    // Opens the file read-only with a descriptor of its own and hands it to `use`, unless this
    // process has a connection on it: then false, and nothing is opened.
    static bool withFile(const QString &path, const std::function<void(QFile &)> &use);
    static bool isConnected(const QString &path);

private:
    static QString keyOf(const QString &path);
};

#endif // CONNECTEDFILES_H
