#include "connectedfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace {

// Connections open on each file, by the file's key; every thread's register parts share it.
struct Connected
{
    QMutex mutex;
    QHash<QString, int> counts;
};

Connected &connected()
{
    static Connected instance;
    return instance;
}

} // namespace

QString ConnectedFiles::keyOf(const QString &path)
{
    // A file not made yet is known by where it will be; the folder may be a link.
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

ConnectedFiles::Mark::Mark(const QString &path)
    : m_key(keyOf(path))
{
    Connected &files = connected();
    const QMutexLocker lock(&files.mutex);
    ++files.counts[m_key];
}

ConnectedFiles::Mark::~Mark()
{
    if (m_key.isEmpty())
        return;
    Connected &files = connected();
    const QMutexLocker lock(&files.mutex);
    if (--files.counts[m_key] <= 0)
        files.counts.remove(m_key);
}

ConnectedFiles::Mark::Mark(Mark &&other) noexcept
    : m_key(std::exchange(other.m_key, {}))
{}

ConnectedFiles::Mark &ConnectedFiles::Mark::operator=(Mark &&other) noexcept
{
    Mark gone(std::move(*this));
    m_key = std::exchange(other.m_key, {});
    return *this;
}

bool ConnectedFiles::withFile(const QString &path, const std::function<void(QFile &)> &use)
{
    Connected &files = connected();
    // Held while the descriptor is open, so that no connection opens meanwhile.
    const QMutexLocker lock(&files.mutex);
    // A journal or the shared-memory index is the register's own: its locks are the register's.
    QString database = path;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (database.endsWith(QLatin1String(suffix)))
            database.chop(int(qstrlen(suffix)));
    }
    if (files.counts.contains(keyOf(path)) || files.counts.contains(keyOf(database)))
        return false;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    use(file);
    return true;
}

bool ConnectedFiles::isConnected(const QString &path)
{
    Connected &files = connected();
    const QMutexLocker lock(&files.mutex);
    return files.counts.contains(keyOf(path));
}
