/*
 * Resolves the application's data folder and makes a folder private to the user. The folder comes
 * from an in-process override when one is set, otherwise from an environment variable, otherwise
 * from a named folder under the standard generic data location. The override sits behind a mutex,
 * so any thread may read or change it. preparePrivateFolder checks the folder in a fixed order
 * (not a file, created, writable) and only then tightens the permissions of the folder and of
 * everything below it.
 */
#include "foundation/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards overrideFolder. An empty override means none is set.
QMutex overrideMutex;
QString overrideFolder;

QString defaultDataFolder()
{
    const QString environmentFolder = qEnvironmentVariable(AppPaths::dataFolderEnvironmentVariable);
    // An empty variable counts as unset.
    if (!environmentFolder.isEmpty())
        return environmentFolder;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QString::fromLatin1(AppPaths::folderName));
}

QString currentDataFolder()
{
    // Copied under the lock, so that resolving the default runs without holding the mutex.
    QString folder;
    {
        const QMutexLocker locker(&overrideMutex);
        folder = overrideFolder;
    }
    return folder.isEmpty() ? defaultDataFolder() : folder;
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString folderProblem(const QString &folder, const QString &why)
{
    return QStringLiteral("The data folder %1 cannot be used: %2").arg(folder, why);
}

// mkpath does not say why it failed; the nearest part of the path that exists does.
QString whyNotCreated(const QString &folder)
{
    // For example, with "/a" existing and "/a/b/c" wanted, the loop steps from "/a/b" up to "/a".
    // It stops at the root, whose path() is the root itself.
    QString existing = QFileInfo(folder).path();
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path())
        existing = QFileInfo(existing).path();
    if (!QFileInfo(existing).isDir())
        return QStringLiteral("it cannot be created, %1 is a file").arg(existing);
    // Creating an entry needs both write and search permission on the parent.
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("it cannot be created in %1 (%2)").arg(existing, systemReason());
    return QStringLiteral("it cannot be created");
}

// Only the permission bits change; an entry of another owner (which chmod refuses) is left as
// it is rather than failing the start-up.
void restrictMode(const QString &path, mode_t mode)
{
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat status = {};
    // lstat looks at a link itself, so a link is left alone and its target is never changed.
    if (::lstat(nativePath.constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return;
    // The mask covers the setuid, setgid and sticky bits too, so a folder at 0755 or one with the
    // sticky bit set both become 0700.
    if ((status.st_mode & 07777) != mode)
        ::chmod(nativePath.constData(), mode);
}

} // namespace

QString AppPaths::dataFolder()
{
    const QString folder = currentDataFolder();
    // Created on every call when missing, whereas dataFolderLocation only reports the path.
    QDir().mkpath(folder);
    return folder;
}

QString AppPaths::dataFolderLocation()
{
    return currentDataFolder();
}

QString AppPaths::preparePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return folderProblem(folder, QStringLiteral("it is a file, not a folder"));
    if (!info.exists() && !QDir().mkpath(folder))
        return folderProblem(folder, whyNotCreated(folder));
    // Checked before tightening the permissions, because a folder that cannot take new files
    // cannot hold the data whatever its mode.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return folderProblem(folder, QStringLiteral("it is not writable (%1)").arg(systemReason()));

    restrictMode(folder, S_IRWXU);
    // Hidden and system entries are included, and subfolders are walked to any depth.
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isSymLink())
            continue;
        restrictMode(entry.filePath(), entry.isDir() ? S_IRWXU : (S_IRUSR | S_IWUSR));
    }
    // An empty answer means the folder is usable.
    return {};
}

QString AppPaths::filePath(const QString &fileName)
{
    // Goes through dataFolder, so the folder exists before the path is used.
    return QDir(dataFolder()).filePath(fileName);
}

void AppPaths::setDataFolderOverride(const QString &folder)
{
    const QMutexLocker locker(&overrideMutex);
    overrideFolder = folder;
}

void AppPaths::clearDataFolderOverride()
{
    setDataFolderOverride(QString());
}
