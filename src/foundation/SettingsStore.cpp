/*
 * Holds the preferences in memory as one JSON object and writes the whole object to the file after
 * every change that alters it. Each public call takes the mutex. Writes go through persistLocked
 * while the lock is held, and the streak change it returns is posted by post only after the lock
 * is released. A file that fails to parse is salvaged at load, moved aside, and written back.
 */
#include "foundation/SettingsStore.h"

#include "foundation/ConfirmedFileWrite.h"
#include "foundation/JsonInteger.h"
#include "foundation/JsonObjectSalvage.h"
#include "foundation/Log.h"
#include "foundation/NotificationHub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    // Runs in the constructor, before any other thread can reach the store, so load and its
    // recovery work without the lock.
    load();
}

void SettingsStore::load()
{
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    // A missing file is a first run, not damage, and it leaves the store empty.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        zuvError(lcSession) << "Cannot read preferences file" << m_filePath << file.errorString();
        return;
    }
    const QByteArray contents = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        zuvError(lcSession) << "Preferences file is not a JSON object:" << m_filePath
                            << parseError.errorString();
        // Only a file that opened and failed to parse counts as damaged. A read error keeps the
        // file where it is.
        recoverDamagedFile(contents);
        return;
    }
    m_values = document.object();
}

void SettingsStore::recoverDamagedFile(const QByteArray &contents)
{
    // A file cut short still holds the company address, the device id and the heartbeat marks
    // before the cut; losing them would leave the person signed in to no company.
    m_values = JsonObjectSalvage::completeMembers(contents);
    m_damage = Damage{static_cast<int>(m_values.size()), moveDamagedFileAside()};
    zuvError(lcSession) << "Kept" << m_values.size() << "value(s) of the damaged preferences file";
    // Written at once: a run that changes nothing would otherwise leave no file to read them from.
    if (!m_values.isEmpty() && !m_damage->asidePath.isEmpty())
        post(persistLocked());
}

QString SettingsStore::moveDamagedFileAside() const
{
    // The first change would replace the file; kept aside, the company address and the rest
    // can still be read from it by hand.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString asidePath = m_filePath + QStringLiteral(".damaged-") + stamp;
    // A name already taken gets a counter, so ".damaged-<stamp>" becomes ".damaged-<stamp>-2",
    // then "-3", and so on.
    for (int attempt = 2; QFileInfo::exists(asidePath); ++attempt)
        asidePath = m_filePath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(attempt);
    if (QFile::rename(m_filePath, asidePath)) {
        zuvError(lcSession) << "Moved the unreadable preferences file to" << asidePath;
        return asidePath;
    }
    zuvError(lcSession) << "Cannot move the unreadable preferences file aside:" << m_filePath;
    return QString();
}

bool SettingsStore::contains(const QString &key) const
{
    const QMutexLocker locker(&m_mutex);
    return m_values.contains(key);
}

QStringList SettingsStore::keys() const
{
    const QMutexLocker locker(&m_mutex);
    return m_values.keys();
}

std::optional<QString> SettingsStore::string(const QString &key) const
{
    const QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> SettingsStore::integer(const QString &key) const
{
    const QMutexLocker locker(&m_mutex);
    // Goes through JsonInteger, so a fraction or a number beyond 2^53 reads as none.
    return JsonInteger::of(m_values.value(key));
}

std::optional<double> SettingsStore::real(const QString &key) const
{
    const QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<bool> SettingsStore::boolean(const QString &key) const
{
    const QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    setValue(key, value);
}

void SettingsStore::setInteger(const QString &key, qint64 value)
{
    // Values past ±2^53 are clamped to the edge, so 2^60 is stored as 9007199254740992 and the
    // file keeps a number that reads back as an integer.
    const auto clamped = std::clamp(static_cast<double>(value), -JsonInteger::largestExact,
                                    JsonInteger::largestExact);
    setValue(key, clamped);
}

void SettingsStore::setReal(const QString &key, double value)
{
    // JSON has no NaN or infinity; storing one would make the whole file unreadable.
    if (!std::isfinite(value)) {
        zuvError(lcSession) << "Refusing to store a non-finite number under" << key;
        return;
    }
    setValue(key, value);
}

void SettingsStore::setBoolean(const QString &key, bool value)
{
    setValue(key, value);
}

void SettingsStore::remove(const QString &key)
{
    StreakChange change = StreakChange::None;
    {
        const QMutexLocker locker(&m_mutex);
        // Removing a key that is absent writes nothing.
        if (!m_values.contains(key))
            return;
        m_values.remove(key);
        change = persistLocked();
    }
    post(change);
}

void SettingsStore::setValue(const QString &key, const QJsonValue &value)
{
    StreakChange change = StreakChange::None;
    {
        const QMutexLocker locker(&m_mutex);
        // A missing key reads as undefined, so the contains check is needed to tell "unchanged"
        // apart from "absent".
        if (m_values.value(key) == value && m_values.contains(key))
            return;
        m_values.insert(key, value);
        change = persistLocked();
    }
    post(change);
}

void SettingsStore::retryFailedWrite()
{
    StreakChange change = StreakChange::None;
    {
        const QMutexLocker locker(&m_mutex);
        // After a write that succeeded, there is nothing in memory that the file lacks.
        if (!m_reportedWriteFailure)
            return;
        change = persistLocked();
    }
    post(change);
}

SettingsStore::StreakChange SettingsStore::persistLocked()
{
    if (m_filePath.isEmpty())
        return StreakChange::None;
    // The folder may have been removed while the program runs, and the write needs it to exist.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const QString failure = ConfirmedFileWrite::replace(
        m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (failure.isEmpty()) {
        // Only the first success after a failure ends the streak. For example, fail, fail, succeed
        // gives FailureBegan, None, FailureEnded.
        const bool ended = m_reportedWriteFailure;
        m_reportedWriteFailure = false;
        return ended ? StreakChange::FailureEnded : StreakChange::None;
    }
    // The values stay in memory and the old file on the disk; the next change tries again. Say
    // so once per failure streak, not on every heartbeat mark.
    if (m_reportedWriteFailure)
        return StreakChange::None;
    zuvError(lcSession) << "Cannot write preferences file" << m_filePath << failure;
    m_reportedWriteFailure = true;
    return StreakChange::FailureBegan;
}

void SettingsStore::post(StreakChange change)
{
    // Emitted outside the mutex, so a receiver called directly on this thread can use the store
    // again without deadlocking.
    NotificationHub &hub = NotificationHub::instance();
    if (change == StreakChange::FailureBegan)
        Q_EMIT hub.preferencesCannotBeWritten();
    else if (change == StreakChange::FailureEnded)
        Q_EMIT hub.preferencesCanBeWrittenAgain();
}
