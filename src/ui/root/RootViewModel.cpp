/*
 * Decides what the root view shows. routeFor picks restoring, signed-out, forced-update or
 * signed-in from the app state. mainContentFor picks the permission screen, the
 * interrupted-session screen or the selected tab, and the status getters turn engine flags into a
 * label, tone and colour. The constructor computes the first route and content, then connects the
 * app-state and engine signals to updateRoute and updateMainContent, which recompute them. It also
 * rotates a random phrase index on a timer, runs the initial load once when the view first
 * appears, and takes tab requests posted through the app state.
 */
#include "ui/root/RootViewModel.h"

#include "app/state/AppStateManager.h"
#include "foundation/Clock.h"
#include "foundation/RandomSource.h"
#include "platform/PermissionChanges.h"
#include "tracking/engine/SessionManager.h"
#include "ui/design/WD.h"
#include "ui/root/RelativeDate.h"

#include <QCoroTask>
#include <QDesktopServices>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

// The tracker tab's screens, which the root view places.
Q_IMPORT_QML_PLUGIN(Zuvevivezid_TrackerPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_ReportsPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_SettingsPlugin)

namespace {

// One tab of the tab bar: its enum value and the icon and label strings handed to QML.
struct TabItem
{
    MainTab tab;
    const char *icon;
    const char *label;
};

// tabItems lists the tabs in this order.
constexpr TabItem tabTable[] = {
    {MainTab::Tracker, "TabTracker", "Tracker"},
    {MainTab::Summary, "TabSummary", "Summary"},
    {MainTab::Screenshots, "TabScreenshots", "Screenshots"},
    {MainTab::Settings, "TabSettings", "Settings"},
};

QCoro::Task<> probePermissionsAfterRestore(QPointer<AppStateManager> appState)
{
    co_await appState->awaitAuthRestore();
    // Checked after the await, because the app state may have been destroyed while waiting. No
    // probe runs for a signed-out user.
    if (appState.isNull() || !appState->isAuthenticated())
        co_return;
    const auto &probe = appState->probePermissions();
    // With no probe function set, the permissions count as missing.
    appState->setHasRequiredPermissions(probe ? probe() : false);
}

} // namespace

