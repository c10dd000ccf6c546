#pragma once

#include "ui/settings/PermissionRows.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <optional>

class SettingsServices;

// Every decision of the settings screen: the permission rows and their refresh, the account header
// and logout, the palette choice and the update check. Its state starts afresh whenever the
// screen is built again. The update check hands a fetched configuration to the engine even when
// the screen has gone meanwhile, but not one fetched before a sign-out.
class SettingsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings' services make their view model")

    Q_PROPERTY(PermissionRows *permissionRows READ permissionRows CONSTANT)

    Q_PROPERTY(bool showAccountHeader READ showAccountHeader NOTIFY accountChanged)
    Q_PROPERTY(bool hasUserName READ hasUserName NOTIFY accountChanged)
    Q_PROPERTY(QString greetingLine READ greetingLine NOTIFY accountChanged)
    Q_PROPERTY(bool hasCompanyName READ hasCompanyName NOTIFY accountChanged)
    Q_PROPERTY(QString companyName READ companyName NOTIFY accountChanged)

    Q_PROPERTY(bool showLogoutConfirm READ showLogoutConfirm NOTIFY logoutStateChanged)
    Q_PROPERTY(bool isLoggingOut READ isLoggingOut NOTIFY logoutStateChanged)
    Q_PROPERTY(bool isTracking READ isTracking NOTIFY logoutStateChanged)
    Q_PROPERTY(bool logoutEnabled READ logoutEnabled NOTIFY logoutStateChanged)
    Q_PROPERTY(double logoutOpacity READ logoutOpacity NOTIFY logoutStateChanged)

    Q_PROPERTY(QString selectedPaletteId READ selectedPaletteId NOTIFY selectedPaletteIdChanged)

    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool isCheckingUpdate READ isCheckingUpdate NOTIFY updateCheckChanged)
    Q_PROPERTY(bool hasUpdateStatusMessage READ hasUpdateStatusMessage NOTIFY updateCheckChanged)
    Q_PROPERTY(QString updateStatusMessage READ updateStatusMessage NOTIFY updateCheckChanged)
    Q_PROPERTY(bool checkUpdateEnabled READ checkUpdateEnabled NOTIFY updateCheckChanged)
    Q_PROPERTY(double checkUpdateOpacity READ checkUpdateOpacity NOTIFY updateCheckChanged)

public:
    explicit SettingsViewModel(SettingsServices &services, QObject *parent = nullptr);

    // The stored company name when it has more than white space, else the host of the company
    // address, else none.
    static std::optional<QString> displayCompanyName(const std::optional<QString> &storedName,
                                                     const std::optional<QUrl> &baseURL);
    static QString greetingLineFor(const QString &greeting, const QString &userName);
    static QString updateMessageFor(bool forceClientUpdate);
    // Columns of the palette grid: as many of at least 46 wide, 10 apart, as the width holds.
    Q_INVOKABLE static int swatchColumns(double width);

    PermissionRows *permissionRows() { return &m_permissionRows; }

    bool showAccountHeader() const { return hasUserName() || hasCompanyName(); }
    bool hasUserName() const { return m_userName.has_value(); }
    QString greeting() const { return m_greeting; }
    QString greetingLine() const;
    bool hasCompanyName() const { return m_companyName.has_value(); }
    QString companyName() const { return m_companyName.value_or(QString()); }

    bool showLogoutConfirm() const { return m_showLogoutConfirm; }
    bool isLoggingOut() const;
    bool isTracking() const;
    bool logoutEnabled() const { return !isLoggingOut() && !isTracking(); }
    double logoutOpacity() const { return logoutEnabled() ? 1.0 : 0.6; }

    QString selectedPaletteId() const;

    QString versionText() const;
    bool isCheckingUpdate() const { return m_isCheckingUpdate; }
    bool hasUpdateStatusMessage() const { return m_updateStatusMessage.has_value(); }
    QString updateStatusMessage() const { return m_updateStatusMessage.value_or(QString()); }
    bool checkUpdateEnabled() const;
    double checkUpdateOpacity() const { return checkUpdateEnabled() ? 1.0 : 0.5; }

    // The screen came into view: the permissions probed, the names read, a fresh greeting.
    Q_INVOKABLE void appeared();
    // The window came to the front or was shown again: a grant made meanwhile in another window
    // (the desktop's screen-sharing dialog) shows in the rows.
    Q_INVOKABLE void windowCameForward() { m_permissionRows.refresh(); }
    // "Refresh Permissions": the rows and the application's permission state probed again.
    Q_INVOKABLE void refreshPermissions();

    // The Logout button: asks for confirmation, never while tracking or logging out.
    Q_INVOKABLE void requestLogout();
    Q_INVOKABLE void cancelLogout();
    // The confirmation's Logout; the logout goes on after this screen is gone.
    Q_INVOKABLE void confirmLogout();

    // A swatch: the palette with that id becomes the current one and is stored.
    Q_INVOKABLE void selectPalette(const QString &paletteId);

    // "Check update"; does nothing while disabled.
    Q_INVOKABLE void checkForUpdate();

Q_SIGNALS:
    void accountChanged();
    void logoutStateChanged();
    void selectedPaletteIdChanged();
    void updateCheckChanged();

private:
    // False when the flag already had the value.
    static bool setFlag(bool &flag, bool value);
    void readAccount();
    void drawGreeting();
    void probeRequiredPermissions();
    QCoro::Task<> runLogout();
    QCoro::Task<> runUpdateCheck();

    SettingsServices &m_services;
    PermissionRows m_permissionRows;
    QString m_greeting = QStringLiteral("Hello");
    std::optional<QString> m_userName;
    std::optional<QString> m_companyName;
    bool m_showLogoutConfirm = false;
    bool m_isLoggingOut = false;
    bool m_isCheckingUpdate = false;
    std::optional<QString> m_updateStatusMessage;
};
