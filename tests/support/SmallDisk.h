#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A tmpfs of a few kilobytes mounted for one test (it needs root), which the test fills to the
// last byte and then frees, as a disk that runs full and gets space back.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &size)
        : m_path(m_folder.filePath(QStringLiteral("disk")))
    {
        m_mounted = QDir().mkpath(m_path) &&
                    QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                       QStringLiteral("-o"), QStringLiteral("size=") + size,
                                       QStringLiteral("tmpfs"), m_path}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString filePath(const QString &name) const { return QDir(m_path).filePath(name); }
    QString path() const { return m_path; }

    // Takes every free block: no write that needs a new one succeeds until free().
    void fill()
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    bool free() { return QFile::remove(fillerPath()); }
    static QString fillerName() { return QStringLiteral("filler"); }

private:
    QString fillerPath() const { return filePath(fillerName()); }

    QTemporaryDir m_folder;
    QString m_path;
    bool m_mounted = false;
};