// A null clock falls back to systemClock(). The Banners member reads the same app state and
// engine.
RootViewModel::RootViewModel(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_appState(dependencies.appState)
    , m_sessionManager(dependencies.sessionManager)
    , m_random(dependencies.random)
    , m_showOpenAppButton(dependencies.showOpenAppButton)
    , m_shouldRunInitialLoad(dependencies.shouldRunInitialLoad)
    , m_fallbackOpenMainWindow(std::move(dependencies.fallbackOpenMainWindow))
    , m_clock(dependencies.clock != nullptr ? *dependencies.clock : systemClock())
    , m_screens(dependencies.screens)
    , m_permissionRows(dependencies.screens.permissions)
    , m_banners(dependencies.appState, dependencies.sessionManager)
{
    AppStateManager *state = &m_appState;
    SessionManager *engine = &m_sessionManager;
    // The first values are set directly, with no signals, before any connection exists.
    m_route =
        routeFor(state->isRestoringSession(), state->isAuthenticated(), state->forceClientUpdate());
    m_mainContent = mainContentFor(state->hasRequiredPermissions(), engine->hasInterruptedSession(),
                                   m_activeTab);
    m_motivationalPhraseIndex = randomPhraseIndex();

    // Permission changes also feed updateRoute, because contentHeight depends on them even when
    // the route stays the same.
    for (auto signal :
         {&AppStateManager::isRestoringSessionChanged, &AppStateManager::isAuthenticatedChanged,
          &AppStateManager::forceUpdateChanged, &AppStateManager::hasRequiredPermissionsChanged}) {
        connect(state, signal, this, &RootViewModel::updateRoute);
    }
    // The main content follows both the permissions and the interrupted session.
    connect(state, &AppStateManager::hasRequiredPermissionsChanged, this,
            &RootViewModel::updateMainContent);
    connect(engine, &SessionManager::interruptedSessionChanged, this,
            &RootViewModel::updateMainContent);
    connect(engine, &SessionManager::interruptedSessionChanged, this,
            &RootViewModel::interruptedSessionChanged);
    connect(state, &AppStateManager::forceUpdateChanged, this, &RootViewModel::forceUpdateChanged);
    connect(state, &AppStateManager::authRestoreIsSlowChanged, this,
            &RootViewModel::authRestoreIsSlowChanged);
    connect(state, &AppStateManager::pendingMainTabChanged, this, &RootViewModel::takePendingTab);
    // Any engine flag read by the status label or tone triggers statusChanged.
    for (auto signal :
         {&SessionManager::isTrackingChanged, &SessionManager::isPausedChanged,
          &SessionManager::isIdleChanged, &SessionManager::needsIdleDecisionChanged}) {
        connect(engine, signal, this, &RootViewModel::statusChanged);
    }
    // A palette change alters statusColor even when the engine state does not change.
    connect(WD::instance(), &WD::paletteChanged, this, &RootViewModel::statusChanged);
    // The desktop's answer to "Open" arrives later, on its own: the screen follows it.
    connect(&PermissionChanges::instance(), &PermissionChanges::changed, this,
            &RootViewModel::checkPermissionsAgain);

    m_phraseRotation.setInterval(phraseRotationMs);
    connect(&m_phraseRotation, &QTimer::timeout, this, &RootViewModel::rotateMotivationalPhrase);
    // The rotation keeps running for the whole life of this object.
    m_phraseRotation.start();
    // A tab asked for before this root existed is taken at once.
    takePendingTab();
}

RootViewModel::Route RootViewModel::routeFor(bool isRestoringSession, bool isAuthenticated,
                                             bool forceClientUpdate)
{
    // The order sets priority: restoring beats all, then signed-out, then forced update. Signed
    // out with a forced update still routes to SignedOut.
    if (isRestoringSession)
        return Route::Restoring;
    if (!isAuthenticated)
        return Route::SignedOut;
    if (forceClientUpdate)
        return Route::ForcedUpdate;
    return Route::SignedIn;
}

RootViewModel::MainContent RootViewModel::mainContentFor(bool hasRequiredPermissions,
                                                         bool hasInterruptedSession,
                                                         MainTab activeTab)
{
    // Settings (and signing out there) need no permission, and are where a person without them
    // goes next.
    if (!hasRequiredPermissions)
        return activeTab == MainTab::Settings ? MainContent::SelectedTab : MainContent::Permissions;
    // An interrupted session takes over only once the permissions are in place.
    if (hasInterruptedSession)
        return MainContent::InterruptedSession;
    return MainContent::SelectedTab;
}

// Signed in without permissions gets the shorter 320. The trailing return covers values outside
// the enum.
int RootViewModel::contentHeightFor(Route route, bool hasRequiredPermissions)
{
    switch (route) {
    case Route::Restoring:
    case Route::SignedOut:
        return 480;
    case Route::ForcedUpdate:
        return 340;
    case Route::SignedIn:
        return hasRequiredPermissions ? 480 : 320;
    }
    return 480;
}

QString RootViewModel::statusLabelFor(bool isTracking, bool needsIdleDecision, bool isIdle,
                                      bool isPaused)
{
    // Checked in priority order. A pending idle decision outranks idle, and idle outranks paused,
    // so idle and paused together read as "Idle – Paused".
    if (!isTracking)
        return QStringLiteral("Not Tracking");
    if (needsIdleDecision)
        return QStringLiteral("Was Idle");
    if (isIdle)
        return QStringLiteral("Idle \u2013 Paused");
    if (isPaused)
        return QStringLiteral("Paused");
    return QStringLiteral("Tracking");
}

RootViewModel::StatusTone RootViewModel::statusToneFor(bool isTracking, bool isPaused, bool isIdle)
{
    if (!isTracking)
        return StatusTone::Brand;
    // Paused and idle share the warning tone.
    if (isPaused || isIdle)
        return StatusTone::Warning;
    return StatusTone::Success;
}

QVariantList RootViewModel::tabItems() const
{
    QVariantList items;
    for (const TabItem &item : tabTable) {
        items.append(QVariantMap{{QStringLiteral("tab"), static_cast<int>(item.tab)},
                                 {QStringLiteral("icon"), QString::fromLatin1(item.icon)},
                                 {QStringLiteral("label"), QString::fromLatin1(item.label)}});
    }
    return items;
}

int RootViewModel::contentHeight() const
{
    return contentHeightFor(m_route, m_appState.hasRequiredPermissions());
}

QString RootViewModel::statusLabel() const
{
    return statusLabelFor(m_sessionManager.isTracking(), m_sessionManager.needsIdleDecision(),
                          m_sessionManager.isIdle(), m_sessionManager.isPaused());
}

RootViewModel::StatusTone RootViewModel::statusTone() const
{
    return statusToneFor(m_sessionManager.isTracking(), m_sessionManager.isPaused(),
                         m_sessionManager.isIdle());
}

QColor RootViewModel::statusColor() const
{
    switch (statusTone()) {
    case StatusTone::Brand:
        return WD::palette().brand500;
    case StatusTone::Warning:
        return WD::warning();
    case StatusTone::Success:
        return WD::success();
    }
    // Reached only for a value outside the enum.
    return WD::palette().brand500;
}

bool RootViewModel::glow() const
{
    // Glows only while time runs: tracking and not paused, with idle not considered.
    return m_sessionManager.isTracking() && !m_sessionManager.isPaused();
}

bool RootViewModel::isTracking() const
{
    return m_sessionManager.isTracking();
}

bool RootViewModel::authRestoreIsSlow() const
{
    return m_appState.authRestoreIsSlow();
}

QString RootViewModel::forceUpdateLatestVersion() const
{
    // With no known version the text is empty.
    return m_appState.forceUpdateLatestVersion().value_or(QString());
}

bool RootViewModel::isOpenableDownloadUrl(const std::optional<QUrl> &url)
{
    if (!url || !url->isValid() || url->host().isEmpty())
        return false;
    const QString scheme = url->scheme().toLower();
    return scheme == u"https" || scheme == u"http";
}

bool RootViewModel::hasDownloadLink() const
{
    return isOpenableDownloadUrl(m_appState.forceUpdateDownloadURL());
}

QString RootViewModel::interruptedProjectName() const
{
    if (!m_sessionManager.interruptedSession())
        return {};
    return m_sessionManager.interruptedSession()->projectName;
}

QString RootViewModel::interruptedStartedText() const
{
    if (!m_sessionManager.interruptedSession())
        return {};
    const Session &session = *m_sessionManager.interruptedSession();
    std::optional<Timestamp> start;
    // With no intervals the start stays empty and is passed to RelativeDate::text as is.
    if (!session.intervals.isEmpty())
        start = session.intervals.constFirst().startedAt;
    return QStringLiteral("Started ") + RelativeDate::text(start, m_clock.now());
}

void RootViewModel::selectTab(int tab)
{
    // Integers from QML outside the range from Tracker to Settings are ignored.
    if (tab < static_cast<int>(MainTab::Tracker) || tab > static_cast<int>(MainTab::Settings))
        return;
    const auto chosen = static_cast<MainTab>(tab);
    // Choosing the active tab again emits nothing.
    if (chosen == m_activeTab)
        return;
    m_activeTab = chosen;
    Q_EMIT activeTabChanged();
    // The tab affects the main content: without permissions, only Settings shows the selected tab.
    updateMainContent();
}

void RootViewModel::openMainWindow()
{
    // The app state's action takes precedence; the fallback runs only when that action is unset.
    if (m_appState.surfaceMainWindowAction) {
        m_appState.surfaceMainWindowAction();
        return;
    }
    if (m_fallbackOpenMainWindow)
        m_fallbackOpenMainWindow();
}

void RootViewModel::abandonRestore()
{
    m_appState.abandonAuthRestore();
}

bool RootViewModel::openDownloadPage()
{
    // Any other scheme could start a local program or open a file: treated as no link at all.
    if (!hasDownloadLink())
        return false;
    return QDesktopServices::openUrl(*m_appState.forceUpdateDownloadURL());
}

void RootViewModel::checkPermissionsAgain()
{
    // The permission rows refresh before the probe sets the flag, and the flag's change drives
    // updateRoute and updateMainContent.
    m_permissionRows.refresh();
    const auto &probe = m_appState.probePermissions();
    m_appState.setHasRequiredPermissions(probe ? probe() : false);
}

void RootViewModel::resumeInterruptedSession()
{
    m_sessionManager.resumeInterruptedSession();
}

void RootViewModel::appeared()
{
    // Runs at most once per object, and only when the dependencies asked for it.
    if (!m_shouldRunInitialLoad || m_didRunInitialLoad)
        return;
    m_didRunInitialLoad = true;
    runInitialLoad();
}

void RootViewModel::runInitialLoad()
{
    m_sessionManager.applyConfig(m_appState.remoteConfig());
    // The coroutine is started without being awaited, and it finishes only after the auth restore.
    probePermissionsAfterRestore(&m_appState);
}

void RootViewModel::rotateMotivationalPhrase()
{
    const int next = randomPhraseIndex();
    // Drawing the same index emits nothing, and the phrase stays until the next tick.
    if (next == m_motivationalPhraseIndex)
        return;
    m_motivationalPhraseIndex = next;
    Q_EMIT motivationalPhraseIndexChanged();
}

int RootViewModel::randomPhraseIndex() const
{
    const double draw = m_random.uniform(0.0, 1.0);
    // floor(draw * phraseCount) maps [0,1) onto 0 to phraseCount-1. The clamp catches a draw of
    // exactly 1.0: with phraseCount 5 that gives 5, clamped to 4.
    const int index = static_cast<int>(std::floor(draw * phraseCount));
    return std::clamp(index, 0, phraseCount - 1);
}

void RootViewModel::updateRoute()
{
    const Route next = routeFor(m_appState.isRestoringSession(), m_appState.isAuthenticated(),
                                m_appState.forceClientUpdate());
    // The height depends on the permissions too, so it is announced on every change.
    if (next != m_route) {
        m_route = next;
        Q_EMIT routeChanged();
    }
    Q_EMIT contentHeightChanged();
}

void RootViewModel::updateMainContent()
{
    const MainContent next = mainContentFor(m_appState.hasRequiredPermissions(),
                                            m_sessionManager.hasInterruptedSession(), m_activeTab);
    if (next == m_mainContent)
        return;
    m_mainContent = next;
    Q_EMIT mainContentChanged();
}

void RootViewModel::takePendingTab()
{
    // With no request pending, nothing happens.
    if (!m_appState.pendingMainTab())
        return;
    const MainTab tab = *m_appState.pendingMainTab();
    // selectTab ignores an out-of-range value and the tab already active.
    selectTab(static_cast<int>(tab));
    // Cleared once every root has seen the request (the popover and the main window both
    // listen), so a second identical request is a change again.
    QTimer::singleShot(0, &m_appState, [state = &m_appState, tab] {
        if (state->pendingMainTab() == tab)
            state->setPendingMainTab(std::nullopt);
    });
}
