// Turning the engine's work into queue rows, and the sweep that puts stranded capture files back
// into the queue. Nothing here sends anything or runs a pass.

#include "upload/UploadService.h"

#include "foundation/Clock.h"
#include "foundation/DataPartition.h"
#include "foundation/Log.h"
#include "foundation/UuidText.h"
#include "store/SQLiteStore.h"
#include "tracking/model/SegmentUtils.h"
#include "upload/HeartbeatPayload.h"
#include "upload/StartSessionPayload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

// Every new row starts with a fresh id, retry count 0, Pending status and the injected clock's
// time. It carries no payload, file path or partition: callers add the payload or path, and the
// partition goes to enqueueUploadTask.
UploadTask UploadService::newTask(UploadTaskType type, const QUuid &sessionId, int priority) const
{
    UploadTask task;
    task.id = QUuid::createUuid();
    task.sessionId = sessionId;
    task.type = type;
    task.retryCount = 0;
    task.createdAt = m_deps.clock.now();
    task.status = UploadTaskStatus::Pending;
    task.priority = priority;
    return task;
}

std::optional<UploadTask> UploadService::sessionStartTask(const Session &session) const
{
    // A session with no intervals gives no start task, so enqueueSessionStart queues nothing for
    // it.
    if (session.intervals.isEmpty())
        return std::nullopt;
    // The body is built once, here, in the zone the session was begun under, and is stored in the
    // row. A zone change after this point moves none of the start's times.
    const auto body = StartSessionPayload::build(session, bodyTimeZone(session));
    if (!body) {
        zuvError(lcUpload) << "enqueueSessionStart: StartSessionPayload.build failed";
        return std::nullopt;
    }
    // Priority 110 is above the heartbeat's 100, so in priority order a session's start is taken
    // before its heartbeats.
    UploadTask task = newTask(UploadTaskType::StartSession, session.id, startSessionPriority);
    task.jsonPayload = *body;
    return task;
}

UploadTask UploadService::finalHeartbeatTask(const Session &session) const
{
    UploadTask heartbeat = newTask(UploadTaskType::Heartbeat, session.id, heartbeatPriority);
    // The completed heartbeat is stamped with the clock's time now. Every retry of this row sends
    // that same moment.
    heartbeat.jsonPayload =
        HeartbeatPayload::build(session, QString::fromLatin1(HeartbeatPayload::completedStatus),
                                m_deps.clock.now(), bodyTimeZone(session));
    return heartbeat;
}

QCoro::Task<> UploadService::enqueueSessionStart(Session session)
{
    // Queued without an explicit partition key, unlike enqueueSessionUpload.
    if (const std::optional<UploadTask> task = sessionStartTask(session))
        m_deps.store.enqueueUploadTask(*task);
    co_return;
}

QCoro::Task<> UploadService::enqueueSessionUpload(Session session, QString domainKey)
{
    // An empty key falls back to the current partition. A session ended after a sign-out passes
    // the key it was begun under, so its rows and capture folder are that partition's.
    const QString domain = domainKey.isEmpty() ? m_deps.domainKey() : domainKey;
    // The heartbeat and each screenshot are separate writes, not one transaction.
    m_deps.store.enqueueUploadTask(finalHeartbeatTask(session), domain);

    // Each file in the folder with the session's prefix gets a row here, with no lookup of rows
    // already queued for it.
    for (const QString &path : screenshotFiles(session.id, domain)) {
        UploadTask screenshot = newTask(UploadTaskType::Screenshot, session.id, screenshotPriority);
        screenshot.filePath = path;
        m_deps.store.enqueueUploadTask(screenshot, domain);
    }
    co_return;
}

QCoro::Task<> UploadService::enqueueScreenshotsForSession(QUuid sessionId, QString domainKey)
{
    const QString domain = domainKey.isEmpty() ? m_deps.domainKey() : domainKey;
    const QStringList files = screenshotFiles(sessionId, domain);
    // The standing is read under the same domain the files were listed from. For a refused session
    // the files are deleted and nothing is queued.
    if (standingOf(sessionId, domain).stage() == SessionStanding::Stage::Refused) {
        // Taken after the service refused the session: nobody will ever receive them.
        for (const QString &path : files)
            QFile::remove(path);
        co_return;
    }
    zuvInfo(lcUpload).noquote() << QStringLiteral("Enqueueing %1 screenshot(s) for session %2")
                                       .arg(files.size())
                                       .arg(UuidText::format(sessionId));
    for (const QString &path : files) {
        // A file already queued under this domain is skipped. Calling this again for the same
        // session adds rows only for files that are new since.
        if (m_deps.store.hasScreenshotTask(sessionId, path, domain))
            continue;
        UploadTask screenshot = newTask(UploadTaskType::Screenshot, sessionId, screenshotPriority);
        screenshot.filePath = path;
        m_deps.store.enqueueUploadTask(screenshot, domain);
    }
    co_return;
}

