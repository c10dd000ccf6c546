/*
 * Keeps the application-wide sign-in, permission, configuration and forced-update state on the
 * main thread. Construction starts the launch restore: a detached thread runs the injected restore
 * function, a future watcher brings its outcome back to the main thread, and a scheduled watchdog
 * marks the restore slow if it is still running. Any call to setIsAuthenticated ends the restore,
 * whether it comes from the restore's own outcome, a sign-in, or the user abandoning it. Outcomes
 * that arrive after that are dropped. Each real change of the sign-in bumps a generation counter
 * that configuration refreshes compare against, so an answer fetched for an earlier sign-in is
 * discarded.
 */
#include "app/state/AppStateManager.h"

#include "api/APIError.h"
#include "api/DomainStorage.h"
#include "api/KeychainService.h"
#include "app/state/AlertPresenter.h"
#include "app/state/AppVersion.h"
#include "app/state/DelayScheduler.h"
#include "app/state/RemoteConfigSource.h"
#include "app/state/TrackingEngineControl.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "platform/PermissionService.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>

#include <thread>

namespace {

// What a person reads under "Failed to check for updates.": what went wrong, in words, never the
// error kind's code name.
QString failureDescription(const std::exception &error)
{
    // Anything that is not an APIError shows its own what() text.
    const auto *apiError = dynamic_cast<const APIError *>(&error);
    if (apiError == nullptr)
        return QString::fromUtf8(error.what());
    switch (apiError->kind()) {
    case APIError::Kind::ServerError:
        // A negative status code means no HTTP status arrived. Otherwise the code is quoted, so
        // 503 reads "The server answered with status 503."
        return apiError->statusCode() < 0 ? QStringLiteral("The server did not answer over HTTP.")
                                          : QStringLiteral("The server answered with status %1.")
                                                .arg(apiError->statusCode());
    case APIError::Kind::Network:
        // An empty network description gets the generic sentence instead of a blank detail line.
        return apiError->networkErrorDescription().isEmpty()
                   ? QStringLiteral("The server could not be reached.")
                   : apiError->networkErrorDescription();
    case APIError::Kind::InvalidURL:
        return QStringLiteral("The company address is not valid.");
    case APIError::Kind::Unauthorized:
        return QStringLiteral("The sign-in is no longer accepted.");
    case APIError::Kind::DecodingFailed:
        return QStringLiteral("The server's answer could not be read.");
    }
    // Reached only for a kind value outside the cases above.
    return QString::fromUtf8(error.what());
}

} // namespace

AppStateManager::RestoreAuth AppStateManager::defaultRestoreAuth(KeychainService &tokens,
                                                                 bool companyAddressKnown)
{
    // Maps the keyring's answer to the three restore outcomes: none becomes KeyringUnanswered,
    // false SignedOut, true SignedIn. The service is captured by reference, so it must outlive the
    // restore thread that calls this.
    return [&tokens, companyAddressKnown]() -> std::optional<bool> {
        // A keyring that is waiting for its unlock prompt keeps the restore waiting (the user may
        // give up on it); one whose prompt was dismissed has no answer to wait for.
        const KeychainService::LaunchAnswer answer = tokens.waitForKnownTokens();
        if (!answer.answered)
            return std::nullopt;
        if (!answer.tokens)
            return false;
        if (companyAddressKnown)
            return true;
        // Stored by a sign-in that ended before its company and configuration: restoring it
        // would open signed in with nothing to track under.
        zuvInfo(lcAuth) << "Stored sign-in was never completed; signing in again";
        tokens.deleteAuthTokens();
        // Reported as signed out, the same as when no tokens are stored.
        return false;
    };
}

AppStateManager::ProbePermissions
AppStateManager::probePermissionsOf(PermissionService &permissions)
{
    return [&permissions] {
        // Both must be granted. Because && stops at the first false, Input Monitoring is queried
        // only when screen recording is granted.
        return permissions.hasScreenRecordingPermission() &&
               permissions.hasInputMonitoringPermission();
    };
}

