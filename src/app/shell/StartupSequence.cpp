/*
 * Builds the application's pieces through the environment, which owns them, and keeps only
 * pointers to the state and the engine. run() creates the state and the engine, wires the idle,
 * forced-update, takeover and sign-in-invalidation responders, queues the upload service, starts
 * the clocks, then starts the start-up coroutine. The coroutine, the periodic refresh and
 * applyConfiguration all read m_appState, so run() must come first. A sign-out counter ties each
 * refresh to the sign-in it was started for.
 */
#include "app/shell/StartupSequence.h"

#include "app/shell/StartupEnvironment.h"
#include "app/shell/StartupStage.h"
#include "app/shell/TrackerEventResponders.h"
#include "app/state/AppStateManager.h"
#include "app/state/ForceUpdateResponder.h"
#include "app/state/TrackingEngineControl.h"
#include "tracking/engine/SessionManager.h"

#include <QTimer>

StartupSequence::StartupSequence(StartupEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{}

StartupSequence::~StartupSequence() = default;

void StartupSequence::run()
{
    StartupStage::begin("the theme");
    m_environment.loadTheme();
    StartupStage::begin("the state, which starts restoring the sign-in");
    AppStateManager &state = m_environment.createAppState();
    StartupStage::begin("the session engine");
    SessionManager &engine = m_environment.createSessionManager();
    StartupStage::begin("the responders");
    m_appState = &state;
    m_sessionManager = &engine;
    // Only a change to signed-out moves the counter; a sign-in leaves it alone. So a refresh
    // tagged 0 stops matching after the first sign-out.
    connect(&state, &AppStateManager::isAuthenticatedChanged, this, [this] {
        if (!m_appState->isAuthenticated())
            ++m_signOutCount;
    });

    IdleDecisionHandler::install(engine, state, m_environment.dialogs());
    m_environment.stepPerformed(QStringLiteral("installIdleDecision"));

    // Started from the event loop: start-up does not wait for the queue's first pass.
    QTimer::singleShot(0, this, [this] { m_environment.startUploadService(); });

    ForceUpdateResponder::install(state, m_environment.engineControl(),
                                  m_environment.windowHooks());
    m_environment.stepPerformed(QStringLiteral("installForceUpdate"));

    m_takeoverObserver = std::make_unique<SessionTakeoverObserver>(engine, m_environment.dialogs());
    m_environment.stepPerformed(QStringLiteral("observeTakeover"));
    m_invalidationResponder = std::make_unique<SignInInvalidationResponder>(state, engine);
    m_environment.stepPerformed(QStringLiteral("observeSignInInvalidation"));

    StartupStage::begin("the time zone, the watchdog and the segment clock");
    m_environment.bootstrapApiTimeZone();
    m_environment.startWatchdog();
    m_environment.startSegmentClock(engine);

    // The task is not awaited: run() goes on once the task first suspends or ends.
    runStartupTask();
}

void StartupSequence::applyConfiguration(const RemoteConfig &config)
{
    // Nothing to hand it to before the state exists.
    if (!m_appState)
        return;
    m_appState->setRemoteConfig(config);
    m_appState->evaluateClientVersion(config);
    m_environment.engineControl().applyConfig(config);
}

QCoro::Task<> StartupSequence::runStartupTask()
{
    // Applied before the wait, so the state and engine have a configuration while the sign-in is
    // restored.
    if (const std::optional<RemoteConfig> cached = m_environment.readCachedConfig())
        applyConfiguration(*cached);

    // The sequence may be destroyed during the await; its members are touched only after this
    // check.
    QPointer<StartupSequence> self(this);
    co_await m_appState->awaitAuthRestore();
    if (self.isNull())
        co_return;
    if (m_appState->isAuthenticated()) {
        // Snapshot of the counter: if it was 2 here and a sign-out makes it 3, later fetches fail
        // the check below.
        const quint64 signIn = m_signOutCount;
        m_environment.startPeriodicRefresh([self, signIn](const RemoteConfig &config) {
            // Delivered on the main thread; applied from the event loop like any other update.
            // A configuration fetched for the restored sign-in is dropped once it has ended: a
            // sign-out during the fetch, or a sign-in to another company since.
            QTimer::singleShot(0, self.data(), [self, signIn, config] {
                if (self && self->m_signOutCount == signIn)
                    self->applyConfiguration(config);
            });
        });
    }
    // Set after the refresh starts, or at once when signed out.
    m_startupTaskFinished = true;
    Q_EMIT startupTaskFinished();
}
