// The senders of the upload service: one per task type, and the live heartbeat.

#include "upload/UploadService.h"

#include "api/APIError.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NotificationHub.h"
#include "foundation/UuidText.h"
#include "store/DeviceIdProvider.h"
#include "store/SQLiteStore.h"
#include "tracking/model/SegmentUtils.h"
#include "upload/HeartbeatPayload.h"
#include "upload/ScreenshotUploadName.h"
#include "upload/ServerTodayTotal.h"
#include "upload/StartSessionPayload.h"
#include "upload/UploadHttpClient.h"
#include "upload/UploadServiceError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *segmentsBatchPath = "hr/zuvevivezid/employees/segments/batch";

double segmentRate(qint64 seconds)
{
    // The seconds as a percentage of a 600 s segment, held to 0–100. For example, 300 s gives
    // 50.0, 900 s gives 100 and a negative count gives 0.
    return std::clamp(static_cast<double>(seconds) * 100.0 / 600.0, 0.0, 100.0);
}

struct OpenSegment
{
    QString date;
    int number = 0;
};

std::optional<OpenSegment> openSegmentFromPayload(const std::optional<QByteArray> &payload)
{
    if (!payload)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(*payload).object();
    const QJsonValue date = object.value(QStringLiteral("open_segment_date"));
    const QJsonValue number = object.value(QStringLiteral("open_segment_number"));
    // A missing payload, a non-object, or fields of the wrong type give nullopt, and the sender
    // falls back to the clock. The number is truncated: 3.7 becomes 3.
    if (!date.isString() || !number.isDouble() || !std::isfinite(number.toDouble()))
        return std::nullopt;
    return OpenSegment{date.toString(), static_cast<int>(std::trunc(number.toDouble()))};
}

QList<int> acceptedPositions(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    const QJsonValue accepted = data.toObject().value(QStringLiteral("accepted"));
    // Positions index the rows in the order they were sent. An answer without data.accepted as an
    // array yields none.
    if (!document.isObject() || !data.isObject() || !accepted.isArray())
        return {};
    QList<int> positions;
    for (const QJsonValue &value : accepted.toArray()) {
        // All or nothing: one non-integral entry, such as 2.5, or a non-number empties the whole
        // list, so no segment is marked uploaded.
        if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
            return {};
        positions.append(static_cast<int>(value.toDouble()));
    }
    return positions;
}