// startAuthRestore is called last, once every member it and its callbacks use (restore function,
// clock, scheduler) is initialised.
AppStateManager::AppStateManager(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_restoreAuth(std::move(dependencies.restoreAuth))
    , m_probePermissions(std::move(dependencies.probePermissions))
    , m_slowRestoreAfterNanoseconds(dependencies.slowRestoreAfterNanoseconds)
    , m_remoteConfigService(dependencies.remoteConfigService)
    , m_alerts(dependencies.alerts)
    , m_scheduler(dependencies.scheduler)
    , m_clock(dependencies.clock)
    , m_localDataAlerts(dependencies.alerts)
{
    // Once per fault: the main window comes forward with the banner in it.
    connect(&m_localDataAlerts, &LocalDataAlerts::cannotSaveRaised, this, [this] {
        // An unset hook skips surfacing the window; the banner's state is still kept in
        // LocalDataAlerts.
        if (surfaceMainWindowAction)
            surfaceMainWindowAction();
    });
    startAuthRestore();
}

AppStateManager::~AppStateManager() = default;

void AppStateManager::startAuthRestore()
{
    // The restore runs detached: nothing of this object goes with it, and its answer comes back
    // through a watcher that dies with this object.
    auto promise = std::make_shared<QPromise<RestoreOutcome>>();
    // Shared so the detached thread keeps the promise alive after this function returns. It is
    // started here so the watcher sees a running future.
    promise->start();
    // Parented to this object, so a manager destroyed mid-restore takes the watcher with it and
    // the finished handler never runs.
    auto *watcher = new QFutureWatcher<RestoreOutcome>(this);
    // Timed here rather than on the restore's thread, which may outlive the clock.
    const Timestamp started = m_clock.now();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, started] {
        // A future that finished without a result counts as signed out.
        const RestoreOutcome outcome =
            watcher->future().resultCount() > 0 ? watcher->result() : RestoreOutcome::SignedOut;
        // deleteLater, not delete: the watcher is still emitting the signal this handler runs in.
        watcher->deleteLater();
        // Clock difference in seconds, compared with slowKeychainReadSeconds (2.0). For example, a
        // 3.4 s read logs "took 3.4s".
        const double elapsed = m_clock.now() - started;
        if (elapsed > slowKeychainReadSeconds) {
            zuvError(lcAuth).noquote()
                << QStringLiteral("Keychain read took %1s — the user was probably asked to "
                                  "authorise access")
                       .arg(elapsed, 0, 'f', 1);
        }
        applyRestoreOutcome(outcome);
    });
    watcher->setFuture(promise->future());

    // The thread gets its own copies of the restore function and the promise; no reference to this
    // object crosses into it.
    std::thread([promise, restore = m_restoreAuth] {
        RestoreOutcome outcome = RestoreOutcome::SignedOut;
        try {
            // With no restore function the answer is false, which ends as SignedOut.
            const std::optional<bool> authenticated =
                restore ? restore() : std::optional<bool>(false);
            if (!authenticated)
                outcome = RestoreOutcome::KeyringUnanswered;
            else if (*authenticated)
                outcome = RestoreOutcome::SignedIn;
        } catch (...) {
            outcome = RestoreOutcome::SignedOut;
        }
        // Finishing the promise fires the watcher's finished signal on the main thread, where
        // applyRestoreOutcome runs.
        promise->addResult(outcome);
        promise->finish();
    }).detach();

    // Nanoseconds become seconds for the scheduler: the default 8,000,000,000 ns is 8.0 s. The
    // flag is checked when the delay ends because the restore may already be over.
    m_slowRestoreWatchdog =
        m_scheduler.schedule(static_cast<double>(m_slowRestoreAfterNanoseconds) / 1e9, [this] {
            if (m_isRestoringSession)
                setAuthRestoreIsSlow(true);
        });
}

void AppStateManager::applyRestoreOutcome(RestoreOutcome outcome)
{
    // An abandoned restore, or one a sign-in already ended, has nothing more to say.
    if (!m_isRestoringSession)
        return;
    // Only this outcome raises the keyring notice; a plain SignedOut shows the login screen
    // without it.
    if (outcome == RestoreOutcome::KeyringUnanswered) {
        zuvError(lcAuth) << "The keyring did not give the saved sign-in (its prompt was dismissed "
                            "or it refused); showing the login screen";
        m_keyringNotice.tell(KeyringNotice::Kind::SavedSignInUnread);
    }
    // KeyringUnanswered and SignedOut both end signed out, and setIsAuthenticated also ends the
    // restore.
    setIsAuthenticated(outcome == RestoreOutcome::SignedIn);
}

