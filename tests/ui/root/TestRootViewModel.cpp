/*
 * Exercises the root view model in two layers: first its static decision tables (route, content
 * height, main content, header label and tone, relative dates, download address check) with no
 * state at all, then its live behaviour over a ShellTestRig holding the application state,
 * tracking engine, scheduler, settings and random source. Live tests build a rig, usually end its
 * restore with finishRestore, then build the model through makeModel, drive the application state
 * or engine, and check the model's properties and the signals it emits. A rig seeded by
 * leaveUnfinished must be seeded before finishRestore and before the model exists. Tests that
 * start tracking stop it before returning.
 */
#include "app/shell/ShellTestRig.h"
#include "platform/PermissionChanges.h"
#include "platform/PermissionService.h"
#include "support/platform/FakePermissionProbe.h"
#include "ui/ScreenServicesRig.h"
#include "ui/design/WD.h"
#include "ui/root/RelativeDate.h"
#include "ui/root/RootViewModel.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

using Route = RootViewModel::Route;
using MainContent = RootViewModel::MainContent;
using Tone = RootViewModel::StatusTone;

// The root's routing and header decisions, over the real application state and tracking engine.
class TestRootViewModel : public QObject
{
    Q_OBJECT

private:
    // The root view model together with the tabs' services, which it must not outlive.
    struct ServedRootViewModel : private ScreenServicesRig, public RootViewModel
    {
        // ScreenServicesRig is the first base, so it is built before RootViewModel and destroyed
        // after it; that is why screens() can already be passed into the RootViewModel
        // initializer. The probe goes only to the services rig, and the engine's clock is passed
        // by address so the model reads the test's controlled time.
        ServedRootViewModel(ShellTestRig &rig, bool popover, std::function<void()> fallback,
                            std::shared_ptr<PermissionProbe> probe)
            : ScreenServicesRig(rig, std::move(probe))
            , RootViewModel({*rig.appState, rig.sessionManager(), rig.random, screens(), popover,
                             !popover, std::move(fallback), &rig.engine.clock})
        {}
    };

    // The permission checks over the probe, or the platform's.
    std::unique_ptr<RootViewModel> makeModel(ShellTestRig &rig, bool popover,
                                             std::function<void()> fallback = {},
                                             std::shared_ptr<PermissionProbe> probe = nullptr)
    {
        // Each call gives the model its own services through the base, so several models over one
        // rig (popover and window in tabsAndPendingTab) do not share tab services.
        return std::make_unique<ServedRootViewModel>(rig, popover, std::move(fallback),
                                                     std::move(probe));
    }

    // A rig whose engine finds a stored unfinished session (or none) at launch.
    static void leaveUnfinished(ShellTestRig &rig, QList<TrackingInterval> intervals)
    {
        Session session;
        session.id = QUuid::createUuid();
        session.deviceId = QStringLiteral("device");
        session.projectId = QStringLiteral("p1");
        session.projectName = QStringLiteral("Payroll");
        session.intervals = std::move(intervals);
        // Saved before the application state and manager are recreated, so the new manager reads
        // this session from the store as the one left at launch.
        rig.engine.store->saveActiveSession(session);
        rig.createAppState();
        rig.engine.createManager();
    }

private Q_SLOTS:
    // Six cases over three flags; the two height columns show that only SignedIn depends on
    // permissions (480 with, 320 without), while ForcedUpdate is 340 either way.
    void routeTable_data()
    {
        QTest::addColumn<bool>("restoring");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<Route>("route");
        QTest::addColumn<int>("heightWithPermissions");
        QTest::addColumn<int>("heightWithout");
        // Restoring wins over everything; sign-in is tested before the forced update.
        QTest::newRow("restoring") << true << false << false << Route::Restoring << 480 << 480;
        QTest::newRow("restoring, forced")
            << true << true << true << Route::Restoring << 480 << 480;
        QTest::newRow("signed out") << false << false << false << Route::SignedOut << 480 << 480;
        QTest::newRow("signed out, forced")
            << false << false << true << Route::SignedOut << 480 << 480;
        QTest::newRow("forced") << false << true << true << Route::ForcedUpdate << 340 << 340;
        QTest::newRow("signed in") << false << true << false << Route::SignedIn << 480 << 320;
    }

