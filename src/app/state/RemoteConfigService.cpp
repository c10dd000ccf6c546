/*
 * Fetches the remote configuration with an authorized GET and keeps it for the owner it was
 * fetched for, meaning the signed-in employee and the company's storage partition. fetchRemote
 * joins a fetch already running for the same owner; otherwise it starts runFetch, which hands
 * performFetchBody's result or exception to a shared promise that every waiter reads. A fresh
 * answer updates the stored user and company names and is written to a cache file tagged with the
 * company key, so readCacheFile ignores a cache made for another company. Periodic refresh chains
 * scheduleNextRefresh and refreshOnce, and a generation counter stops chains that belong to an
 * earlier start or to a stop.
 */
#include "app/state/RemoteConfigService.h"

#include "api/APIClient.h"
#include "api/APIError.h"
#include "api/DomainStorage.h"
#include "api/auth/SignInPreferences.h"
#include "app/state/DelayScheduler.h"
#include "foundation/Log.h"
#include "foundation/RandomSource.h"
#include "foundation/SettingsStore.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>

namespace {

// Answers none when the bytes do not parse, and also when they parse to something other than an
// object, such as an array.
std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

RemoteConfigService::RemoteConfigService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_api(dependencies.api)
    , m_settings(dependencies.settings)
    , m_domainStorage(dependencies.domainStorage)
    , m_random(dependencies.random)
    , m_scheduler(dependencies.scheduler)
    , m_fileURL(QDir(dependencies.folder).filePath(QString::fromLatin1(fileName)))
    , m_currentSignIn(std::move(dependencies.currentSignIn))
{
    // Created here so that writeCacheFile's QSaveFile can open a file in the folder.
    QDir().mkpath(dependencies.folder);
}

RemoteConfigService::~RemoteConfigService() = default;

RemoteConfigService::FetchOwner RemoteConfigService::currentOwner() const
{
    // The company and the employee: an answer and its cache belong to both.
    return FetchOwner{m_currentSignIn ? m_currentSignIn() : 0, m_domainStorage.partitionKey()};
}

QCoro::Task<RemoteConfig> RemoteConfigService::fetchRemote()
{
    // Compared with the owner of any running fetch to decide whether to join that fetch or start a
    // new one.
    const FetchOwner owner = currentOwner();
    // A fetch made for an earlier sign-in, or for another company, answers for them, not for
    // this caller.
    if (m_inflightFetch && m_inflightFetch->owner == owner) {
        // Copied out of the slot, because runFetch resets m_inflightFetch when it finishes.
        const QFuture<RemoteConfig> running = m_inflightFetch->outcome;
        co_return co_await running;
    }
    // Shared with runFetch so that the promise outlives this frame, and so waiters who joined
    // later read the same future.
    auto promise = std::make_shared<QPromise<RemoteConfig>>();
    promise->start();
    // Taken before the fetch starts: one that fails before its first suspension has already
    // cleared the slot when runFetch returns.
    const QFuture<RemoteConfig> outcome = promise->future();
    // Each fetch gets a new id, so runFetch clears the slot only while it still holds that fetch.
    const InFlightFetch fetch{++m_lastFetchId, owner, outcome};
    m_inflightFetch = fetch;
    // This task is not awaited. Its result reaches every caller only through the promise's future.
    runFetch(promise, fetch);
    co_return co_await outcome;
}

QCoro::Task<> RemoteConfigService::runFetch(std::shared_ptr<QPromise<RemoteConfig>> promise,
                                            InFlightFetch fetch)
{
    // The service may be destroyed while the fetch is suspended, so members are reached only
    // through this guard.
    const QPointer<RemoteConfigService> self(this);
    ++m_runningFetches;
    try {
        // A decoding failure or a failed request lands here as an exception and is passed to every
        // waiter.
        promise->addResult(co_await performFetchBody(fetch.owner));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Cleared before the waiters hear of the outcome, so a fetch they start is a new one. A
    // newer fetch that took the slot meanwhile keeps it.
    if (self) {
        --self->m_runningFetches;
        if (self->m_inflightFetch && self->m_inflightFetch->id == fetch.id)
            self->m_inflightFetch.reset();
    }
    // Reached even when the service is gone, so waiters always resume.
    promise->finish();
}

QCoro::Task<RemoteConfig> RemoteConfigService::performFetchBody(FetchOwner owner)
{
    const QPointer<RemoteConfigService> self(this);
    APIClient::Call call;
    call.path = QString::fromLatin1(configPath);
    call.method = QByteArrayLiteral("GET");
    call.includeAuthorization = true;
    call.retryOnUnauthorized = true;
    const QByteArray body = co_await m_api.send(std::move(call));

    // An answer that is not a usable configuration becomes APIError::decodingFailed, which
    // runFetch stores on the promise.
    const std::optional<RemoteConfig> config = RemoteConfig::fromAnswer(body);
    if (!config)
        throw APIError::decodingFailed();
    // With the service gone there is nothing left to store into, so the caller still gets the
    // config.
    if (!self)
        co_return *config;
    if (currentOwner() != owner) {
        // Signed out, or signed in anew, while the request was out: the names and the file
        // would be another sign-in's.
        zuvInfo(lcAuth) << "Configuration answer outlived its sign-in; nothing of it is stored";
        co_return *config;
    }

    // A name missing from the answer keeps the stored one, so a partial answer does not erase it.
    const auto userName =
        config->name ? config->name
                     : m_settings.string(QString::fromLatin1(UserProfileStorage::userNameKey));
    const auto companyName =
        config->companyName
            ? config->companyName
            : m_settings.string(QString::fromLatin1(UserProfileStorage::companyNameKey));
    UserProfileStorage::set(userName, companyName, m_settings);

    // The company key goes into the file, so cachedConfig returns this config only for that same
    // company.
    writeCacheFile(m_fileURL, *config, owner.domainKey);
    co_return *config;
}

void RemoteConfigService::startPeriodicRefresh(UpdateHandler onUpdate)
{
    // Moving the generation on makes any pending callback or running refreshOnce from an earlier
    // start stop rescheduling.
    ++m_refreshGeneration;
    m_refreshRunning = true;
    scheduleNextRefresh(m_refreshGeneration, std::move(onUpdate));
}

void RemoteConfigService::stopPeriodicRefresh()
{
    // A refreshOnce that is already fetching still delivers its result to onUpdate, but it does
    // not schedule another turn.
    ++m_refreshGeneration;
    m_refreshRunning = false;
    m_refreshDelay.reset();
}

void RemoteConfigService::scheduleNextRefresh(quint64 generation, UpdateHandler onUpdate)
{
    // Each delay is drawn anew between the two bounds, so refreshes do not fall on a fixed beat.
    const double delay = m_random.uniform(minimumRefreshDelaySeconds, maximumRefreshDelaySeconds);
    m_refreshDelay = m_scheduler.schedule(delay, [this, generation, onUpdate] {
        // A timer that fires after a restart or a stop finds a newer generation and does nothing.
        if (generation == m_refreshGeneration)
            refreshOnce(generation, onUpdate);
    });
}

QCoro::Task<> RemoteConfigService::refreshOnce(quint64 generation, UpdateHandler onUpdate)
{
    const QPointer<RemoteConfigService> self(this);
    std::optional<RemoteConfig> config;
    try {
        config = co_await fetchRemote();
    } catch (...) {
        // The next turn tries again.
    }
    // Only the rescheduling below depends on the generation and the guard. A fetched config always
    // reaches onUpdate.
    if (config && onUpdate)
        onUpdate(*config);
    if (self && generation == self->m_refreshGeneration)
        self->scheduleNextRefresh(generation, std::move(onUpdate));
}

std::optional<RemoteConfig> RemoteConfigService::cachedConfig(const QString &domainKey) const
{
    return readCacheFile(m_fileURL, domainKey);
}

bool RemoteConfigService::writeCacheFile(const QString &filePath, const RemoteConfig &config,
                                         const QString &domainKey)
{
    // The stored key lets readCacheFile reject a cache from another company.
    QJsonObject object = config.toJson();
    object.insert(QString::fromLatin1(domainKeyField), domainKey);
    // QSaveFile writes to a temporary file and renames it when commit succeeds, so readers see
    // either the old file or the new one, whole.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // False when the file cannot be opened or the commit fails, and the old file then stays.
    return file.commit();
}

std::optional<RemoteConfig> RemoteConfigService::readCacheFile(const QString &filePath,
                                                               const QString &domainKey)
{
    QFile file(filePath);
    // A missing or unreadable cache is simply absent.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QJsonObject> object = jsonObject(file.readAll());
    if (!object)
        return std::nullopt;
    // A file without the key predates the company check; its company is unknown.
    const QJsonValue cachedFor = object->value(QString::fromLatin1(domainKeyField));
    if (!cachedFor.isString() || cachedFor.toString() != domainKey)
        return std::nullopt;
    return RemoteConfig::fromJson(*object);
}