void AppStateManager::setIsAuthenticated(bool value)
{
    // "Sign in to continue" is done with once the person has.
    if (value)
        m_keyringNotice.withdraw(KeyringNotice::Kind::SavedSignInUnread);
    // The generation counts only real changes. For example, false to true bumps 0 to 1, and a
    // second true keeps 1, so in-flight refreshes stay valid.
    if (m_isAuthenticated != value) {
        m_isAuthenticated = value;
        ++m_signInGeneration;
        Q_EMIT isAuthenticatedChanged();
    }
    // Ended after the new value is emitted, so authRestoreFinished waiters already see the final
    // sign-in state.
    if (m_isRestoringSession)
        endAuthRestore();
}

void AppStateManager::endAuthRestore()
{
    // Cleared before the signals, so their handlers, any later outcome and any watchdog tick all
    // see the restore as over.
    m_isRestoringSession = false;
    m_slowRestoreWatchdog.reset();
    // A slow flag never outlives the restore; this emits only if the flag was set.
    setAuthRestoreIsSlow(false);
    Q_EMIT isRestoringSessionChanged();
    Q_EMIT authRestoreFinished();
}

void AppStateManager::setAuthRestoreIsSlow(bool value)
{
    // Emits only on a real change, so both the watchdog and endAuthRestore may call this.
    if (m_authRestoreIsSlow == value)
        return;
    m_authRestoreIsSlow = value;
    Q_EMIT authRestoreIsSlowChanged();
}

QCoro::Task<> AppStateManager::awaitAuthRestore()
{
    // Once cleared, the flag is never set again, and authRestoreFinished is emitted only when it
    // clears. Without this check, a caller arriving after the restore would wait forever.
    if (!m_isRestoringSession)
        co_return;
    // Resumes on the next authRestoreFinished emission.
    co_await qCoro(this, &AppStateManager::authRestoreFinished);
}

void AppStateManager::abandonAuthRestore()
{
    if (!m_isRestoringSession)
        return;
    zuvError(lcAuth) << "User abandoned a stalled launch keychain read; showing the login screen";
    // setIsAuthenticated ends the restore. The thread's outcome, when it comes, then meets the
    // guard in applyRestoreOutcome and is dropped.
    setIsAuthenticated(false);
}

void AppStateManager::setHasRequiredPermissions(bool value)
{
    if (m_hasRequiredPermissions == value)
        return;
    m_hasRequiredPermissions = value;
    Q_EMIT hasRequiredPermissionsChanged();
}

void AppStateManager::setRemoteConfig(const std::optional<RemoteConfig> &config)
{
    // Emits on every call, even with an unchanged configuration. Projects are copied out and stay
    // empty while no configuration is set.
    m_remoteConfig = config;
    m_projects = config ? config->projects : QList<RemoteProject>();
    Q_EMIT remoteConfigChanged();
}

void AppStateManager::setPendingMainTab(const std::optional<MainTab> &tab)
{
    if (m_pendingMainTab == tab)
        return;
    m_pendingMainTab = tab;
    Q_EMIT pendingMainTabChanged();
}

QCoro::Task<bool> AppStateManager::refreshRemoteConfigFromServer()
{
    // The QPointer tells whether this object was destroyed during the fetch; the generation tells
    // whether the sign-in changed.
    const QPointer<AppStateManager> self(this);
    const quint64 generation = m_signInGeneration;
    // A failed fetch throws out of this coroutine here, before anything is changed.
    const RemoteConfig config = co_await m_remoteConfigService.fetchRemote();
    // !self short-circuits before any member is read. Example: the fetch starts at generation 3,
    // then the user signs out (4) and in again (5); 3 != 5, so the answer is dropped.
    if (!self || generation != m_signInGeneration || !m_isAuthenticated)
        co_return false;
    setRemoteConfig(config);
    evaluateClientVersion(config);
    co_return true;
}