void UploadService::enqueueActivitySegmentsForUpload(const std::optional<QString> &openSegmentDate,
                                                     const std::optional<int> &openSegmentNumber)
{
    // At most one segments task waits in the queue. While one does, this call returns, and the
    // queued row keeps the open segment it was given.
    if (m_deps.store.hasActivitySegmentTask())
        return;
    // A null session id: the batch covers closed segments, not one session.
    UploadTask task = newTask(UploadTaskType::ActivitySegment, QUuid(), activitySegmentPriority);
    // The open segment is written only when both parts are given, e.g. {"open_segment_date": date,
    // "open_segment_number": 3}. Otherwise the row has no payload, and the sender works out the
    // open segment from the clock at send time.
    if (openSegmentDate && openSegmentNumber) {
        const QJsonObject open{{QStringLiteral("open_segment_date"), *openSegmentDate},
                               {QStringLiteral("open_segment_number"), *openSegmentNumber}};
        task.jsonPayload = QJsonDocument(open).toJson(QJsonDocument::Compact);
    }
    m_deps.store.enqueueUploadTask(task);
}

void UploadService::maybeEnqueuePendingActivitySegmentsUpload()
{
    if (m_deps.store.hasActivitySegmentTask())
        return;
    // The open segment is the current one in the API zone. A task is queued only if some segment
    // closed before it still waits.
    const auto open = SegmentUtils::segmentDateAndNumber(m_deps.clock.now(), apiTimeZone());
    if (!m_deps.store.pendingActivitySegmentsForUpload(open.dayKey, open.number).isEmpty())
        enqueueActivitySegmentsForUpload(open.dayKey, open.number);
}

QStringList UploadService::screenshotFiles(const QUuid &sessionId, const QString &domainKey) const
{
    // mkpath creates the folder first, so listing works before any capture exists. The names come
    // back sorted.
    const QString folder = capturesFolder(domainKey.isEmpty() ? m_deps.domainKey() : domainKey);
    QDir().mkpath(folder);
    // Files match on the formatted session id plus an underscore. Any suffix is accepted here,
    // whereas the sweep takes only .jpg.
    const QString prefix = UuidText::format(sessionId) + QLatin1Char('_');
    QStringList files;
    const QDir directory(folder);
    const QStringList names =
        directory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(prefix))
            files.append(directory.absoluteFilePath(name));
    }
    return files;
}

void UploadService::enqueueOrphanedScreenshots()
{
    const QString domain = m_deps.domainKey();
    const Timestamp now = m_deps.clock.now();
    const QDir base(m_deps.capturesBaseDirectory);

    // Other companies' folders only age out: their files cannot be sent while signed in here.
    const auto alwaysQueued = [](const QUuid &, const QString &) {
        // Answering "already queued" for every file means these folders get no tasks.
        // orphanedScreenshotTasks still deletes their expired files.
        return true;
    };
    // The company's bare folder holds captures from before employees were told apart; like the
    // company's rows of those days, they belong to the first of its employees signed in since.
    QStringList ownFolders{domain};
    // When the key names an employee, the company's bare folder is swept as the employee's own
    // too.
    if (DataPartition::namesEmployee(domain))
        ownFolders.append(DataPartition::companyOf(domain));
    const QStringList folders =
        base.exists() ? base.entryList(QDir::Dirs | QDir::NoDotAndDotDot) : QStringList();
    // Folders other than the own ones are only aged; any tasks they would give are discarded.
    for (const QString &folder : folders) {
        if (!ownFolders.contains(folder))
            orphanedScreenshotTasks(base.filePath(folder), now, alwaysQueued);
    }

    const auto hasQueuedTask = [this](const QUuid &sessionId, const QString &path) {
        return m_deps.store.hasScreenshotTask(sessionId, path);
    };
    QList<UploadTask> tasks;
    // Each stranded .jpg in an own folder gets one row, and the log counts them.
    for (const QString &folder : std::as_const(ownFolders))
        tasks += orphanedScreenshotTasks(capturesFolder(folder), now, hasQueuedTask);
    for (const UploadTask &task : tasks)
        m_deps.store.enqueueUploadTask(task);
    if (!tasks.isEmpty()) {
        zuvInfo(lcUpload).nospace()
            << "Orphan sweeper: enqueued " << tasks.size() << " stranded screenshot(s)";
    }
}

QList<UploadTask> UploadService::orphanedScreenshotTasks(
    const QString &folder, Timestamp now,
    const std::function<bool(const QUuid &, const QString &)> &hasQueuedTask) const
{
    QList<UploadTask> tasks;
    const QDir directory(folder);
    if (!directory.exists())
        return tasks;
    const QFileInfoList entries =
        directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Only .jpg files are handled; the suffix is compared in lower case, so "JPG" counts too.
        if (entry.suffix().toLower() != QLatin1String("jpg"))
            continue;
        const QDateTime modified = entry.lastModified();
        // 604800 s is seven days by modification time. An older file is deleted whether or not a
        // row points at it. A file with an invalid modification time is not aged here.
        if (modified.isValid() && now - Timestamp::fromDateTime(modified) > captureExpirySeconds) {
            QFile::remove(entry.absoluteFilePath());
            continue;
        }
        const QString name = entry.fileName();
        // The session id is the text before the first underscore. A name without one, or with a
        // prefix that does not parse, is left on disk untouched.
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore < 0)
            continue;
        const auto sessionId = UuidText::parse(QStringView(name).left(underscore));
        if (!sessionId)
            continue;
        const QString path = entry.absoluteFilePath();
        // Files with a queued row are skipped, so repeated sweeps do not add duplicate rows.
        if (hasQueuedTask(*sessionId, path))
            continue;
        UploadTask task = newTask(UploadTaskType::Screenshot, *sessionId, screenshotPriority);
        task.filePath = path;
        tasks.append(task);
    }
    return tasks;
}
