/*
 * Signs in with the demo account against m_standIn through SignInLaunch, then builds settings
 * services, a LogoutCompletion over the application's real steps and a root view over the launch's
 * own objects, and shows the settings tab offscreen. It clicks logout and confirm, and checks
 * while the delayed server call is pending that tracking cannot start. Once the route turns
 * SignedOut, it checks that the keyring item, stored names, domain, report cache, config refresh,
 * remote config and projects are all cleared. Last, it calls logout() directly with a session
 * running and expects that session stopped with a final heartbeat queued. Each run uses its own
 * keyring service name, which cleanup removes.
 */
#include "ui/signin/SignInLaunch.h"

#include "SettingsRootView.h"
#include "SettingsTestRig.h"

#include "api/auth/SignInPreferences.h"
#include "support/KeyringItem.h"
#include "support/TestEnvironment.h"
#include "ui/design/ThemeManager.h"
#include "ui/settings/LogoutCompletion.h"
#include "ui/settings/SettingsServices.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUuid>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

// A person signed in with the demo account signs out through the settings tab, drawn offscreen
// in the real root view: the logout reaches the stand-in service over HTTPS and the sign-in is
// gone from the real keyring, the user defaults and the screenshot report cache.
class TestSettingsLogoutEndToEnd : public QObject
{
    Q_OBJECT

private:
    static QQuickItem *find(QQuickView &view, const QString &name)
    {
        return SettingsTestRig::findItem(view.rootObject(), name);
    }