    void routeTable()
    {
        QFETCH(bool, restoring);
        QFETCH(bool, authenticated);
        QFETCH(bool, forced);
        QFETCH(Route, route);
        QFETCH(int, heightWithPermissions);
        QFETCH(int, heightWithout);
        // All three lookups are static, so the table needs no rig or model.
        QCOMPARE(RootViewModel::routeFor(restoring, authenticated, forced), route);
        QCOMPARE(RootViewModel::contentHeightFor(route, true), heightWithPermissions);
        QCOMPARE(RootViewModel::contentHeightFor(route, false), heightWithout);
    }

    // Order of precedence: missing permissions hide everything except Settings, then the
    // interrupted session, then the chosen tab.
    void mainContentTable_data()
    {
        QTest::addColumn<bool>("permissions");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<MainTab>("tab");
        QTest::addColumn<MainContent>("content");
        // Permissions first, then the unfinished session, then the tabs; Settings (with the
        // sign-out) stays reachable without permissions.
        QTest::newRow("no permissions, interrupted")
            << false << true << MainTab::Tracker << MainContent::Permissions;
        QTest::newRow("no permissions")
            << false << false << MainTab::Tracker << MainContent::Permissions;
        QTest::newRow("no permissions, summary")
            << false << false << MainTab::Summary << MainContent::Permissions;
        // Settings shows even without permissions, unlike Summary on the row above, so the user
        // can still sign out.
        QTest::newRow("no permissions, settings")
            << false << false << MainTab::Settings << MainContent::SelectedTab;
        QTest::newRow("interrupted")
            << true << true << MainTab::Tracker << MainContent::InterruptedSession;
        QTest::newRow("granted") << true << false << MainTab::Tracker << MainContent::SelectedTab;
    }

    void mainContentTable()
    {
        QFETCH(bool, permissions);
        QFETCH(bool, interrupted);
        QFETCH(MainTab, tab);
        QFETCH(MainContent, content);
        // Static as well; mainContentFor takes the tab so that Settings can bypass the permission
        // check.
        QCOMPARE(RootViewModel::mainContentFor(permissions, interrupted, tab), content);
    }

    // The label and the tone are computed separately: statusLabelFor receives needsDecision,
    // statusToneFor does not.
    void statusTable_data()
    {
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<bool>("needsDecision");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("not tracking")
            << false << false << false << false << "Not Tracking" << Tone::Brand;
        // Tracking off overrides every other flag, so leftover idle, pause or decision flags never
        // show.
        QTest::newRow("not tracking, stale flags")
            << false << true << true << true << "Not Tracking" << Tone::Brand;
        QTest::newRow("tracking") << true << false << false << false << "Tracking" << Tone::Success;
        QTest::newRow("paused") << true << false << false << true << "Paused" << Tone::Warning;
        QTest::newRow("idle") << true << false << true << false << "Idle \u2013 Paused"
                              << Tone::Warning;
        QTest::newRow("idle and paused")
            << true << false << true << true << "Idle \u2013 Paused" << Tone::Warning;
        // The label asks about the pending decision first; the colour never does.
        QTest::newRow("decision pending, idle")
            << true << true << true << true << "Was Idle" << Tone::Warning;
        // Same inputs as a plain tracking row except the pending decision: the label changes to
        // "Was Idle" while the tone stays Success, since idle and paused are both false.
        QTest::newRow("decision pending only")
            << true << true << false << false << "Was Idle" << Tone::Success;
    }

