/*
 * Turns the settings screen's services into state the view binds to, with static helpers for
 * derived text and grid sizes. The constructor forwards change signals from the logout, theme,
 * app-state and session services to this object's own notify signals, so that derived properties
 * such as logoutEnabled and checkUpdateEnabled are read again when their inputs move. Account
 * names are read from the settings store when the screen appears and on each fetched
 * configuration, and the greeting is drawn only while a header is shown. Logout and the update
 * check run as coroutines that outlive the call starting them, and they check through QPointer
 * that this object still exists before touching it.
 */
#include "ui/settings/SettingsViewModel.h"

#include "api/DomainStorage.h"
#include "api/auth/SignInPreferences.h"
#include "app/state/AppStateManager.h"
#include "app/state/AppVersion.h"
#include "foundation/SettingsStore.h"
#include "platform/PermissionChanges.h"
#include "tracking/engine/SessionManager.h"
#include "ui/design/ThemeManager.h"
#include "ui/design/WDPalette.h"
#include "ui/settings/AccountGreetings.h"
#include "ui/settings/LogoutCompletion.h"
#include "ui/settings/SettingsServices.h"

#include <algorithm>
#include <cmath>

namespace {

// Absent text and text that is empty after trimming both come back as none, so a stored name of
// only spaces counts as no name.
std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

SettingsViewModel::SettingsViewModel(SettingsServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_permissionRows(services.permissions())
{
    // The desktop's answer to "Open" arrives later, on its own.
    connect(&PermissionChanges::instance(), &PermissionChanges::changed, this,
            &SettingsViewModel::refreshPermissions);
    // Logout, tracking and authentication changes are forwarded because logoutEnabled and
    // checkUpdateEnabled are computed from these services on each read rather than stored here.
    connect(&services.logout(), &LogoutCompletion::loggingOutChanged, this,
            &SettingsViewModel::logoutStateChanged);
    connect(&services.theme(), &ThemeManager::paletteIDChanged, this,
            &SettingsViewModel::selectedPaletteIdChanged);
    AppStateManager &state = services.appState();
    connect(&state, &AppStateManager::isAuthenticatedChanged, this,
            &SettingsViewModel::updateCheckChanged);
    // A fetched configuration stores the names anew.
    connect(&state, &AppStateManager::remoteConfigChanged, this, &SettingsViewModel::readAccount);
    connect(&services.sessionManager(), &SessionManager::isTrackingChanged, this,
            &SettingsViewModel::logoutStateChanged);
}

std::optional<QString>
SettingsViewModel::displayCompanyName(const std::optional<QString> &storedName,
                                      const std::optional<QUrl> &baseURL)
{
    if (std::optional<QString> name = trimmedText(storedName))
        return name;
    // A stored name of only spaces falls through to here; an address with an empty host yields
    // none, which hides the company line.
    if (baseURL && !baseURL->host().isEmpty())
        return baseURL->host();
    return std::nullopt;
}

QString SettingsViewModel::greetingLineFor(const QString &greeting, const QString &userName)
{
    // A greeting "Hello" and a user name "name" give "Hello name,".
    return greeting + QLatin1Char(' ') + userName + QLatin1Char(',');
}

QString SettingsViewModel::updateMessageFor(bool forceClientUpdate)
{
    return forceClientUpdate ? QStringLiteral("Update required.")
                             : QStringLiteral("You're up to date.");
}

int SettingsViewModel::swatchColumns(double width)
{
    constexpr double minimumWidth = 46.0;
    constexpr double spacing = 10.0;
    // Each column takes 46 plus 10 of spacing, and the last column needs no spacing, hence the
    // added 10: width 200 gives floor(210 / 56) = 3, and width 30 gives 0, raised to 1.
    return std::max(1, static_cast<int>(std::floor((width + spacing) / (minimumWidth + spacing))));
}

bool SettingsViewModel::setFlag(bool &flag, bool value)
{
    // Callers emit their notify signal only on a true result, so repeating a request sends no
    // signal.
    if (flag == value)
        return false;
    flag = value;
    return true;
}

QString SettingsViewModel::greetingLine() const
{
    return m_userName ? greetingLineFor(m_greeting, *m_userName) : QString();
}

bool SettingsViewModel::isLoggingOut() const
{
    // The service's flag covers a logout still running after an earlier instance of this screen
    // started it, since this instance's own flag starts false.
    return m_isLoggingOut || m_services.logout().isLoggingOut();
}

bool SettingsViewModel::isTracking() const
{
    return m_services.sessionManager().isTracking();
}

QString SettingsViewModel::selectedPaletteId() const
{
    return m_services.theme().paletteID();
}

QString SettingsViewModel::versionText() const
{
    return QStringLiteral("Version ") + AppVersion::currentMarketingVersion() +
           QStringLiteral(" (") + AppVersion::currentBuildVersion() + QLatin1Char(')');
}

bool SettingsViewModel::checkUpdateEnabled() const
{
    return !m_isCheckingUpdate && m_services.appState().isAuthenticated();
}

void SettingsViewModel::appeared()
{
    m_permissionRows.refresh();
    // A header that comes into view with the names greets by itself; one already shown anew.
    const bool headerWasShown = showAccountHeader();
    // The header's visibility is sampled before this call because reading the names may change it.
    readAccount();
    if (headerWasShown)
        drawGreeting();
}

// --- Permissions ---

void SettingsViewModel::probeRequiredPermissions()
{
    AppStateManager &state = m_services.appState();
    const AppStateManager::ProbePermissions &probe = state.probePermissions();
    // An application with no probe installed is recorded as lacking the required permissions.
    state.setHasRequiredPermissions(probe ? probe() : false);
}

void SettingsViewModel::refreshPermissions()
{
    m_permissionRows.refresh();
    // Reached both from the button and from the desktop's permission-change signal connected in
    // the constructor.
    probeRequiredPermissions();
}

// --- Account ---

void SettingsViewModel::readAccount()
{
    const bool headerWasShown = showAccountHeader();
    const SettingsStore &defaults = m_services.defaults();
    // The keys are read on every call, so a name removed from the store clears its line instead of
    // keeping the old one.
    m_userName = trimmedText(defaults.string(QString::fromLatin1(UserProfileStorage::userNameKey)));
    m_companyName =
        displayCompanyName(defaults.string(QString::fromLatin1(UserProfileStorage::companyNameKey)),
                           m_services.domainStorage().getBaseURL());
    // Emitted before any new greeting; drawGreeting emits again once the greeting text has
    // changed.
    Q_EMIT accountChanged();
    // A header that comes into view greets anew.
    if (!headerWasShown && showAccountHeader())
        drawGreeting();
}

void SettingsViewModel::drawGreeting()
{
    // With no header on screen there is no greeting to show, so the random source is not consumed.
    if (!showAccountHeader())
        return;
    m_greeting = AccountGreetings::draw(m_services.random());
    Q_EMIT accountChanged();
}

void SettingsViewModel::requestLogout()
{
    // The confirmation opens only while logout is enabled, that is, while not tracking and with no
    // logout running.
    if (logoutEnabled() && setFlag(m_showLogoutConfirm, true))
        Q_EMIT logoutStateChanged();
}

void SettingsViewModel::cancelLogout()
{
    if (setFlag(m_showLogoutConfirm, false))
        Q_EMIT logoutStateChanged();
}

void SettingsViewModel::confirmLogout()
{
    if (!m_showLogoutConfirm)
        return;
    // Cleared before the recheck so that the dialog closes on both paths; the emit after a failed
    // recheck tells the view.
    m_showLogoutConfirm = false;
    // A session may have started in the other window since the confirmation opened.
    if (!logoutEnabled()) {
        Q_EMIT logoutStateChanged();
        return;
    }
    // Set before runLogout starts, so logoutEnabled already reads false while the logout runs; the
    // task is not awaited here.
    m_isLoggingOut = true;
    Q_EMIT logoutStateChanged();
    runLogout();
}

QCoro::Task<> SettingsViewModel::runLogout()
{
    const QPointer<SettingsViewModel> self(this);
    // The logout outlives this screen.
    LogoutCompletion &logout = m_services.logout();
    co_await logout.logout();
    // Signing out usually removes this screen before the logout returns.
    if (!self)
        co_return;
    m_isLoggingOut = false;
    Q_EMIT logoutStateChanged();
}

// --- Appearance ---

void SettingsViewModel::selectPalette(const QString &paletteId)
{
    const QList<WDPalette> &palettes = WDPalette::all();
    const auto found =
        std::find_if(palettes.cbegin(), palettes.cend(),
                     [&](const WDPalette &palette) { return palette.id == paletteId; });
    // An id that matches no known palette changes nothing; a match reaches the view through the
    // theme's paletteIDChanged, which the constructor forwards.
    if (found == palettes.cend())
        return;
    m_services.theme().select(*found);
}

// --- Version ---

void SettingsViewModel::checkForUpdate()
{
    if (!checkUpdateEnabled())
        return;
    m_isCheckingUpdate = true;
    // The previous result is cleared so that the view hides it while the new check runs.
    m_updateStatusMessage.reset();
    Q_EMIT updateCheckChanged();
    runUpdateCheck();
}

QCoro::Task<> SettingsViewModel::runUpdateCheck()
{
    const QPointer<SettingsViewModel> self(this);
    // The services are guarded apart from this object so the configuration can still reach the
    // engine when only the screen has been destroyed.
    const QPointer<AppStateManager> state(&m_services.appState());
    const QPointer<SessionManager> engine(&m_services.sessionManager());
    bool failed = false;
    bool applied = false;
    try {
        applied = co_await state->refreshRemoteConfigFromServer();
    } catch (...) {
        failed = true;
    }
    // The engine takes the new configuration even when the screen has gone meanwhile, but not
    // one fetched before a sign-out.
    if (applied && state && engine)
        engine->applyConfig(state->remoteConfig());
    if (!self)
        co_return;
    // A fetch that neither failed nor applied anything ends the check with no message.
    if (!failed && !applied) {
        m_isCheckingUpdate = false;
        Q_EMIT updateCheckChanged();
        co_return;
    }
    m_updateStatusMessage = failed ? QStringLiteral("Failed to check update.")
                                   : updateMessageFor(state && state->forceClientUpdate());
    m_isCheckingUpdate = false;
    Q_EMIT updateCheckChanged();
}