    static void click(QQuickView &view, const QString &name)
    {
        QQuickItem *button = find(view, name);
        // Fails with the item's name when it is missing, hidden or disabled; the click lands on
        // the item's centre mapped into scene coordinates, which are the view's window
        // coordinates.
        QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(name));
        const QPointF centre = button->mapToScene(button->boundingRect().center());
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZUV_REQUIRE_KEYRING();
        // The software renderer lets the view draw offscreen without a graphics device.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QVERIFY2(m_standIn.start(), qPrintable(m_standIn.errorString()));
        // The endpoints read this variable, so it is set once, before any test function signs in.
        qputenv(APIEndpoints::baseURLEnvironmentVariable, m_standIn.baseUrl().toString().toUtf8());
    }

    void cleanup()
    {
        // Removes this run's keyring item, then waits until no sign-in is left running so the next
        // test starts clean.
        removeKeyringItem(m_keyringService);
        QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
    }

    void logoutThroughTheScreen()
    {
        QVERIFY(m_standIn.reset());
        // A UUID suffix keeps this run's keyring item apart from the real service's item and from
        // other runs.
        m_keyringService = QLatin1String(KeychainService::serviceName) + QStringLiteral(".test-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces);
        SignInLaunch launch(m_keyringService, m_standIn.caCertificatePath());
        launch.submit(StandInService::demoEmail());
        // The real sign-in goes over HTTPS, so it gets up to 20000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(launch.root.route(), RootViewModel::Route::SignedIn, 20000);
        // Preconditions that the logout must undo: tokens in the keyring, a running refresh, a
        // stored company and one cached report.
        QVERIFY(keyringItemTokens(m_keyringService).has_value());
        QVERIFY(launch.configService.isRefreshRunning());
        const QString companyKey = QLatin1String(UserProfileStorage::companyNameKey);
        QVERIFY(launch.defaults.contains(companyKey));
        // Assumes the sign-in stored a base URL; its host is the domain the cached report is filed
        // under.
        const std::optional<QString> domain = launch.domains.getBaseURL()->host();
        launch.reportCache.store(ScreenshotReport(), systemClock().now(), domain);
        QCOMPARE(launch.reportCache.size(), 1);

        ThemeManager theme(launch.defaults, ThemeManager::AppearanceApplier());
        SessionManager &tracking = launch.rig.sessionManager();
        // The same logout steps the application wires up, over the launch's tracking, auth, config
        // service and app state.
        LogoutCompletion logout(LogoutCompletion::applicationSteps(
            tracking, launch.auth, launch.configService, *launch.rig.appState));
        SettingsServices services({*launch.rig.appState, launch.rig.sessionManager(), theme,
                                   launch.defaults, launch.domains, launch.rig.random, logout,
                                   launch.screens.permissions});
        // The final true asks for the compact layout, which fits the 340-wide window below.
        RootViewModel root(RootViewModel::Dependencies{
            *launch.rig.appState,
            launch.rig.sessionManager(),
            launch.rig.random,
            {launch.screens.tracker, launch.screens.summary, launch.screens.screenshots, services,
             launch.signIn, launch.screens.permissions},
            true});
        root.selectTab(static_cast<int>(MainTab::Settings));

        QQmlEngine engine;
        const auto window = showRootView(engine, root, QSize(340, 900));
        QVERIFY(window);
        QQuickView &view = *window;
        QTRY_VERIFY(find(view, QStringLiteral("settingsView")) != nullptr);
        // Gives the drawn tab a moment to settle before its text is read.
        QTest::qWait(200);
        // The stored company shows as the account's company line.
        QCOMPARE(find(view, QStringLiteral("companyLine"))->property("text").toString(),
                 launch.defaults.string(companyKey)->trimmed());

        click(view, QStringLiteral("logoutButton"));
        QTRY_VERIFY(find(view, QStringLiteral("logoutConfirm"))->isVisible());
        QQuickItem *confirmBox = find(view, QStringLiteral("logoutConfirm"));
        QQuickItem *confirm =
            SettingsTestRig::findItem(confirmBox, QStringLiteral("confirmButton"));
        QVERIFY(confirm);
        const QPointF centre = confirm->mapToScene(confirm->boundingRect().center());
        // Delaying the logout POST by 1000 ms holds the logging-out state long enough to check it;
        // the delay is set just before the confirm click.
        QVERIFY(m_standIn.setDelay(QStringLiteral("POST"), QStringLiteral("authentication/logout"),
                                   1000));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());

        // While the service is asked, no window offers a start, and the engine refuses one asked
        // for all the same (an unfinished one resumed in the other window, say).
        QVERIFY(logout.isLoggingOut());
        // The remote config is already gone while the server call is pending.
        QVERIFY(!launch.rig.appState->remoteConfig().has_value());
        tracking.startTracking(std::nullopt);
        QVERIFY(!tracking.isTracking());

        QTRY_COMPARE_WITH_TIMEOUT(root.route(), RootViewModel::Route::SignedOut, 20000);
        QVERIFY(!tracking.isTracking());
        // The logout request did reach the service, not just the local cleanup.
        QVERIFY(m_standIn.waitForRequests(QStringLiteral("POST"),
                                          QStringLiteral("authentication/logout"), 1));
        // The logging-out flag clears only after the route has changed, so this is polled too.
        QTRY_VERIFY(!logout.isLoggingOut());
        QVERIFY(!launch.keychain.getAuthTokens().has_value());
        // A fresh reader of the keyring, as at the next launch, finds no item either.
        QVERIFY(!keyringItemTokens(m_keyringService).has_value());
        QVERIFY(!launch.defaults.contains(companyKey));
        QVERIFY(!launch.defaults.contains(QLatin1String(UserProfileStorage::userNameKey)));
        QVERIFY(!launch.domains.getBaseURL().has_value());
        QCOMPARE(launch.reportCache.size(), 0);
        QVERIFY(!launch.configService.isRefreshRunning());
        QVERIFY(!launch.rig.appState->remoteConfig().has_value());
        QVERIFY(launch.rig.appState->projects().isEmpty());
        // The settings screen went with the tabs.
        QTRY_VERIFY(find(view, QStringLiteral("settingsView")) == nullptr);

        // Starts are allowed again; a sign-out that finds a session running stops it first, with
        // its final heartbeat.
        tracking.startTracking(std::nullopt);
        QVERIFY(tracking.isTracking());
        const QUuid session = tracking.currentSession()->id;
        // Runs the coroutine to its end on the event loop, so the checks below see the finished
        // logout.
        QCoro::waitFor(logout.logout());
        QVERIFY(!tracking.isTracking());
        // The upload queue must hold a finalHeartbeatTask for exactly the session id taken before
        // the logout.
        QVERIFY(std::any_of(launch.rig.engine.uploadQueue.calls().cbegin(),
                            launch.rig.engine.uploadQueue.calls().cend(), [&](const auto &call) {
                                return call.operation == QStringLiteral("finalHeartbeatTask") &&
                                       call.sessionId == session;
                            }));
    }

private:
    StandInService m_standIn;
    QString m_keyringService;
};

QTEST_MAIN(TestSettingsLogoutEndToEnd)
#include "TestSettingsLogoutEndToEnd.moc"