    void statusTable()
    {
        QFETCH(bool, tracking);
        QFETCH(bool, needsDecision);
        QFETCH(bool, idle);
        QFETCH(bool, paused);
        QFETCH(QString, label);
        QFETCH(Tone, tone);
        QCOMPARE(RootViewModel::statusLabelFor(tracking, needsDecision, idle, paused), label);
        // The argument orders differ: the label takes (tracking, needsDecision, idle, paused), the
        // tone (tracking, paused, idle).
        QCOMPARE(RootViewModel::statusToneFor(tracking, paused, idle), tone);
    }

    void relativeDate_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("text");
        // Each unit's first and last whole value, past and future.
        QTest::newRow("now") << 0.0 << "0 seconds ago";
        QTest::newRow("1 s") << -1.0 << "1 second ago";
        // 59.9 seconds reads as 59, so partial units are dropped rather than rounded up.
        QTest::newRow("59.9 s") << -59.9 << "59 seconds ago";
        QTest::newRow("60 s") << -60.0 << "1 minute ago";
        QTest::newRow("59 min 59 s") << -3599.0 << "59 minutes ago";
        QTest::newRow("1 h") << -3600.0 << "1 hour ago";
        QTest::newRow("23 h 59 min") << -86399.0 << "23 hours ago";
        QTest::newRow("1 day") << -86400.0 << "1 day ago";
        QTest::newRow("6 days 23 h") << -(7 * 86400.0 - 1) << "6 days ago";
        // Exactly seven days is the first whole week; one second less (row above) is still counted
        // in days.
        QTest::newRow("7 days") << -7 * 86400.0 << "1 week ago";
        // 20 days is 2.86 weeks, dropped to 2.
        QTest::newRow("20 days") << -20 * 86400.0 << "2 weeks ago";
        QTest::newRow("45 days") << -45 * 86400.0 << "1 month ago";
        QTest::newRow("200 days") << -200 * 86400.0 << "6 months ago";
        QTest::newRow("800 days") << -800 * 86400.0 << "2 years ago";
        // Future offsets use the "in" form with the same truncation: 90 seconds is 1.5 minutes,
        // shown as 1.
        QTest::newRow("future 90 s") << 90.0 << "in 1 minute";
        QTest::newRow("future 2 days") << 2 * 86400.0 << "in 2 days";
    }

    void relativeDate()
    {
        QFETCH(double, offset);
        QFETCH(QString, text);
        // A fixed reference time from the engine fixture, so every row is measured against the
        // same instant.
        const Timestamp now = Timestamp::fromSecondsSince1970(EngineFixture::startSeconds);
        QCOMPARE(RelativeDate::text(now.addingSeconds(offset), now), text);
        // A missing date always reads "unknown", whatever the offset row.
        QCOMPARE(RelativeDate::text(std::nullopt, now), QStringLiteral("unknown"));
    }

    // Only http and https with a host are accepted, the scheme in any case; a null address stands
    // for a server that sent none.
    void downloadAddressMustBeAWebAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://downloads.example/zuv.deb" << true;
        QTest::newRow("http") << "http://downloads.example/" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://downloads.example/" << true;
        QTest::newRow("file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://downloads.example/zuv.deb" << false;
        QTest::newRow("custom handler") << "x-scheme-handler:run" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/downloads/zuv.deb" << false;
        QTest::newRow("missing") << QString() << false;
    }

    void downloadAddressMustBeAWebAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, openable);
        // isNull separates "no address" (nullopt) from a supplied string, so the missing row
        // reaches the check as nullopt rather than as an empty URL.
        const std::optional<QUrl> url =
            address.isNull() ? std::nullopt : std::optional<QUrl>(QUrl(address));
        QCOMPARE(RootViewModel::isOpenableDownloadUrl(url), openable);

        // As the server sends it: anything but a web address dims the button like no address.
        ShellTestRig rig;
        // The same address is then checked end to end: a signed-in rig given a forcing config, so
        // the model is on the forced-update screen where the download button lives.
        rig.finishRestore(true);
        auto model = makeModel(rig, true);
        RemoteConfig config = ShellTestRig::forcingConfig();
        config.clientDownloadURL =
            address.isNull() ? std::nullopt : std::optional<QString>(address);
        rig.appState->evaluateClientVersion(config);
        QCOMPARE(model->route(), Route::ForcedUpdate);
        QCOMPARE(model->hasDownloadLink(), openable);
        if (!openable)
            QVERIFY(!model->openDownloadPage());
    }

    void checkAgainProbesAndRoutesOn()
    {
        // Only screen recording is denied; input monitoring is left as the fake probe's default,
        // which the next lines show as granted.
        auto probe = std::make_shared<FakePermissionProbe>();
        probe->screenAllowed = false;
        ShellTestRig rig;
        rig.permissionsGranted = false;
        rig.finishRestore(true);
        auto model = makeModel(rig, true, {}, probe);
        QCOMPARE(model->mainContent(), MainContent::Permissions);

        // The rows show what the system allows now.
        model->permissionRows()->refresh();
        QVERIFY(!model->permissionRows()->screenRecordingGranted());
        QVERIFY(model->permissionRows()->inputMonitoringGranted());

        // Granted behind the screen's back: the rows follow only when asked, and the screen
        // leaves only on the application state's verdict.
        probe->screenAllowed = true;
        // The probe changed but the rows were not asked, so they still show the old answer.
        QVERIFY(!model->permissionRows()->screenRecordingGranted());
        const int probesBefore = rig.permissionProbes;
        model->checkPermissionsAgain();
        QVERIFY(model->permissionRows()->screenRecordingGranted());
        // "Check Again" refreshes the rows and also makes exactly one permission probe through the
        // rig.
        QCOMPARE(rig.permissionProbes, probesBefore + 1);
        // The rows now show granted, yet the content stays on Permissions: it follows the
        // application state's hasRequiredPermissions, which the rig still answers false.
        QCOMPARE(model->mainContent(), MainContent::Permissions);

        rig.permissionsGranted = true;
        // With the rig now granting, the same check flips the application state, so the tabs show
        // at the full 480 height.
        model->checkPermissionsAgain();
        QVERIFY(rig.appState->hasRequiredPermissions());
        QCOMPARE(model->mainContent(), MainContent::SelectedTab);
        QCOMPARE(model->contentHeight(), 480);
    }

    // The desktop answers "Open" later, from its own thread; the screen follows without "Check
    // Again", and Settings stays reachable while permissions are missing.
    void grantAnnouncedFromAnotherThreadUpdatesTheScreen()
    {
        auto probe = std::make_shared<FakePermissionProbe>();
        probe->screenAllowed = false;
        ShellTestRig rig;
        rig.permissionsGranted = false;
        rig.finishRestore(true);
        auto model = makeModel(rig, true, {}, probe);
        model->permissionRows()->refresh();
        QVERIFY(!model->permissionRows()->screenRecordingGranted());

        // Settings shows the tab while permissions are missing, and going back to Tracker returns
        // to the Permissions content.
        model->selectTab(static_cast<int>(MainTab::Settings));
        QCOMPARE(model->mainContent(), MainContent::SelectedTab);
        model->selectTab(static_cast<int>(MainTab::Tracker));
        QCOMPARE(model->mainContent(), MainContent::Permissions);

        probe->screenAllowed = true;
        rig.permissionsGranted = true;
        std::thread portalThread([] { PermissionChanges::instance().announce(); });
        // Joined before waiting, so the announcement has certainly been made; QTRY_VERIFY then
        // spins the event loop so the update reaches the model on the test thread.
        portalThread.join();
        QTRY_VERIFY(model->permissionRows()->screenRecordingGranted());
        // Both the rows and the content updated from the announcement alone, with no
        // checkPermissionsAgain call.
        QCOMPARE(model->mainContent(), MainContent::SelectedTab);
    }

    void unfinishedSessionCard_data()
    {
        QTest::addColumn<bool>("withInterval");
        QTest::addColumn<QString>("started");
        QTest::newRow("ten minutes ago") << true << "Started 10 minutes ago";
        QTest::newRow("no interval") << false << "Started unknown";
    }

    void unfinishedSessionCard()
    {
        QFETCH(bool, withInterval);
        QFETCH(QString, started);
        ShellTestRig rig(false);
        QList<TrackingInterval> intervals;
        if (withInterval)
            intervals.append(TrackingInterval{QUuid::createUuid(), rig.engine.at(-600), {}});
        leaveUnfinished(rig, intervals);
        rig.finishRestore(true);
        // Permissions are granted directly because they take precedence over the interrupted
        // session in the content choice.
        rig.appState->setHasRequiredPermissions(true);
        auto model = makeModel(rig, true);
        QCOMPARE(model->mainContent(), MainContent::InterruptedSession);
        QCOMPARE(model->interruptedProjectName(), QStringLiteral("Payroll"));
        QCOMPARE(model->interruptedStartedText(), started);
    }

    void resumingTheUnfinishedSessionShowsTheTabs()
    {
        ShellTestRig rig(false);
        leaveUnfinished(rig, {TrackingInterval{QUuid::createUuid(), rig.engine.at(-600), {}}});
        rig.finishRestore(true);
        // The engine gets a config before resuming, as a resumed session needs one to track.
        rig.sessionManager().applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        rig.appState->setHasRequiredPermissions(true);
        auto model = makeModel(rig, true);
        QSignalSpy contentChanges(model.get(), &RootViewModel::mainContentChanged);
        model->resumeInterruptedSession();
        QVERIFY(rig.sessionManager().isTracking());
        QCOMPARE(model->mainContent(), MainContent::SelectedTab);
        QCOMPARE(model->interruptedProjectName(), QString());
        // Resuming clears the interrupted session and switches to the tabs in one change, so
        // exactly one mainContentChanged is emitted.
        QCOMPARE(contentChanges.count(), 1);
        // Stopped so the engine is not left tracking.
        rig.sessionManager().stopTracking(std::nullopt);
    }

    void screenRecordingBannerDismissesForGood()
    {
        ShellTestRig rig;
        rig.finishRestore(true);
        auto model = makeModel(rig, true);
        QSignalSpy changes(model->banners(), &Banners::screenRecordingPermissionLostChanged);
        rig.sessionManager().setScreenRecordingPermissionLost(true);
        QVERIFY(model->banners()->screenRecordingPermissionLost());
        model->banners()->dismissScreenRecordingBanner();
        QVERIFY(!model->banners()->screenRecordingPermissionLost());
        // Two changes: one when the engine reports the loss, one on dismissal.
        QCOMPARE(changes.count(), 2);
        // Remembered, so the next launch does not show it again.
        QCOMPARE(rig.engine.settings.boolean(
                     QString::fromLatin1(SessionManager::screenRecordingPermissionLostKey)),
                 std::optional<bool>(false));
    }

    void crossDayBannerChoices_data()
    {
        QTest::addColumn<bool>("startAgain");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("tracking");
        QTest::newRow("later") << false << true << false;
        QTest::newRow("start new session") << true << true << true;
        // Refused by the engine: the banner stays gone all the same.
        QTest::newRow("start refused") << true << false << false;
    }

    void crossDayBannerChoices()
    {
        QFETCH(bool, startAgain);
        QFETCH(bool, allowed);
        QFETCH(bool, tracking);
        ShellTestRig rig(false);
        // The stored timezone and the config below both use UTC, so the midnight split does not
        // depend on the machine's zone.
        rig.engine.settings.setString(
            QStringLiteral("com.wendoka.zuvevivezid.apiTimezoneIdentifier"), QStringLiteral("UTC"));
        // Left running since yesterday morning: ended at midnight when it is discarded.
        leaveUnfinished(rig, {TrackingInterval{QUuid::createUuid(), rig.engine.at(-86400.0), {}}});
        RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
        config.appTimezone = QStringLiteral("UTC");
        rig.sessionManager().applyConfig(config);
        // Discarded before the restore ends and before the model exists, so the model finds the
        // cross-day project already present at creation.
        rig.sessionManager().discardInterruptedSession();
        // With input refused, the start attempt in the "start refused" row fails inside the
        // engine.
        rig.engine.inputAllowed = allowed;
        rig.finishRestore(true);
        auto model = makeModel(rig, true);
        QVERIFY(model->banners()->hasCrossDayProject());
        QCOMPARE(model->banners()->crossDayProjectName(), QStringLiteral("Payroll"));

        QSignalSpy changes(model->banners(), &Banners::crossDayProjectChanged);
        if (startAgain)
            model->banners()->startNewSessionAfterMidnight();
        else
            model->banners()->dismissCrossDayBanner();
        QVERIFY(!model->banners()->hasCrossDayProject());
        // Both choices, even the refused start, clear the banner with exactly one change.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(rig.sessionManager().isTracking(), tracking);
        if (tracking) {
            // The new session reuses the discarded session's project.
            QCOMPARE(rig.sessionManager().currentSession()->projectId, QStringLiteral("p1"));
            rig.sessionManager().stopTracking(std::nullopt);
        }
    }

    void routingFollowsEveryStateOfTheApplicationState()
    {
        ShellTestRig rig;
        rig.permissionsGranted = false;
        // Built before the restore ends, so the model starts on Restoring and sees every later
        // transition.
        auto model = makeModel(rig, true);
        QSignalSpy routeChanges(model.get(), &RootViewModel::routeChanged);
        QSignalSpy heightChanges(model.get(), &RootViewModel::contentHeightChanged);

        QCOMPARE(model->route(), Route::Restoring);
        QCOMPARE(model->contentHeight(), 480);
        QVERIFY(!model->authRestoreIsSlow());

        // Slow restore: the flag reaches the view, the route stays.
        rig.scheduler.advance(8.0);
        QVERIFY(model->authRestoreIsSlow());
        QCOMPARE(model->route(), Route::Restoring);

        // The user gives up waiting.
        model->abandonRestore();
        QCOMPARE(model->route(), Route::SignedOut);
        // Abandoning the restore also clears the slow flag.
        QVERIFY(!model->authRestoreIsSlow());

        // Signed in without the permissions: the permissions content, and the smaller popover.
        rig.appState->setIsAuthenticated(true);
        QCOMPARE(model->route(), Route::SignedIn);
        QCOMPARE(model->mainContent(), MainContent::Permissions);
        // Signed in without permissions gives the smaller 320 height; granting them returns to
        // 480.
        QCOMPARE(model->contentHeight(), 320);

        rig.appState->setHasRequiredPermissions(true);
        QCOMPARE(model->mainContent(), MainContent::SelectedTab);
        QCOMPARE(model->contentHeight(), 480);
        QVERIFY(heightChanges.count() >= 1);

        // A forced update hides the signed-in layout.
        rig.appState->evaluateClientVersion(ShellTestRig::forcingConfig());
        QCOMPARE(model->route(), Route::ForcedUpdate);
        QCOMPARE(model->contentHeight(), 340);
        // The latest version comes from the forcing config the rig supplies.
        QCOMPARE(model->forceUpdateLatestVersion(), QStringLiteral("999.0"));
        QVERIFY(model->hasDownloadLink());

        // The service ends the sign-in: back to the sign-in screen, forced state gone.
        rig.appState->applySessionInvalidated();
        // Session invalidation both signs out and clears the forced-update state, so signing back
        // in gives SignedIn rather than ForcedUpdate.
        QCOMPARE(model->route(), Route::SignedOut);
        rig.appState->setIsAuthenticated(true);
        QCOMPARE(model->route(), Route::SignedIn);

        const QList<Route> expected{Route::SignedOut, Route::SignedIn, Route::ForcedUpdate,
                                    Route::SignedOut, Route::SignedIn};
        // Five route changes after the spy was attached; the initial Restoring is not counted.
        QCOMPARE(routeChanges.count(), expected.size());
    }

    void restoreOutcomeRoutes()
    {
        ShellTestRig rig;
        auto model = makeModel(rig, false);
        // Each model is built before its restore ends, so the route follows the outcome that
        // arrives later: success to SignedIn, failure to SignedOut.
        rig.finishRestore(true);
        QCOMPARE(model->route(), Route::SignedIn);

        ShellTestRig signedOut;
        auto other = makeModel(signedOut, false);
        signedOut.finishRestore(false);
        QCOMPARE(other->route(), Route::SignedOut);
    }

    void headerFollowsTheEngine()
    {
        ShellTestRig rig;
        rig.finishRestore(true);
        auto model = makeModel(rig, true);
        QSignalSpy statusChanges(model.get(), &RootViewModel::statusChanged);
        QCOMPARE(model->statusLabel(), QStringLiteral("Not Tracking"));
        // Not Tracking maps to the brand colour, matching Tone::Brand in the status table.
        QCOMPARE(model->statusColor(), WD::palette().brand500);
        QVERIFY(!model->glow());

        SessionManager &engine = rig.sessionManager();
        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        QVERIFY(engine.isTracking());
        QCOMPARE(model->statusLabel(), QStringLiteral("Tracking"));
        QCOMPARE(model->statusColor(), WD::success());
        // The glow shows only while tracking is running, not when idle or paused.
        QVERIFY(model->glow());

        engine.pauseTracking();
        QCOMPARE(model->statusLabel(), QStringLiteral("Paused"));
        QCOMPARE(model->statusColor(), WD::warning());
        QVERIFY(!model->glow());
        // At least the start and the pause each emitted a status change.
        QVERIFY(statusChanges.count() >= 2);
        engine.stopTracking(std::nullopt);
    }

    void tabsAndPendingTab()
    {
        ShellTestRig rig;
        auto popover = makeModel(rig, true);
        auto window = makeModel(rig, false);
        QCOMPARE(popover->activeTab(), MainTab::Tracker);
        // Four tabs, with Settings last at index 3.
        QCOMPARE(popover->tabItems().size(), 4);
        QCOMPARE(popover->tabItems().at(3).toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Settings"));

        popover->selectTab(static_cast<int>(MainTab::Summary));
        QCOMPARE(popover->activeTab(), MainTab::Summary);
        // An index outside the tabs is ignored and the current tab stays.
        popover->selectTab(17);
        QCOMPARE(popover->activeTab(), MainTab::Summary);

        // The Settings command asks every mounted root, then the request is cleared.
        rig.appState->setPendingMainTab(MainTab::Settings);
        QCOMPARE(popover->activeTab(), MainTab::Settings);
        // Every live root applies the pending tab at once; the request is cleared afterwards,
        // which is why that check needs QTRY_VERIFY.
        QCOMPARE(window->activeTab(), MainTab::Settings);
        QTRY_VERIFY(!rig.appState->pendingMainTab().has_value());

        // The same request again is a change again.
        window->selectTab(static_cast<int>(MainTab::Tracker));
        rig.appState->setPendingMainTab(MainTab::Settings);
        QCOMPARE(window->activeTab(), MainTab::Settings);
        QTRY_VERIFY(!rig.appState->pendingMainTab().has_value());

        // A request made before a root exists is taken when it is created.
        rig.appState->setPendingMainTab(MainTab::Screenshots);
        auto late = makeModel(rig, false);
        // A root built while a request is pending starts on that tab.
        QCOMPARE(late->activeTab(), MainTab::Screenshots);
    }

    void initialLoadRunsOnceAndOnlyInTheMainWindow()
    {
        ShellTestRig rig;
        RemoteConfig first = EngineFixture::config(QStringLiteral("ask"), false);
        first.deviceId = QStringLiteral("first");
        rig.appState->setRemoteConfig(first);

        auto popover = makeModel(rig, true);
        popover->appeared();
        // A popover's appearance does not run the initial load, so the engine still has no config.
        QVERIFY(!rig.sessionManager().config().has_value());
        QVERIFY(!popover->didRunInitialLoad());

        auto window = makeModel(rig, false);
        window->appeared();
        QVERIFY(window->didRunInitialLoad());
        QCOMPARE(rig.sessionManager().config()->deviceId, QStringLiteral("first"));

        // Shown again (closed and reopened): the same root does not load again.
        RemoteConfig second = first;
        second.deviceId = QStringLiteral("second");
        rig.appState->setRemoteConfig(second);
        window->appeared();
        // The window's second appearance does not load again, so the engine keeps the first config
        // even though the state now holds the second.
        QCOMPARE(rig.sessionManager().config()->deviceId, QStringLiteral("first"));

        // Permissions are probed once the restore ends with a signed-in user.
        QCOMPARE(rig.permissionProbes, 0);
        rig.finishRestore(true);
        // The probe happens after the restore succeeds and arrives later, hence QTRY_COMPARE.
        QTRY_COMPARE(rig.permissionProbes, 1);
        QVERIFY(rig.appState->hasRequiredPermissions());
    }

    void noPermissionProbeWhenSignedOut()
    {
        ShellTestRig rig;
        auto window = makeModel(rig, false);
        window->appeared();
        rig.finishRestore(false);
        // A short wait lets any queued probe run; none does after a signed-out restore.
        QTest::qWait(20);
        QCOMPARE(rig.permissionProbes, 0);
    }

    void openMainWindowPrefersTheInstalledHook()
    {
        ShellTestRig rig;
        int fallbackCalls = 0;
        int hookCalls = 0;
        auto popover = makeModel(rig, true, [&] { ++fallbackCalls; });
        popover->openMainWindow();
        // With no hook installed, the fallback passed to the model is called.
        QCOMPARE(fallbackCalls, 1);
        rig.appState->surfaceMainWindowAction = [&] {
            ++hookCalls;
        };
        popover->openMainWindow();
        // Once the application state has a hook, the hook is called instead and the fallback count
        // stays at 1.
        QCOMPARE(hookCalls, 1);
        QCOMPARE(fallbackCalls, 1);
    }

    void phraseRotationDrawsFromTheRandomSource()
    {
        ShellTestRig rig;
        // A fraction of 0.0 makes the first phrase index 0 at construction.
        rig.random.setFraction(0.0);
        auto model = makeModel(rig, true);
        QCOMPARE(model->motivationalPhraseIndex(), 0);
        QSignalSpy changes(model.get(), &RootViewModel::motivationalPhraseIndexChanged);
        rig.random.setFraction(0.999999);
        model->rotateMotivationalPhrase();
        QCOMPARE(model->motivationalPhraseIndex(), RootViewModel::phraseCount - 1);
        // A fraction of 1.0 still gives the last index, not one past the end.
        rig.random.setFraction(1.0); // the top of the range stays in range
        model->rotateMotivationalPhrase();
        QCOMPARE(model->motivationalPhraseIndex(), RootViewModel::phraseCount - 1);
        // One change only: the last rotation gives the same index as before and emits nothing.
        QCOMPARE(changes.count(), 1);
    }
};

// QTEST_MAIN provides main(), creates the application object and runs every private slot; the moc
// include supplies the Q_OBJECT code for this class.
QTEST_MAIN(TestRootViewModel)
#include "TestRootViewModel.moc"