void AppStateManager::evaluateClientVersion(const std::optional<RemoteConfig> &config)
{
    const QString latest =
        config && config->latestClientVersion ? config->latestClientVersion->trimmed() : QString();
    if (latest.isEmpty()) {
        // With no latest version the update is never forced, and the stored version and URL are
        // cleared.
        setForceUpdateState(false, std::nullopt, std::nullopt);
    } else {
        // Forced only when AppVersion::isLower puts this build's marketing version below the
        // configured one.
        const bool older = AppVersion::isLower(AppVersion::currentMarketingVersion(), latest);
        std::optional<QUrl> downloadURL;
        // config is engaged here because latest is non-empty. The URL is parsed only for a forced
        // update and otherwise left empty.
        if (older && config->clientDownloadURL)
            downloadURL = DomainStorage::parseURL(*config->clientDownloadURL);
        setForceUpdateState(older, latest, downloadURL);
    }
    // Runs after every evaluation, forced or not, so the hook also learns when a forced update is
    // lifted.
    applyForceUpdateEnforcement();
}

void AppStateManager::setForceUpdateState(bool forced, std::optional<QString> latestVersion,
                                          std::optional<QUrl> downloadURL)
{
    m_forceClientUpdate = forced;
    m_forceUpdateLatestVersion = std::move(latestVersion);
    m_forceUpdateDownloadURL = std::move(downloadURL);
    // Emits on every call, even when nothing changed.
    Q_EMIT forceUpdateChanged();
}

void AppStateManager::applyForceUpdateEnforcement()
{
    // Surfaces once per forced stretch. On the first forced evaluation shouldSurface is true; if
    // the hook then returns true, the flag is set and later forced evaluations pass false.
    const bool shouldSurface = m_forceClientUpdate && !m_didSurfaceForceUpdate;
    // Without a hook nothing surfaces, so the flag stays false while the update is forced.
    const bool surfaced =
        onForceUpdateEvaluated ? onForceUpdateEvaluated(m_forceClientUpdate, shouldSurface) : false;
    // Not surfaced yet: the next evaluation, or the main window's opener, tries again.
    if (m_forceClientUpdate && !surfaced)
        return;
    // A non-forced evaluation resets the flag to false, so a later forced update surfaces again.
    m_didSurfaceForceUpdate = m_forceClientUpdate;
}

void AppStateManager::applySessionInvalidated()
{
    // Signed out first: the generation bump makes any refresh still in flight drop its answer.
    setIsAuthenticated(false);
    setRemoteConfig(std::nullopt);
    setForceUpdateState(false, std::nullopt, std::nullopt);
    // Cleared directly, without calling the hook, so a later forced update surfaces anew.
    m_didSurfaceForceUpdate = false;
    m_remoteConfigService.stopPeriodicRefresh();
}

void AppStateManager::checkForUpdatesFromMenu(TrackingEngineControl &engine)
{
    // The task is dropped. QCoro tasks start eagerly, so the check runs up to its first suspension
    // before this returns, then finishes on its own.
    runCheckForUpdates(engine);
}

QCoro::Task<> AppStateManager::runCheckForUpdates(TrackingEngineControl &engine)
{
    const QPointer<AppStateManager> self(this);
    // A signed-out user gets a prompt instead of a fetch.
    if (!m_isAuthenticated) {
        m_alerts.presentInformational(QStringLiteral("Sign in to check for updates."),
                                      std::nullopt);
        co_return;
    }
    std::optional<QString> failure;
    bool applied = false;
    try {
        applied = co_await refreshRemoteConfigFromServer();
    } catch (const std::exception &error) {
        // APIError and other std exceptions become readable text.
        failure = failureDescription(error);
    } catch (...) {
        // Any other exception leaves an empty detail text, but still counts as a failure and shows
        // the alert.
        failure = QString();
    }
    // Signed out meanwhile: the answer is another sign-in's and there is nobody to tell.
    if (!self || (!failure && !applied))
        co_return;
    if (failure) {
        m_alerts.presentInformational(QStringLiteral("Failed to check for updates."), failure);
    } else {
        // The engine receives the configuration just stored, and the wording follows the forced
        // flag that evaluateClientVersion just set.
        engine.applyConfig(m_remoteConfig);
        m_alerts.presentInformational(m_forceClientUpdate
                                          ? QStringLiteral("A newer version is available.")
                                          : QStringLiteral("You’re up to date."),
                                      std::nullopt);
    }
}
