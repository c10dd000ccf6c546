/*
 * Holds references taken from Dependencies for the settings screen. Each createViewModel call
 * builds a new SettingsViewModel over these services, handed the view.
 */
#include "ui/settings/SettingsServices.h"

#include "app/state/AppStateManager.h"
#include "tracking/engine/SessionManager.h"

SettingsServices::SettingsServices(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_appState(dependencies.appState)
    , m_sessionManager(dependencies.sessionManager)
    , m_theme(dependencies.theme)
    , m_defaults(dependencies.defaults)
    , m_domainStorage(dependencies.domainStorage)
    , m_random(dependencies.random)
    , m_logout(dependencies.logout)
    , m_permissions(dependencies.permissions)
{}

SettingsViewModel *SettingsServices::createViewModel(QObject *view)
{
    return new SettingsViewModel(*this, view);
}
