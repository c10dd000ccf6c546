#pragma once

#include "ui/settings/SettingsViewModel.h"

#include <QObject>
#include <QtQmlIntegration>

class AppStateManager;
class DomainStorage;
class LogoutCompletion;
class PermissionService;
class RandomSource;
class SessionManager;
class SettingsStore;
class ThemeManager;

// What the settings tab works with, handed by the application to the root view, which has the
// tab's view model made here for the view that shows it. Lives as long as the application, so a
// logout, which removes the screen that started it, runs to its end here.
class SettingsServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the services of the settings tab")

public:
    struct Dependencies
    {
        AppStateManager &appState;
        SessionManager &sessionManager;
        ThemeManager &theme;
        // The stored display names of the user and the company.
        SettingsStore &defaults;
        // The company's address, whose host names the company when no name is stored.
        const DomainStorage &domainStorage;
        RandomSource &random;
        LogoutCompletion &logout;
        // The permission rows' checks.
        PermissionService &permissions;
    };

    explicit SettingsServices(Dependencies dependencies, QObject *parent = nullptr);

    AppStateManager &appState() const { return m_appState; }
    SessionManager &sessionManager() const { return m_sessionManager; }
    ThemeManager &theme() const { return m_theme; }
    SettingsStore &defaults() const { return m_defaults; }
    const DomainStorage &domainStorage() const { return m_domainStorage; }
    RandomSource &random() const { return m_random; }
    LogoutCompletion &logout() const { return m_logout; }
    PermissionService &permissions() const { return m_permissions; }

    // The tab's view model over these services, owned by the view that shows it.
    Q_INVOKABLE SettingsViewModel *createViewModel(QObject *view);

private:
    AppStateManager &m_appState;
    SessionManager &m_sessionManager;
    ThemeManager &m_theme;
    SettingsStore &m_defaults;
    const DomainStorage &m_domainStorage;
    RandomSource &m_random;
    LogoutCompletion &m_logout;
    PermissionService &m_permissions;
};
