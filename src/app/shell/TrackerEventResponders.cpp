#include "app/shell/TrackerEventResponders.h"

#include "app/shell/ShellDialogs.h"
#include "app/state/AppStateManager.h"
#include "foundation/NotificationHub.h"
#include "tracking/engine/SessionManager.h"

#include <QTimer>

IdleDecisionHandler::IdleDecisionHandler(SessionManager &sessionManager, AppStateManager &appState,
                                         ShellDialogs &dialogs)
    : m_sessionManager(sessionManager)
    , m_appState(appState)
    , m_dialogs(dialogs)
{}

void IdleDecisionHandler::operator()() const
{
    if (m_appState.forceClientUpdate())
        return;
    m_dialogs.activateApplication();
    const ShellDialogs::IdleAnswer answer = m_dialogs.askIdleDecision();
    if (answer == ShellDialogs::IdleAnswer::Continue)
        m_sessionManager.resumeTracking(); // also clears the idle flags
    else if (answer == ShellDialogs::IdleAnswer::Stop)
        m_sessionManager.stopTracking(QStringLiteral("idle"));
}

void IdleDecisionHandler::install(SessionManager &sessionManager, AppStateManager &appState,
                                  ShellDialogs &dialogs)
{
    sessionManager.setOnNeedsIdleDecision(IdleDecisionHandler(sessionManager, appState, dialogs));
}

SessionTakeoverObserver::SessionTakeoverObserver(SessionManager &sessionManager,
                                                 ShellDialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_sessionManager(sessionManager)
    , m_dialogs(dialogs)
{
    // Posted by the upload service on the main thread; queued so the alert never runs inside
    // the upload pass that posted it.
    connect(
        &NotificationHub::instance(), &NotificationHub::sessionTakenOverByOtherDevice, this,
        [this](const QUuid &sessionId, int) { handleTakeover(sessionId); }, Qt::QueuedConnection);
    connect(
        &sessionManager, &SessionManager::sessionRefusedByService, this,
        [this](const QUuid &, int statusCode, bool trackingStopped) {
            tellSessionRefused(statusCode, trackingStopped);
        },
        Qt::QueuedConnection);
    connect(
        &sessionManager, &SessionManager::sessionEndRefusedByService, this,
        [this](const QUuid &, int statusCode) { tellSessionEndRefused(statusCode); },
        Qt::QueuedConnection);
}

QString SessionTakeoverObserver::refusedSessionEndMessage(int statusCode)
{
    if (statusCode <= 0) {
        return QStringLiteral("The service did not accept the end of this session; its last "
                              "minutes were not recorded.");
    }
    return QStringLiteral("The service did not accept the end of this session (status %1); its "
                          "last minutes were not recorded.")
        .arg(statusCode);
}

void SessionTakeoverObserver::tellSessionEndRefused(int statusCode)
{
    m_dialogs.activateApplication();
    m_dialogs.presentInformational(refusedSessionEndMessage(statusCode), std::nullopt);
}

void SessionTakeoverObserver::tellSessionRefused(int statusCode, bool trackingStopped)
{
    m_dialogs.activateApplication();
    m_dialogs.presentInformational(
        SessionManager::refusedSessionMessage(statusCode),
        trackingStopped ? std::optional(QStringLiteral("Tracking on this device was stopped."))
                        : std::nullopt);
}

void SessionTakeoverObserver::handleTakeover(const QUuid &sessionId)
{
    // A late answer about a session that has already ended (its final heartbeat, sent after
    // Stop) changes nothing here: the running session, if any, goes on, and the person is not
    // told that tracking stopped while the screen shows it running.
    const std::optional<Session> &running = m_sessionManager.currentSession();
    if (!m_sessionManager.isTracking() || !running || running->id != sessionId)
        return;
    m_sessionManager.handleSessionTakenOver(sessionId);
    m_dialogs.activateApplication();
    m_dialogs.showSessionTakenOver();
}

SignInInvalidationResponder::SignInInvalidationResponder(AppStateManager &appState,
                                                         SessionManager &sessionManager,
                                                         QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_sessionManager(sessionManager)
{
    connect(&NotificationHub::instance(), &NotificationHub::authSessionDidInvalidate, this,
            &SignInInvalidationResponder::handleInvalidation);
}

void SignInInvalidationResponder::handleInvalidation()
{
    // The session ends before the zone goes back to the device's: its last bodies are written in
    // the zone it was begun under.
    if (m_sessionManager.isTracking())
        m_sessionManager.stopTracking(QString::fromLatin1(stopReason));
    m_appState.applySessionInvalidated();
    m_sessionManager.discardInterruptedSession();
    // Those bodies are written from the event loop; the configuration goes after them.
    QTimer::singleShot(0, this, [this] { m_sessionManager.applyConfig(std::nullopt); });
}
