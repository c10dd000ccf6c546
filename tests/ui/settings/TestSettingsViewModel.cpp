/*
 * Drives SettingsViewModel over a SettingsTestRig and checks what the settings screen shows and
 * does. It covers the account header and its randomly drawn greeting, and the permission rows and
 * how their refresh writes into the application state. It also covers the logout confirmation and
 * the single logout shared by every screen on the same services, the update check against a gated
 * configuration fetch, and palette selection saved through the theme manager. Most tests build
 * their own rig and model. The gated logout steps and configuration source let a test inspect
 * state mid-flight, then call release() to finish.
 */
#include "SettingsTestRig.h"

#include "platform/PermissionService.h"
#include "support/platform/FakePermissionProbe.h"
#include "ui/settings/AccountGreetings.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/SettingsViewModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a configuration whose only listed project is p1, so the engine has a known task to move
// to. An optional latest client version lets the same configuration force an update.
RemoteConfig configWithProjects(std::optional<QString> latestClientVersion = std::nullopt)
{
    RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
    config.projects = {{QStringLiteral("p1"), QStringLiteral("Website redesign")}};
    config.latestClientVersion = std::move(latestClientVersion);
    return config;
}

} // namespace

// The settings screen's decisions over the real application state, tracking engine and theme
// manager; the logout's own steps and the configuration fetch are scripted.
class TestSettingsViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // selectPalette changes the process-wide palette read through WD::palette(), so every test
    // ends by resetting it to pink, which paletteSelection expects at the start of each row.
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    void accountHeader_data()
    {
        QTest::addColumn<std::optional<QString>>("userName");
        QTest::addColumn<std::optional<QString>>("companyName");
        QTest::addColumn<std::optional<QString>>("baseURL");
        QTest::addColumn<QString>("greetingLine");
        QTest::addColumn<std::optional<QString>>("companyLine");

        const std::optional<QString> none;
        const std::optional<QString> north = QStringLiteral("https://north.example/api/v1/");
        QTest::newRow("user only") << std::optional<QString>(QStringLiteral("Dana")) << none << none
                                   << QStringLiteral("Hello Dana,") << none;
        QTest::newRow("spaces and an address give the host")
            << std::optional<QString>(QStringLiteral("Dana"))
            << std::optional<QString>(QStringLiteral("   \n ")) << north
            << QStringLiteral("Hello Dana,")
            << std::optional<QString>(QStringLiteral("north.example"));
        QTest::newRow("a name wins over the address")
            << none << std::optional<QString>(QStringLiteral("  Acme Works ")) << north << QString()
            << std::optional<QString>(QStringLiteral("Acme Works"));
        QTest::newRow("no name, the address")
            << none << none << north << QString()
            << std::optional<QString>(QStringLiteral("north.example"));
        QTest::newRow("spaces and no address give none")
            << none << std::optional<QString>(QStringLiteral("  ")) << none << QString() << none;
        QTest::newRow("nothing") << none << none << none << QString() << none;
        // A user name of a single space gives no greeting, and with nothing else set, no header
        // either.
        QTest::newRow("a blank user name is no name")
            << std::optional<QString>(QStringLiteral(" ")) << none << none << QString() << none;
    }

    void accountHeader()
    {
        QFETCH(std::optional<QString>, userName);
        QFETCH(std::optional<QString>, companyName);
        QFETCH(std::optional<QString>, baseURL);
        QFETCH(QString, greetingLine);
        QFETCH(std::optional<QString>, companyLine);

        SettingsTestRig t;
        // Fraction 0.0 draws the table's first entry, Hello, which is why the expected line reads
        // Hello Dana, for every row with a user name.
        t.rig.random.setFraction(0.0);
        t.storeNames(userName, companyName);
        t.rig.engine.domainStorage.setBaseURL(baseURL ? std::optional<QUrl>(QUrl(*baseURL))
                                                      : std::nullopt);

        SettingsViewModel model(*t.services);
        model.appeared();
        QCOMPARE(model.hasUserName(), !greetingLine.isEmpty());
        QCOMPARE(model.greetingLine(), greetingLine);
        QCOMPARE(model.hasCompanyName(), companyLine.has_value());
        QCOMPARE(model.companyName(), companyLine.value_or(QString()));
        // The header shows when either line has content, so the nothing and blank-name rows expect
        // it hidden.
        QCOMPARE(model.showAccountHeader(), !greetingLine.isEmpty() || companyLine.has_value());
        // The static helper is checked against the same rows without a model, so the company-line
        // rule holds on its own.
        QCOMPARE(SettingsViewModel::displayCompanyName(
                     companyName, baseURL ? std::optional<QUrl>(QUrl(*baseURL)) : std::nullopt),
                 companyLine);
    }

    // The index is the fraction times the table size, rounded down. With 92 entries, 0.5 gives 46
    // and 0.9999 gives 91, the last entry, Sup. Exactly 1.0 would give 92, one past the end, yet
    // still yields Sup, so the draw keeps the top inside the table.
    void greetingIsDrawnFromTheWholeTable_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("lowest") << 0.0 << QStringLiteral("Hello");
        QTest::newRow("middle") << 0.5 << AccountGreetings::all().at(46);
        QTest::newRow("just below the top") << 0.9999 << QStringLiteral("Sup");
        QTest::newRow("top") << 1.0 << QStringLiteral("Sup");
    }

    void greetingIsDrawnFromTheWholeTable()
    {
        QFETCH(double, fraction);
        QFETCH(QString, greeting);
        // The size is pinned because the indices in the data rows depend on it.
        QCOMPARE(AccountGreetings::all().size(), 92);
        FakeRandomSource random(fraction);
        QCOMPARE(AccountGreetings::draw(random), greeting);
    }

    void greetingChangesWhenTheHeaderAppears()
    {
        SettingsTestRig t;
        t.rig.engine.domainStorage.setBaseURL(std::nullopt);
        // Fractions are used one per draw. 0.1 × 92 = 9.2 gives index 9, and 0.2 × 92 = 18.4 gives
        // 18. The expected indices below hold only if no draw happens while the header is hidden.
        t.rig.random.queueFractions({0.1, 0.2, 0.3});
        SettingsViewModel model(*t.services);
        model.appeared();
        // No names, no header, no draw.
        QVERIFY(!model.showAccountHeader());
        // Before any draw the greeting is Hello.
        QCOMPARE(model.greeting(), QStringLiteral("Hello"));

        // A fetched configuration stores the names: the header comes into view with a greeting.
        t.storeNames(QStringLiteral("Dana"), std::nullopt);
        // The names were stored just before, so when the new configuration arrives the header has
        // a user name to show and draws its first greeting.
        t.appState->setRemoteConfig(configWithProjects());
        QVERIFY(model.showAccountHeader());
        const QString first = model.greeting();
        QCOMPARE(first, AccountGreetings::all().at(9));

        // While it stays in view, it keeps its greeting.
        t.appState->setRemoteConfig(configWithProjects());
        QCOMPARE(model.greeting(), first);

        // Shown again (back on the tab): a new one.
        model.appeared();
        QCOMPARE(model.greeting(), AccountGreetings::all().at(18));
    }

    void permissionRowsAndTheRefresh()
    {
        // The probe refuses screen recording but allows input monitoring, so the two rows differ.
        const auto probe = std::make_shared<FakePermissionProbe>();
        probe->screenAllowed = false;
        SettingsTestRig t(probe);
        // The rig's flag starts false while the application state claims true, so the refresh
        // below is seen to overwrite it.
        t.rig.permissionsGranted = false;
        t.appState->setHasRequiredPermissions(true);

        SettingsViewModel model(*t.services);
        model.appeared();
        QVERIFY(!model.permissionRows()->screenRecordingGranted());
        QVERIFY(model.permissionRows()->inputMonitoringGranted());
        // Showing the rows does not decide the application's permission state.
        QVERIFY(t.appState->hasRequiredPermissions());

        model.refreshPermissions();
        QVERIFY(!t.appState->hasRequiredPermissions());

        probe->screenAllowed = true;
        t.rig.permissionsGranted = true;
        // The spy covers only the second refresh, which flips the screen-recording row, and
        // expects exactly one changed signal for it.
        QSignalSpy rows(model.permissionRows(), &PermissionRows::changed);
        model.refreshPermissions();
        QVERIFY(model.permissionRows()->screenRecordingGranted());
        QCOMPARE(rows.count(), 1);
        QVERIFY(t.appState->hasRequiredPermissions());
    }

    void logoutRunsInOrderAndOutlivesTheScreen()
    {
        SettingsTestRig t;
        t.appState->setIsAuthenticated(true);
        // gated holds the logout after its server call until release(), so the in-progress state
        // can be inspected.
        t.logoutSteps.gated = true;
        bool loggingOutAtReset = false;
        // Runs at the reset-state step. It records whether the shared logout still counts as in
        // progress there, then ends the session in the application state.
        t.logoutSteps.onReset = [&] {
            loggingOutAtReset = t.logout.isLoggingOut();
            t.appState->applySessionInvalidated();
        };

        // Held in a unique_ptr so it can be destroyed mid-logout. otherWindow uses the same
        // services and therefore sees the same logout.
        auto screen = std::make_unique<SettingsViewModel>(*t.services);
        SettingsViewModel otherWindow(*t.services);

        screen->requestLogout();
        QVERIFY(screen->showLogoutConfirm());
        screen->cancelLogout();
        QVERIFY(!screen->showLogoutConfirm());
        QVERIFY(t.logoutSteps.log.isEmpty());

        screen->requestLogout();
        screen->confirmLogout();
        QVERIFY(!screen->showLogoutConfirm());
        QVERIFY(screen->isLoggingOut());
        QVERIFY(!screen->logoutEnabled());
        // The other window's screen sees it too and cannot start a second one.
        QVERIFY(otherWindow.isLoggingOut());
        otherWindow.requestLogout();
        QVERIFY(!otherWindow.showLogoutConfirm());
        // Only the server call has run; the rest waits at the gate.
        QCOMPARE(t.logoutSteps.log, QStringList{QStringLiteral("server logout")});

        // Signing out removes the screen that asked; the logout still ends.
        screen.reset();
        t.logoutSteps.release();
        // QTRY_COMPARE spins the event loop until the remaining steps finish in this fixed order,
        // even though the model that started them is gone.
        QTRY_COMPARE(
            t.logoutSteps.log,
            (QStringList{QStringLiteral("server logout"), QStringLiteral("server answered"),
                         QStringLiteral("stop refresh"), QStringLiteral("reset state")}));
        QVERIFY(loggingOutAtReset);
        QVERIFY(!t.logout.isLoggingOut());
        QVERIFY(!otherWindow.isLoggingOut());
        QVERIFY(!t.appState->isAuthenticated());
    }

    void concurrentLogoutsSendOne()
    {
        SettingsTestRig t;
        t.logoutSteps.gated = true;
        bool firstDone = false;
        bool secondDone = false;
        // Each coroutine starts at once and suspends inside logout() at the gate, so both callers
        // are waiting together.
        auto first = [&]() -> QCoro::Task<> {
            co_await t.logout.logout();
            firstDone = true;
        };
        auto second = [&]() -> QCoro::Task<> {
            co_await t.logout.logout();
            secondDone = true;
        };
        first();
        second();
        QVERIFY(!firstDone);
        QVERIFY(!secondDone);
        t.logoutSteps.release();
        QTRY_VERIFY(firstDone && secondDone);
        // Two callers, one server call and one reset: the second logout() joins the run already in
        // progress.
        QCOMPARE(t.logoutSteps.log.count(QStringLiteral("server logout")), 1);
        QCOMPARE(t.logoutSteps.log.count(QStringLiteral("reset state")), 1);
    }

    void logoutIsRefusedWhileTracking()
    {
        SettingsTestRig t;
        t.appState->setIsAuthenticated(true);
        SettingsViewModel model(*t.services);
        QVERIFY(model.logoutEnabled());
        QCOMPARE(model.logoutOpacity(), 1.0);

        // The confirmation was open when a session started in the other window.
        model.requestLogout();
        QSignalSpy state(&model, &SettingsViewModel::logoutStateChanged);
        // Tracking is started on the engine directly, not through the model, and must still reach
        // the model and emit logoutStateChanged.
        t.engine().startTracking(std::nullopt);
        QVERIFY(t.engine().isTracking());
        QVERIFY(state.count() > 0);
        QVERIFY(model.isTracking());
        QVERIFY(!model.logoutEnabled());
        QCOMPARE(model.logoutOpacity(), 0.6);
        // Confirming the dialog that was already open does nothing while tracking: no logout
        // starts and no step is logged.
        model.confirmLogout();
        QVERIFY(!model.isLoggingOut());
        model.requestLogout();
        QVERIFY(!model.showLogoutConfirm());
        QVERIFY(t.logoutSteps.log.isEmpty());
        QVERIFY(t.appState->isAuthenticated());

        t.engine().stopTracking(std::nullopt);
        QVERIFY(!model.isTracking());
        QVERIFY(model.logoutEnabled());
        model.requestLogout();
        QVERIFY(model.showLogoutConfirm());
    }

    // A latest version of 999.0 is newer than the running client, so the check reports an update
    // is required. No latest version reports up to date. A failed fetch gives the failure text.
    void updateCheck_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<QString>>("latestVersion");
        QTest::addColumn<QString>("message");
        QTest::newRow("no minimum")
            << false << std::optional<QString>() << QStringLiteral("You're up to date.");
        QTest::newRow("newer version required")
            << false << std::optional<QString>(QStringLiteral("999.0"))
            << QStringLiteral("Update required.");
        QTest::newRow("the fetch fails")
            << true << std::optional<QString>() << QStringLiteral("Failed to check update.");
    }

    void updateCheck()
    {
        QFETCH(bool, fails);
        QFETCH(std::optional<QString>, latestVersion);
        QFETCH(QString, message);
        SettingsTestRig t;
        t.appState->setIsAuthenticated(true);
        // What the check must leave alone when it fails: the configuration and the forced update.
        t.appState->setRemoteConfig(ShellTestRig::forcingConfig());
        t.appState->evaluateClientVersion(ShellTestRig::forcingConfig());
        // An id that is not among the listed projects. Only a successful check hands the new
        // configuration to the engine, which then switches to p1.
        t.engine().setSelectedProjectId(QStringLiteral("gone"));
        if (!fails)
            t.configSource.answer = configWithProjects(latestVersion);
        t.configSource.gated = true;

        SettingsViewModel model(*t.services);
        model.checkForUpdate();
        QVERIFY(model.isCheckingUpdate());
        QVERIFY(!model.checkUpdateEnabled());
        // While a check runs the button is disabled and drawn at half opacity.
        QCOMPARE(model.checkUpdateOpacity(), 0.5);
        // A second press during the check is ignored, so only one fetch is counted.
        model.checkForUpdate();
        QCOMPARE(t.configSource.fetches, 1);

        t.configSource.release();
        QTRY_VERIFY(!model.isCheckingUpdate());
        QCOMPARE(model.updateStatusMessage(), message);
        QVERIFY(model.checkUpdateEnabled());
        if (fails) {
            QCOMPARE(t.appState->remoteConfig()->latestClientVersion, QStringLiteral("999.0"));
            QVERIFY(t.appState->forceClientUpdate());
            QCOMPARE(t.appState->forceUpdateLatestVersion(), QStringLiteral("999.0"));
            // The engine was not handed anything.
            QCOMPARE(t.engine().selectedProjectId(), QStringLiteral("gone"));
        } else {
            // A successful check re-evaluates the client version from the fetched configuration,
            // so the earlier forced update clears when no latest version is given.
            QCOMPARE(t.appState->forceClientUpdate(), latestVersion.has_value());
            // The engine took the new configuration: the unknown task gave way to a listed one.
            QCOMPARE(t.engine().selectedProjectId(), QStringLiteral("p1"));
        }

        // The next press clears the last message at once.
        model.checkForUpdate();
        QVERIFY(!model.hasUpdateStatusMessage());
        // Lets this second check finish before the test ends.
        t.configSource.release();
        QTRY_VERIFY(!model.isCheckingUpdate());
    }

    // Signed out, the button is disabled, and a press neither fetches nor sets a message.
    void updateCheckNeedsASignIn()
    {
        SettingsTestRig t;
        t.appState->setIsAuthenticated(false);
        SettingsViewModel model(*t.services);
        QVERIFY(!model.checkUpdateEnabled());
        model.checkForUpdate();
        QCOMPARE(t.configSource.fetches, 0);
        QVERIFY(!model.hasUpdateStatusMessage());
    }

    // Known ids become current and are applied once, with black the only dark one here. Picking
    // pink, already current, still applies it once. An unknown id changes nothing and records no
    // appearance.
    void paletteSelection_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("appearances");
        QTest::addColumn<bool>("dark");
        QTest::newRow("teal") << QStringLiteral("teal") << QStringLiteral("teal") << 1 << false;
        QTest::newRow("black is dark")
            << QStringLiteral("black") << QStringLiteral("black") << 1 << true;
        QTest::newRow("the selected one again")
            << QStringLiteral("pink") << QStringLiteral("pink") << 1 << false;
        QTest::newRow("unknown id")
            << QStringLiteral("neon") << QStringLiteral("pink") << 0 << false;
    }

    void paletteSelection()
    {
        QFETCH(QString, picked);
        QFETCH(QString, current);
        QFETCH(int, appearances);
        QFETCH(bool, dark);
        SettingsTestRig t;
        // Appearances recorded while the rig was built are dropped, so only the selection's own
        // are counted.
        t.appearances.clear();
        SettingsViewModel model(*t.services);
        QCOMPARE(model.selectedPaletteId(), QStringLiteral("pink"));

        model.selectPalette(picked);
        QCOMPARE(model.selectedPaletteId(), current);
        QCOMPARE(WD::palette().id, current);
        QCOMPARE(t.appearances.size(), appearances);
        if (appearances > 0) {
            QCOMPARE(t.appearances.last(),
                     dark ? ThemeManager::Appearance::Dark : ThemeManager::Appearance::Light);
            QCOMPARE(t.defaults().string(QLatin1String(ThemeManager::settingsKey)), current);
        } else {
            // An unknown id writes nothing to the settings store, so the restore below falls back
            // to pink.
            QVERIFY(!t.defaults().contains(QLatin1String(ThemeManager::settingsKey)));
        }
        // A theme manager made afterwards, as at the next launch, restores it.
        ThemeManager restored(t.defaults(), ThemeManager::AppearanceApplier());
        QCOMPARE(restored.paletteID(), current);
    }
};

QTEST_MAIN(TestSettingsViewModel)
#include "TestSettingsViewModel.moc"