// How much of the session the service's figures hold, where it is known.
std::optional<qint64> secondsTheServiceCounts(const SessionStanding &standing)
{
    // Before a start is answered the service holds none of the session; once heard, it holds the
    // heard seconds. For any other stage the amount is unknown.
    switch (standing.stage()) {
    case SessionStanding::Stage::Unsent:
    case SessionStanding::Stage::Sending:
        return 0;
    case SessionStanding::Stage::Heard:
        return standing.heardSeconds();
    default:
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<QByteArray> UploadService::postJson(const char *path, const QByteArray &body)
{
    UploadHttpClient::Request request =
        m_deps.http.makeRequest(QString::fromLatin1(path), QByteArrayLiteral("POST"),
                                QByteArrayLiteral("application/json"));
    request.body = body;
    // Failures thrown by executeRequest propagate out of the awaiting sender.
    co_return co_await m_deps.http.executeRequest(std::move(request), true);
}

QCoro::Task<> UploadService::uploadStartSession(const UploadTask &task)
{
    // A start row without a body fails as a decoding error through the usual failure handling.
    if (!task.jsonPayload)
        throw APIError::decodingFailed();
    const QByteArray response = co_await postJson(StartSessionPayload::path, *task.jsonPayload);
    // A start tells no tracked time: the total holds none of the session yet, unless it is one
    // sent again for a session the service has heard before (a resume), whose total holds that.
    // Where an earlier start may have reached the service unanswered, how much of the session
    // the total holds is not known; the answer to its next heartbeat will say.
    const QString source = QStringLiteral("start-session");
    // The standing is read under the pass's partition, not the current one, so a sign-out during
    // the request does not read another employee's record.
    const SessionStanding standing = standingOf(task.sessionId, m_passPartition);
    // With an unknown amount, the answer is only checked for readability and no total is posted.
    if (const std::optional<qint64> held = secondsTheServiceCounts(standing))
        postServerTodayTotalIfPresent(response, source, m_passPartition, task.sessionId, *held);
    else
        isReadableAnswer(response, source);
}

QCoro::Task<> UploadService::uploadQueuedHeartbeat(const UploadTask &task)
{
    if (!task.jsonPayload)
        throw APIError::decodingFailed();
    const QByteArray response = co_await postJson(HeartbeatPayload::path, *task.jsonPayload);
    // No counted session is passed, so the hub receives a null id and 0 seconds.
    postServerTodayTotalIfPresent(response, QStringLiteral("heartbeat-queued"), m_passPartition);
}

QCoro::Task<> UploadService::uploadActivitySegments(const UploadTask &task)
{
    OpenSegment open;
    // The open segment recorded at enqueue time wins. Without one, it is the current segment in
    // the API zone.
    if (const auto fromPayload = openSegmentFromPayload(task.jsonPayload)) {
        open = *fromPayload;
    } else {
        const auto key = SegmentUtils::segmentDateAndNumber(m_deps.clock.now(), apiTimeZone());
        open = {key.dayKey, key.number};
    }

    const QList<SQLiteStore::ActivitySegmentRow> rows =
        m_deps.store.pendingActivitySegmentsForUpload(open.date, open.number);
    // Returning without throwing lets the task count as done even though nothing was sent.
    if (rows.isEmpty()) {
        // The task ends here without a request; the log tells it from a pass that found no task.
        zuvInfo(lcUpload).nospace() << "segments/batch: no closed segment before " << open.date
                                    << '#' << open.number << " waits; nothing sent";
        co_return;
    }
    zuvInfo(lcUpload).nospace() << "POST segments/batch: " << rows.size() << " closed segment(s)";

    // Each segment carries the stored zone identifier, the same one for the whole batch.
    const QString zoneName = storedTimezoneIdentifier();
    QJsonArray segments;
    for (const auto &row : rows) {
        segments.append(QJsonObject{
            {QStringLiteral("segment_date"), row.segmentDate},
            {QStringLiteral("segment_number"), row.segmentNumber},
            {QStringLiteral("timezone"), zoneName},
            {QStringLiteral("activity_rate"), segmentRate(row.activeSeconds)},
            {QStringLiteral("mouse_movements"), row.mouseMovements},
            {QStringLiteral("key_press_count"), row.keyboardMovements},
            {QStringLiteral("non_idle_percent"), segmentRate(row.nonIdleSeconds)},
        });
    }
    const QJsonObject body{{QStringLiteral("device_uuid"), m_deps.deviceIds.current()},
                           {QStringLiteral("segments"), segments}};

    // If the service is destroyed during the request, nothing after the await touches its members.
    QPointer<UploadService> self(this);
    const QByteArray response =
        co_await postJson(segmentsBatchPath, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!self)
        co_return;
    postServerTodayTotalIfPresent(response, QStringLiteral("segments-batch"), m_passPartition);

    // Positions outside the sent rows are ignored. For example, with 3 rows sent, an accepted list
    // of [0,2,5] marks rows 0 and 2. Rows not accepted stay pending for a later segments task.
    for (const int position : acceptedPositions(response)) {
        if (position < 0 || position >= rows.size())
            continue;
        // A segment that grew while the batch was in flight keeps waiting: its new counters
        // have not reached the server yet.
        m_deps.store.markActivitySegmentUploadedIfUnchanged(rows.at(position), m_passPartition);
    }
}

QCoro::Task<> UploadService::uploadScreenshot(const UploadTask &task)
{
    if (!task.filePath)
        throw APIError::invalidURL();
    const QString filePath = *task.filePath;
    // A missing file throws its own error kind, distinct from an unreadable one.
    if (!QFileInfo::exists(filePath))
        throw UploadServiceError(UploadServiceError::Kind::FileNotFound);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            ("cannot read " + filePath + ": " + file.errorString()).toStdString());
    const QByteArray fileData = file.readAll();
    file.close();

    // A boundary drawn from a random UUID for each request.
    const QString boundary = QStringLiteral("Boundary-") + UuidText::format(QUuid::createUuid());
    const QString path = QStringLiteral("hr/zuvevivezid/employees/sessions/") +
                         UuidText::format(task.sessionId) + QStringLiteral("/screenshots");
    UploadHttpClient::Request request = m_deps.http.makeRequest(
        path, QByteArrayLiteral("POST"), "multipart/form-data; boundary=" + boundary.toUtf8());
    // The name the server receives is normalized in the API zone.
    const QString uploadName =
        ScreenshotUploadName::normalized(filePath, task.sessionId, apiTimeZone());
    request.body =
        ScreenshotUploadName::multipartBody(QStringLiteral("screenshots[]"), uploadName,
                                            QStringLiteral("image/jpeg"), fileData, boundary);
    zuvInfo(lcUpload).noquote() << "Uploading screenshot:" << uploadName;

    try {
        co_await m_deps.http.executeRequest(std::move(request), true);
    } catch (...) {
        zuvError(lcUpload).noquote() << "Screenshot upload failed for file:" << uploadName;
        throw;
    }
    // The file is deleted only after the request succeeded. A failed delete is logged only if the
    // file still exists, and the upload still counts as done.
    if (!QFile::remove(filePath) && QFileInfo::exists(filePath)) {
        zuvError(lcUpload).noquote()
            << "Failed to delete screenshot after upload:" << QFileInfo(filePath).fileName();
    }
}

QCoro::Task<bool> UploadService::uploadHeartbeatNow(Session session)
{
    // The partition is taken at call time, and every standing written after the await uses it.
    const QString partition = m_deps.domainKey();
    // Unknown to the service for good: its 404 would only read as a takeover.
    if (standingOf(session.id, partition).stage() == SessionStanding::Stage::Refused) {
        zuvInfo(lcUpload).noquote() << "uploadHeartbeatNow: the service refused this session; "
                                       "not sending";
        co_return false;
    }
    // Until the session's start has reached the server, the server does not know the session
    // and would answer 404, which reads as a takeover; the live heartbeat waits for the start.
    if (waitsForItsStart(session.id, partition)) {
        zuvInfo(lcUpload).noquote() << "uploadHeartbeatNow: session start not sent yet; skipping";
        co_return false;
    }
    // Unlike the queued final heartbeat, this body is built fresh at each call, with active status
    // and the current time.
    const QByteArray body =
        HeartbeatPayload::build(session, QString::fromLatin1(HeartbeatPayload::activeStatus),
                                m_deps.clock.now(), bodyTimeZone(session));

    QPointer<UploadService> self(this);
    std::exception_ptr failure;
    try {
        const QByteArray response = co_await postJson(HeartbeatPayload::path, body);
        // If the service was destroyed meanwhile, true is still returned without touching any
        // state.
        if (self) {
            SessionStanding standing = standingOf(session.id, partition);
            // The standing moves by the total seconds the body told, and the same figure goes to
            // the hub with the total.
            standing.heartbeatAccepted(HeartbeatPayload::toldTotalSeconds(body));
            keepStanding(standing);
            postServerTodayTotalIfPresent(response, QStringLiteral("heartbeat-direct"), partition,
                                          session.id, HeartbeatPayload::toldTotalSeconds(body));
        }
        co_return true;
    } catch (...) {
        // The failure is kept and handled after the try block, then the call answers false.
        failure = std::current_exception();
    }
    if (self)
        handleLiveHeartbeatFailure(session.id, failure, partition);
    co_return false;
}

bool UploadService::isReadableAnswer(const QByteArray &responseBody, const QString &source)
{
    // An empty body counts as readable; it simply holds no total to post.
    if (responseBody.isEmpty() || QJsonDocument::fromJson(responseBody).isObject())
        return true;
    // The task counts as delivered (the status said so), but an answer nobody can read points
    // at a proxy or a server fault worth finding in the log.
    zuvError(lcUpload).noquote() << "The answer to" << source
                                 << "could not be read (not a JSON object); "
                                 << "the upload counts as accepted by its status.";
    return false;
}

void UploadService::postServerTodayTotalIfPresent(const QByteArray &responseBody,
                                                  const QString &source, const QString &partition,
                                                  const QUuid &countedSessionId,
                                                  qint64 countedSeconds)
{
    if (!isReadableAnswer(responseBody, source))
        return;
    const auto total = TrackingEndpointResponse::serverTodayTotal(responseBody);
    if (!total)
        return;
    // The partition the request was made for is compared with the current one when the answer
    // arrives. After a sign-out, or a sign-in as someone else, they differ and the total is
    // dropped.
    if (partition != m_deps.domainKey()) {
        zuvInfo(lcUpload).noquote()
            << "server today_total via" << source << "belongs to an earlier sign-in; not shown";
        return;
    }
    zuvInfo(lcUpload).noquote() << "server today_total via" << source + QLatin1Char(':')
                                << QString::number(total->totalSeconds) + QLatin1Char('s') << "@"
                                << total->date;
    // The counted session and seconds go with the total: a null id and 0 from the queued heartbeat
    // and the segments batch.
    Q_EMIT NotificationHub::instance().serverTodayTotalDidUpdate(total->totalSeconds, total->date,
                                                                 countedSessionId, countedSeconds);
}
