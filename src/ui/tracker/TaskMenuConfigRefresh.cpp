/*
 * Fetches the remote configuration and applies it to the application state and the session engine,
 * unless the sign-in or the company changed while the fetch was awaited. A counter bumped on every
 * authentication change, the company key taken before the fetch, and a QPointer guard together
 * decide whether the answer still belongs here.
 */
#include "ui/tracker/TaskMenuConfigRefresh.h"

#include "app/state/AppStateManager.h"
#include "app/state/RemoteConfigSource.h"
#include "tracking/engine/SessionManager.h"

#include <QPointer>

#include <optional>

TaskMenuConfigRefresh::TaskMenuConfigRefresh(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_appState(dependencies.appState)
    , m_sessionManager(dependencies.sessionManager)
    , m_configSource(dependencies.configSource)
    , m_companyKey(std::move(dependencies.companyKey))
{
    connect(&m_appState, &AppStateManager::isAuthenticatedChanged, this,
            [this] { ++m_signInGeneration; });
}

void TaskMenuConfigRefresh::schedule()
{
    refresh();
}

QCoro::Task<> TaskMenuConfigRefresh::refresh()
{
    if (!m_appState.isAuthenticated())
        co_return;
    const QPointer<TaskMenuConfigRefresh> self(this);
    const quint64 generation = m_signInGeneration;
    // An empty key is only a placeholder when no key function exists; the later company check is
    // skipped in that case.
    const QString company = m_companyKey ? m_companyKey() : QString();

    std::optional<RemoteConfig> fetched;
    try {
        fetched = co_await m_configSource.fetchRemote();
    } catch (...) {
        // Offline or refused: the cached list stays, and the user is not bothered.
        co_return;
    }

    // The refresh may be destroyed while the fetch is awaited, so members are touched only after
    // this check.
    if (!self)
        co_return;
    const bool sameSignIn = m_appState.isAuthenticated() && generation == m_signInGeneration;
    const bool sameCompany = !m_companyKey || m_companyKey() == company;
    if (!sameSignIn || !sameCompany)
        co_return;

    m_appState.setRemoteConfig(fetched);
    m_appState.evaluateClientVersion(fetched);
    m_sessionManager.applyConfig(fetched);
}
