#pragma once

#include "store/UploadTask.h"

#include <QNetworkReply>

#include <exception>
#include <optional>

// What becomes of a task whose send failed: the session was taken over by another device, the
// server may already hold what the task sends (a start that arrived before, its answer lost), the
// server refused the task for good, the send is retried with back-off, or the machine is offline
// and the task simply waits.
struct UploadFailureAction
{
    enum class Kind
    {
        TakenOver,
        AlreadyHeld,
        Drop,
        Retry,
        Offline,
    };

    Kind kind = Kind::Retry;
    // The HTTP status: always for TakenOver, AlreadyHeld and Drop; for Retry when the server
    // answered.
    std::optional<int> statusCode;
    // Drop only: the task's local file goes too.
    bool deleteFile = false;

    static UploadFailureAction takenOver(int status) { return {Kind::TakenOver, status, false}; }
    static UploadFailureAction alreadyHeld(int status)
    {
        return {Kind::AlreadyHeld, status, false};
    }
    static UploadFailureAction drop(int status, bool deleteFile)
    {
        return {Kind::Drop, status, deleteFile};
    }
    static UploadFailureAction retry(std::optional<int> status)
    {
        return {Kind::Retry, status, false};
    }
    static UploadFailureAction offline() { return {Kind::Offline, std::nullopt, false}; }

    // A 4xx answer the service gives again to the same request: every 4xx but 401 (the sign-in
    // is refreshed), 408 (the request timed out) and 429 (too many requests for now).
    bool isRefusalTheServiceRepeats() const;
    // The service's own word that it did not act on the request: any 4xx but 408 and 429.
    bool isRefusal() const;

    // Classifies the error a send threw, by its kind and, for HTTP answers, status and task type.
    static UploadFailureAction forError(const std::exception_ptr &error, UploadTaskType taskType);
    // Transport failures that mean "no usable network" rather than "the server misbehaved".
    static bool isOfflineTransportError(QNetworkReply::NetworkError code);
    // Whether the service may have acted on the failed request. Only an answer that is itself a
    // refusal, or a request that never left (no connection, no such host, nothing to send), says
    // it did not: a gateway's 5xx may come after the service behind it took the request, a 408 or
    // 429 says nothing of what was done, and a connection lost or an answer that is not HTTP may
    // have cost only the answer.
    static bool mayHaveTakenEffect(const std::exception_ptr &error);

    friend bool operator==(const UploadFailureAction &, const UploadFailureAction &) = default;
};
