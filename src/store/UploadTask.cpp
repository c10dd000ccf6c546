/*
 * Converts upload tasks to and from JSON, and their type and status to and from stored texts.
 * toJson always writes the required fields, and writes filePath, jsonPayload (as Base64) and
 * refusalCount only when present or nonzero. fromJson reads every field strictly and answers
 * nullopt if any field is missing, has the wrong type or is out of int range, or if the type or
 * status text is unknown. Optional fields that are absent or null read back as no value, and an
 * absent refusalCount reads as 0.
 */
#include "store/UploadTask.h"

#include "foundation/UuidText.h"
#include "tracking/model/StrictJson.h"

#include <QJsonValue>

#include <array>
#include <limits>
#include <utility>

namespace {

// These texts are what is stored; renaming one makes fromJson fail for tasks already written.
constexpr std::array<std::pair<UploadTaskType, const char *>, 5> typeNames{{
    {UploadTaskType::Metadata, "metadata"},
    {UploadTaskType::Heartbeat, "heartbeat"},
    {UploadTaskType::Screenshot, "screenshot"},
    {UploadTaskType::ActivitySegment, "activitySegment"},
    {UploadTaskType::StartSession, "startSession"},
}};

constexpr std::array<std::pair<UploadTaskStatus, const char *>, 4> statusNames{{
    {UploadTaskStatus::Pending, "pending"},
    {UploadTaskStatus::InProgress, "inProgress"},
    {UploadTaskStatus::Failed, "failed"},
    {UploadTaskStatus::Completed, "completed"},
}};

// A linear search; an enum value missing from the table answers an empty string.
template<typename Enum, std::size_t N>
QString rawValue(const std::array<std::pair<Enum, const char *>, N> &names, Enum value)
{
    for (const auto &[candidate, name] : names) {
        if (candidate == value)
            return QString::fromLatin1(name);
    }
    return QString();
}

// Matching is exact and case-sensitive; no match answers nullopt.
template<typename Enum, std::size_t N>
std::optional<Enum> fromRawValue(const std::array<std::pair<Enum, const char *>, N> &names,
                                 QStringView text)
{
    for (const auto &[candidate, name] : names) {
        if (text == QLatin1String(name))
            return candidate;
    }
    return std::nullopt;
}

std::optional<int> requiredInt32(const QJsonObject &object, const QString &key)
{
    // An integer that StrictJson accepts but that lies outside int, such as 3000000000, answers
    // nullopt rather than wrapping.
    const std::optional<qint64> value = StrictJson::requiredInteger(object, key);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// Absent or null: a value of nothing. Present with another type: an error (nullopt).
std::optional<std::optional<QString>> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return std::nullopt;
    return std::optional<QString>(value.toString());
}

std::optional<std::optional<QByteArray>> optionalBase64(const QJsonObject &object,
                                                        const QString &key)
{
    // An outer nullopt is an error and an inner nullopt is a field left out; a present string must
    // decode as Base64, or the whole field is an error.
    const std::optional<std::optional<QString>> text = optionalString(object, key);
    if (!text)
        return std::nullopt;
    if (!*text)
        return std::optional<QByteArray>();
    // AbortOnBase64DecodingErrors makes malformed text a failure instead of a best-effort decode.
    auto decoded = QByteArray::fromBase64Encoding(text->value().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::optional<QByteArray>(*decoded);
}

} // namespace

QString uploadTaskTypeRawValue(UploadTaskType type)
{
    return rawValue(typeNames, type);
}

std::optional<UploadTaskType> uploadTaskTypeFromRawValue(QStringView text)
{
    return fromRawValue(typeNames, text);
}

QString uploadTaskStatusRawValue(UploadTaskStatus status)
{
    return rawValue(statusNames, status);
}

std::optional<UploadTaskStatus> uploadTaskStatusFromRawValue(QStringView text)
{
    return fromRawValue(statusNames, text);
}

QJsonObject UploadTask::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), UuidText::format(id)},
        {QStringLiteral("sessionId"), UuidText::format(sessionId)},
        {QStringLiteral("type"), uploadTaskTypeRawValue(type)},
        {QStringLiteral("retryCount"), retryCount},
        {QStringLiteral("createdAt"), createdAt.secondsSinceReferenceDate()},
        {QStringLiteral("status"), uploadTaskStatusRawValue(status)},
        {QStringLiteral("priority"), priority},
    };
    if (filePath)
        object.insert(QStringLiteral("filePath"), *filePath);
    // The payload is raw bytes, so it travels as Base64 text; optionalBase64 reverses this.
    if (jsonPayload)
        object.insert(QStringLiteral("jsonPayload"), QString::fromLatin1(jsonPayload->toBase64()));
    // A count of 0 is left out; fromJson reads an absent count as 0, so both forms load the same.
    if (refusalCount != 0)
        object.insert(QStringLiteral("refusalCount"), refusalCount);
    return object;
}

std::optional<UploadTask> UploadTask::fromJson(const QJsonObject &object)
{
    const auto id = StrictJson::requiredUuid(object, QStringLiteral("id"));
    const auto sessionId = StrictJson::requiredUuid(object, QStringLiteral("sessionId"));
    const auto typeText = StrictJson::requiredString(object, QStringLiteral("type"));
    const auto statusText = StrictJson::requiredString(object, QStringLiteral("status"));
    const auto retryCount = requiredInt32(object, QStringLiteral("retryCount"));
    const auto priority = requiredInt32(object, QStringLiteral("priority"));
    const auto createdAt = StrictJson::requiredReferenceDate(object, QStringLiteral("createdAt"));
    const auto filePath = optionalString(object, QStringLiteral("filePath"));
    const auto jsonPayload = optionalBase64(object, QStringLiteral("jsonPayload"));
    // Only a refusalCount that is present must be a valid int. An absent one becomes 0, while a
    // present one with the wrong type or out of range fails the task.
    const bool countsRefusals = object.contains(QStringLiteral("refusalCount"));
    const auto refusalCount =
        countsRefusals ? requiredInt32(object, QStringLiteral("refusalCount")) : 0;
    // Every field is read before any is checked, so one test covers them all; the ternary above
    // yields optional<int>, holding 0 when the count is absent.
    if (!refusalCount || !id || !sessionId || !typeText || !statusText || !retryCount ||
        !priority || !createdAt || !filePath || !jsonPayload)
        return std::nullopt;
    // Known texts only: a type of "upload" fails here even though the field itself was a valid
    // string.
    const auto type = uploadTaskTypeFromRawValue(*typeText);
    const auto status = uploadTaskStatusFromRawValue(*statusText);
    if (!type || !status)
        return std::nullopt;

    // filePath and jsonPayload unwrap only the error layer, so each keeps an empty inner optional
    // when its field was absent or null.
    UploadTask task;
    task.id = *id;
    task.sessionId = *sessionId;
    task.type = *type;
    task.filePath = *filePath;
    task.jsonPayload = *jsonPayload;
    task.retryCount = *retryCount;
    task.refusalCount = *refusalCount;
    task.createdAt = *createdAt;
    task.status = *status;
    task.priority = *priority;
    return task;
}
