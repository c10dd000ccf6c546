/*
 * Puts the root view in front of a test rig in each routing state and each notice mix, saves each
 * window's picture as a PNG, and fails on a picture of the wrong size or with too few colours.
 * rigFor builds a ShellTestRig in a named state and reports the route it should give. probeFor
 * chooses the permission checks, and dependencies ties both into a RootViewModel. render loads
 * RootView.qml over that model, waits for it to settle, runs the caller's check on the live item
 * tree and grabs the window. The check functions walk that tree to test layout rules: banners
 * above Start, every control inside the window and its clips, a banner raised late still drawn.
 * The model must outlive render, whose engine and view are locals.
 */
#include "app/shell/ShellTestRig.h"
#include "app/state/KeyringNotice.h"
#include "foundation/NotificationHub.h"
#include "platform/PermissionService.h"
#include "support/platform/FakePermissionProbe.h"
#include "ui/RootViewRendering.h"
#include "ui/ScreenServicesRig.h"
#include "ui/design/WD.h"
#include "ui/design/WDColorMath.h"
#include "ui/root/RootViewModel.h"
#include "ui/root/SignedInScene.h"
#include "ui/signin/LoginViewModel.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Registers the statically linked QML modules, so that RootView.qml and the design components it
// imports resolve from qrc.
Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

// Draws the root view in every routing state, compact and regular, to PNG files a person can
// look at (build folder, rendered/root/), and fails on a picture that shows nothing; checks that
// each tab's screen is shown over a view model made for it, which goes with it.
class TestRootRendering : public QObject
{
    Q_OBJECT

public:
    // Beside the usual screen, the smallest the windows are made for: 1024x600.
    static void initMain() { qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZUV_TEST_SCREENS); }

private:
    // Bit flags, combined with OR: 7 raises all three notices. noNoticePushesAControlOut_data uses
    // the mask itself as an index into its names array, so 1, 2, 4 and 7 pick "keyring", "full
    // disk", "lost capture" and "all".
    static constexpr int Keyring = 1, FullDisk = 2, LostCapture = 4;

    // Uses ZUV_TEST_BINARY_DIR if it is set, else the working directory. mkpath runs on each call
    // and also succeeds when the folder already exists.
    static QString outputFolder()
    {
        const QString base = qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::currentPath());
        const QString folder = base + QStringLiteral("/rendered/root");
        QDir().mkpath(folder);
        return folder;
    }

    // Renders the model's view, lets the check look at the item tree, and checks the picture;
    // returns it.
    QImage render(RootViewModel &model, const QString &name, const QSize &windowSize = QSize(),
                  const std::function<void(QQuickItem *)> &check = {}, QScreen *screen = nullptr,
                  bool keepsHeight = false)
    {
        // The engine is declared before the view, so the view is destroyed first. The picture is
        // grabbed before both go, which is why the model only needs to live through this call.
        QQmlEngine engine;
        QQuickView view(&engine, nullptr);
        // With no size (the compact popover) the window takes the root object's own size, so the
        // picture has the height the QML asks for. With a size, the root is stretched to the
        // window instead.
        view.setResizeMode(windowSize.isValid() ? QQuickView::SizeRootObjectToView
                                                : QQuickView::SizeViewToRootObject);
        // Set before setSource, so RootView is created with its viewModel already in place.
        view.setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&model)}});
        view.setSource(
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Zuvevivezid/Root/qml/RootView.qml")));
        // A load failure prints each QML error and returns a null image, which verifyPicture's
        // isNull check then reports.
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError &error : view.errors())
                qWarning() << error.toString();
            return {};
        }
        // Applied after loading, so the root object exists to be resized with the window.
        if (windowSize.isValid())
            view.resize(windowSize);
        // Moves the window onto the given screen at its top-left corner, so the available geometry
        // the checks read belongs to that screen. actionsStayInSightUnderNotices passes the
        // 1024x600 one.
        if (screen) {
            view.setScreen(screen);
            view.setPosition(screen->geometry().topLeft());
        }
        view.show();
        // A window that never becomes exposed yields a null image, which fails in the caller
        // rather than here.
        if (!QTest::qWaitForWindowExposed(&view))
            return {};
        // As a Wayland compositor keeps it: at the height it was placed at, whatever it is asked.
        if (keepsHeight) {
            // Gives the content a moment to apply its own sizing. The minimum height is then
            // cleared, because a minimum raised by the content would stop the resize from taking
            // the smaller height.
            QTest::qWait(50);
            view.setMinimumHeight(0);
            view.resize(windowSize);
        }
        // Let the height animation and the first frames settle, and the greeting fade in.
        QTest::qWait(300);
        // A fade-in that never finishes yields a null image, so no half-faded picture is checked.
        if (!RootViewRendering::waitForFadeIns(view.rootObject()))
            return {};
        // The check runs before the grab, so whatever it changes, such as the forgot-password
        // form, is in the picture. A QVERIFY inside it only leaves the lambda: the test is still
        // marked failed, but the picture is still saved.
        if (check)
            check(view.rootObject());
        // Saved whether or not the check passed, so a failing layout can be looked at.
        const QImage image = view.grabWindow();
        image.save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    // Searches root's QObject children recursively for the first one with that objectName, and
    // returns nullptr if there is none. The callers test for nullptr where an item may be absent.
    static QQuickItem *item(QQuickItem *root, const char *name)
    {
        return root->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    // The fields are brace-initialised in declaration order, so a change to Dependencies' layout
    // must be matched here. Models built this way run on the rig's engine clock rather than the
    // wall clock.
    static RootViewModel::Dependencies dependencies(ShellTestRig &rig, ScreenServicesRig &screens,
                                                    bool compact)
    {
        return {*rig.appState,
                rig.sessionManager(),
                rig.random,
                screens.screens(),
                compact,
                false,
                {},
                &rig.engine.clock};
    }

    // The permission checks of the named state: on the permissions screen one row missing, one
    // granted; elsewhere the platform's.
    static std::shared_ptr<PermissionProbe> probeFor(const QString &state)
    {
        // Only the "permissions" state gets a fake probe; a null pointer leaves ScreenServicesRig
        // to its default.
        if (state != u"permissions")
            return nullptr;
        auto probe = std::make_shared<FakePermissionProbe>();
        // Screen recording is refused while the other check keeps its default. checkItems then
        // expects advice on screenRecordingRow only.
        probe->screenAllowed = false;
        return probe;
    }

    // A rig in the named state; the expected route comes back in route.
    static std::unique_ptr<ShellTestRig> rigFor(const QString &state, RootViewModel::Route &route)
    {
        using Route = RootViewModel::Route;
        // For these two states the rig is made with false and given a saved active session before
        // createAppState and createManager run, so both start with that session already stored.
        const bool unfinished = state == u"unfinishedSession";
        // "bannersLater": the banners' rig before any of their causes.
        const bool banners = state.startsWith(u"banners");
        auto rig = std::make_unique<ShellTestRig>(!unfinished && !banners);
        if (unfinished || banners) {
            Session session;
            session.id = QUuid::createUuid();
            session.projectId = QStringLiteral("p1");
            session.projectName = QStringLiteral("Payroll reconciliation");
            // An hour ago, or since yesterday morning so that it crossed midnight.
            session.intervals = {TrackingInterval{
                QUuid::createUuid(), rig->engine.at(unfinished ? -3600.0 : -86400.0), {}}};
            // Pins the stored time zone setting to UTC before the session manager is created.
            rig->engine.settings.setString(
                QStringLiteral("com.wendoka.zuvevivezid.apiTimezoneIdentifier"),
                QStringLiteral("UTC"));
            rig->engine.store->saveActiveSession(session);
            rig->createAppState();
            rig->engine.createManager();
        }
        // The default route; only the branches below that end elsewhere override it.
        route = Route::SignedIn;
        // Returns before finishRestore, so the restore stays pending. For restoringSlowly, 8 s of
        // scheduler time passes first, after which checkItems expects slowRestoreHint to be
        // visible.
        if (state == u"restoring" || state == u"restoringSlowly") {
            if (state == u"restoringSlowly")
                rig->scheduler.advance(8.0);
            route = Route::Restoring;
            return rig;
        }
        if (state == u"signedOut") {
            // Ends the restore signed out and returns before permissions or config are applied.
            rig->finishRestore(false);
            route = Route::SignedOut;
            return rig;
        }
        rig->finishRestore(true);
        // The NoLink variant changes the config's download URL and latest version. checkItems then
        // expects the download button disabled at 0.5 opacity and the latest-version line shown.
        if (state == u"forcedUpdate" || state == u"forcedUpdateNoLink") {
            RemoteConfig config = ShellTestRig::forcingConfig();
            if (state == u"forcedUpdateNoLink") {
                config.clientDownloadURL = QStringLiteral("file:///usr/bin/xterm");
                config.latestClientVersion = QStringLiteral("999.0");
            }
            rig->appState->evaluateClientVersion(config);
            route = Route::ForcedUpdate;
        } else if (state != u"permissions") {
            rig->appState->setHasRequiredPermissions(true);
        }
        if (banners) {
            // Applied before the bannersLater return, so both banner states share this config.
            RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
            config.appTimezone = QStringLiteral("UTC");
            rig->sessionManager().applyConfig(config);
            // bannersLater stops here: restored and configured, but with no banner cause raised.
            // bannerRaisedOnAShownTabIsDrawn raises the causes once the view is up.
            if (state == u"bannersLater")
                return rig;
            // Discarding the session left since yesterday brings the midnight banner. The three
            // calls after it raise the lost-capture, keyring and local-database notices.
            rig->sessionManager().discardInterruptedSession();
            rig->sessionManager().setScreenRecordingPermissionLost(true);
            rig->appState->keyringNotice().tell(KeyringNotice::Kind::SignInNotRemembered);
            Q_EMIT NotificationHub::instance().localDatabaseCannotBeWritten();
        }
        return rig;
    }

    // The states redrawn in every palette by newScreensInEveryPalette; the plain restoring,
    // signed-out and tab states are not among them.
    static QStringList newScreens()
    {
        return {QStringLiteral("restoringSlowly"),    QStringLiteral("forcedUpdate"),
                QStringLiteral("forcedUpdateNoLink"), QStringLiteral("permissions"),
                QStringLiteral("unfinishedSession"),  QStringLiteral("banners")};
    }

    // Samples every second pixel in both directions, a quarter of the image. For a 340x480 picture
    // that is 170 × 240 = 40,800 samples, far more than the more than 20 colours verifyPicture
    // asks for.
    static int distinctColours(const QImage &image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        return static_cast<int>(colours.size());
    }

    // The main window's size, or the popover's: the route's height, which only the tracker
    // under both banners outgrows.
    static QSize expectedSize(const RootViewModel &model, const QString &state, const QImage &image)
    {
        // The regular window is held at 460x540 by render. Only the banners state may come out
        // taller, and then the picture's own height is accepted.
        if (!model.compact())
            return {460, state == u"banners" ? std::max(540, image.height()) : 540};
        // Example: with a contentHeight of 480 and a banners picture 620 high, 340x620 is
        // expected. Any other compact state must match contentHeight exactly.
        if (state == u"banners" && image.height() > model.contentHeight())
            return {340, image.height()};
        return {340, model.contentHeight()};
    }

    void verifyPicture(const QImage &image, const QSize &expectedSize)
    {
        // A null image means render gave up, on a QML error, an unexposed window or a fade-in that
        // never ended.
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), expectedSize);
        // Text, cards and bars: far more than a blank or one-colour picture holds.
        QVERIFY2(distinctColours(image) > 20, qPrintable(QString::number(distinctColours(image))));
    }

private Q_SLOTS:
    // Uses the software scene graph, which setGraphicsApi requires to be chosen before any window
    // is made, so grabWindow works on the offscreen platform.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // Runs after each test function, because the palette tests leave their last palette set.
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    void everyScreensViewModelGoesWithItsView_data()
    {
        // Each row pairs a tab with the objectName of the screen item it shows.
        QTest::addColumn<MainTab>("tab");
        QTest::addColumn<QString>("screen");
        QTest::newRow("not tracking") << MainTab::Tracker << QStringLiteral("trackerIdleView");
        QTest::newRow("summary") << MainTab::Summary << QStringLiteral("summaryView");
        QTest::newRow("screenshots") << MainTab::Screenshots << QStringLiteral("screenshotsView");
        QTest::newRow("settings") << MainTab::Settings << QStringLiteral("settingsView");
    }

    void everyScreensViewModelGoesWithItsView()
    {
        QFETCH(MainTab, tab);
        QFETCH(QString, screen);
        // A scene that is already signed in, so selecting a tab shows that tab's screen.
        SignedInScene scene;
        scene.model.selectTab(static_cast<int>(tab));
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, scene.model, true);
        QVERIFY(view);
        // Looks the screen up again on each call, because switching tabs replaces the item.
        const auto viewModelOf = [&]() -> QObject * {
            const auto *item = view->rootObject()->findChild<QQuickItem *>(screen);
            return item ? item->property("viewModel").value<QObject *>() : nullptr;
        };
        // A QPointer turns null once its object is destroyed; this is how the view model's going
        // is seen.
        const QPointer<QObject> first = viewModelOf();
        QVERIFY(first);
        // The view model's QObject parent is the screen item itself, so it cannot outlive that
        // screen.
        QCOMPARE(first->parent(),
                 static_cast<QObject *>(view->rootObject()->findChild<QQuickItem *>(screen)));

        // Another tab: the screen goes, and its view model with it; back again, a new one.
        const MainTab other = tab == MainTab::Settings ? MainTab::Summary : MainTab::Settings;
        scene.model.selectTab(static_cast<int>(other));
        // Polled, because the destruction may only land once the event loop turns.
        QTRY_VERIFY(!first);
        scene.model.selectTab(static_cast<int>(tab));
        QTRY_VERIFY(viewModelOf());
    }

    void everyRoute_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("compact");
        // 12 states in 2 sizes give 24 rows, tagged like "banners-compact"; the tag is also the
        // picture's name.
        for (const bool compact : {true, false}) {
            for (const char *state : {"restoring", "restoringSlowly", "signedOut", "forcedUpdate",
                                      "forcedUpdateNoLink", "permissions", "unfinishedSession",
                                      "banners", "tracker", "summary", "screenshots", "settings"}) {
                const QString name =
                    QString::fromLatin1(state) +
                    (compact ? QStringLiteral("-compact") : QStringLiteral("-regular"));
                QTest::newRow(qPrintable(name)) << QString::fromLatin1(state) << compact;
            }
        }
    }

    void everyRoute()
    {
        QFETCH(QString, state);
        QFETCH(bool, compact);
        // Value-initialised here and overwritten by rigFor.
        RootViewModel::Route expected{};
        auto rig = rigFor(state, expected);
        ScreenServicesRig screens(*rig, probeFor(state));
        RootViewModel model(dependencies(*rig, screens, compact));
        const QStringList tabs{QStringLiteral("tracker"), QStringLiteral("summary"),
                               QStringLiteral("screenshots"), QStringLiteral("settings")};
        // Relies on tracker, summary, screenshots and settings lying at the indices selectTab
        // takes for them.
        if (tabs.contains(state))
            model.selectTab(static_cast<int>(tabs.indexOf(state)));
        // Checked before drawing, so a rig in the wrong state fails before any picture is made.
        QCOMPARE(model.route(), expected);

        // Compact is passed no size, so the popover sizes itself; the main window is held at
        // 460x540.
        const QSize windowSize = compact ? QSize() : QSize(460, 540);
        const QImage image = render(model, QString::fromLatin1(QTest::currentDataTag()), windowSize,
                                    [&](QQuickItem *root) { checkItems(state, root); });
        verifyPicture(image, expectedSize(model, state, image));
    }

    void newScreensInEveryPalette()
    {
        // Every palette × the six new screens, compact only. Each picture is named like
        // "banners-palette-" followed by the palette's id.
        for (const WDPalette &palette : WDPalette::all()) {
            WD::setPalette(palette);
            for (const QString &state : newScreens()) {
                RootViewModel::Route expected{};
                auto rig = rigFor(state, expected);
                ScreenServicesRig screens(*rig, probeFor(state));
                RootViewModel model(dependencies(*rig, screens, true));
                // The product's own warning notices read on their banners.
                const QImage image = render(
                    model, state + QStringLiteral("-palette-") + palette.id, QSize(),
                    [](QQuickItem *root) {
                        // A banner that the state does not make is skipped, so states without
                        // banners pass this check trivially. Title and message colours must each
                        // reach a 4.5 contrast ratio against the banner's own colour.
                        for (const char *name : {"keyringNoticeBanner", "localDataBanner",
                                                 "screenRecordingPermissionBanner"})
                            for (const char *text : {"titleColor", "messageColor"})
                                if (const QQuickItem *banner = item(root, name))
                                    QVERIFY2(WDColorMath::contrastRatio(
                                                 banner->property(text).value<QColor>(),
                                                 banner->property("color").value<QColor>()) >= 4.5,
                                             name);
                    });
                verifyPicture(image, expectedSize(model, state, image));
            }
        }
    }

    void signedInInEveryPalette()
    {
        for (const WDPalette &palette : WDPalette::all()) {
            WD::setPalette(palette);
            // Restored and granted permissions, so the route lands on the tracker tab.
            ShellTestRig rig;
            rig.finishRestore(true);
            rig.appState->setHasRequiredPermissions(true);
            ScreenServicesRig screens(rig);
            RootViewModel model(dependencies(rig, screens, true));
            const QImage image = render(model, QStringLiteral("tracker-palette-") + palette.id);
            // A fixed size: the compact tracker at its plain height, with no notice to grow it.
            verifyPicture(image, QSize(340, 480));
            // The palette's own background fills the corners.
            QCOMPARE(image.pixelColor(1, image.height() / 2).rgb(), palette.appBackground.rgb());
        }
    }

    // Writes failing while tracking: the banner takes its place in the tab, above Start, and no
    // box is put up over the window.
    void cannotSaveBannerLeavesStartFree_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("popover") << true;
        QTest::newRow("main window") << false;
    }

    void cannotSaveBannerLeavesStartFree()
    {
        QFETCH(bool, compact);
        ShellTestRig rig;
        rig.finishRestore(true);
        rig.appState->setHasRequiredPermissions(true);
        ScreenServicesRig screens(rig);
        RootViewModel model(dependencies(rig, screens, compact));
        // The two signals raise the cannot-save state, and the banner's flag is polled until it
        // shows.
        Q_EMIT NotificationHub::instance().localDatabaseCannotBeWritten();
        Q_EMIT NotificationHub::instance().capturesCouldNotBeSaved(2);
        QTRY_VERIFY(model.banners()->cannotSaveLocalData());
        QRectF bannerRect;
        QRectF startRect;
        const QImage image =
            render(model, QStringLiteral("cannotSave-") + QLatin1String(QTest::currentDataTag()),
                   compact ? QSize() : QSize(460, 540), [&](QQuickItem *root) {
                       const QQuickItem *banner = item(root, "localDataBanner");
                       const QQuickItem *start = item(root, "startTrackingButton");
                       QVERIFY(banner != nullptr && start != nullptr);
                       QVERIFY(banner->isVisible() && start->isVisible());
                       bannerRect = banner->mapRectToScene(banner->boundingRect());
                       startRect = start->mapRectToScene(start->boundingRect());
                   });
        // A null image would leave both rectangles empty, so it is ruled out before the geometry
        // is compared.
        QVERIFY(!image.isNull());
        // The banner must end where or above where Start begins; overlapping rectangles fail even
        // when the tops are ordered.
        QVERIFY(!bannerRect.intersects(startRect) && bannerRect.bottom() <= startRect.top());
        // Start is inside the picture, where a click reaches it.
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(image.size())).contains(startRect));
        // The failure is told only by the banner; no alert is raised.
        QVERIFY(rig.alerts.alerts().isEmpty());

        // Writing works again: the banner goes by itself.
        Q_EMIT NotificationHub::instance().localDatabaseCanBeWrittenAgain();
        // Both a writable database and a completed capture are signalled before the banner's flag
        // is polled to go.
        Q_EMIT NotificationHub::instance().screenCaptureDidComplete(QUuid::createUuid(), {});
        QTRY_VERIFY(!model.banners()->cannotSaveLocalData());
    }

    // Each notice alone and all at once: every control stays inside the window and its clips.
    void noNoticePushesAControlOut_data()
    {
        // 2 sizes × 2 tracking states × 4 masks give 16 rows, tagged like "full
        // disk-window-tracking".
        QTest::addColumn<int>("notices");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("tracking");
        // Indexed by mask value; the entries at 3, 5 and 6 are never reached by the masks used.
        const char *names[] = {"", "keyring", "full disk", "", "lost capture", "", "", "all"};
        for (const bool compact : {true, false})
            for (const bool tracking : {false, true})
                for (const int notices : {Keyring, FullDisk, LostCapture, 7})
                    QTest::addRow("%s-%s-%s", names[notices], compact ? "popover" : "window",
                                  tracking ? "tracking" : "idle")
                        << notices << compact << tracking;
    }

    void noNoticePushesAControlOut()
    {
        QFETCH(int, notices);
        QFETCH(bool, compact);
        QFETCH(bool, tracking);
        ShellTestRig rig;
        rig.finishRestore(true);
        rig.appState->setHasRequiredPermissions(true);
        rig.sessionManager().applyConfig(SignedInScene::config());
        ScreenServicesRig screens(rig);
        RootViewModel model(dependencies(rig, screens, compact));
        // Raised before render, so every banner is already in the first frame drawn.
        raiseNotices(rig, model, notices, tracking);
        QCOMPARE(model.isTracking(), tracking);
        QStringList outside;
        int controls = 0;
        const QImage image = render(
            model, QStringLiteral("notices-") + QLatin1String(QTest::currentDataTag()),
            compact ? QSize() : QSize(460, 540), [&](QQuickItem *root) {
                // Where the window has grown as far as the screen allows, the banners' band may
                // scroll, and only it.
                const QQuickItem *band = item(root, "trackerBannerArea");
                // Only a scrollable band, in a root that has reached the screen's available height
                // less 48, is left out of the walk. Otherwise the band's controls must fit like
                // any other.
                const bool yields =
                    band && band->property("interactive").toBool() &&
                    root->height() >= root->window()->screen()->availableGeometry().height() - 48;
                // Starts from the whole root rectangle; clipping items narrow it on the way down.
                collectControlsOutside(root, QRectF(QPointF(0, 0), root->size()),
                                       yields ? band : nullptr, outside, controls);
            });
        // At least six controls counted, so a walk that found nothing cannot pass as clean.
        QVERIFY(!image.isNull() && controls >= 6); // the tab's own, at least
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    }

    // The session's own controls and the sign-in's buttons stay wholly in sight with their focus
    // rings, above the tab bar, whatever notices show: in the main window kept at the height it
    // was placed at (Wayland's), and in either window on a screen 600 px high, where neither can
    // grow further.
    void actionsStayInSightUnderNotices_data()
    {
        // Two screens × three rows, plus the forgot-password row, give seven rows. keepsHeight is
        // set only on the 540-high window rows.
        QTest::addColumn<QByteArray>("screen");
        QTest::addColumn<int>("notices");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("keepsHeight");
        for (const QByteArray screen : {"tracking", "sign-in"}) {
            QTest::addRow("%s-keyring-window-540", screen.data())
                << screen << Keyring << false << true;
            QTest::addRow("%s-all-window-600", screen.data()) << screen << 7 << false << false;
            QTest::addRow("%s-all-popover-600", screen.data()) << screen << 7 << true << false;
        }
        QTest::newRow("forgot-keyring-window-540")
            << QByteArray("forgot") << Keyring << false << true;
    }

    void actionsStayInSightUnderNotices()
    {
        QFETCH(QByteArray, screen);
        // Only the tracking rows sign in; the sign-in and forgot rows finish the restore signed
        // out.
        const bool signedIn = screen == "tracking";
        QFETCH(int, notices);
        QFETCH(bool, compact);
        QFETCH(bool, keepsHeight);
        ShellTestRig rig;
        rig.finishRestore(signedIn);
        rig.appState->setHasRequiredPermissions(true);
        rig.sessionManager().applyConfig(SignedInScene::config());
        ScreenServicesRig screens(rig);
        RootViewModel model(dependencies(rig, screens, compact));
        // Passes signedIn as tracking, so a session runs on the tracking rows alone.
        raiseNotices(rig, model, notices, signedIn);
        const QList<QScreen *> displays = QGuiApplication::screens();
        // The result of find_if is used unchecked, so the screens file named by ZUV_TEST_SCREENS
        // must list a 1024x600 screen.
        QScreen *const small = *std::find_if(displays.cbegin(), displays.cend(), [](QScreen *s) {
            return s->size() == QSize(1024, 600);
        });
        QStringList hidden;
        const auto names =
            signedIn ? QList<const char *>{"pauseButton", "stopButton"}
                     : QList<const char *>{screen == "forgot" ? "sendButton" : "loginButton"};
        render(
            model, QStringLiteral("inSight-") + QLatin1String(QTest::currentDataTag()),
            compact ? QSize() : QSize(460, 540),
            [&](QQuickItem *root) {
                // Opened inside the check, after the view is shown, so the picture is of the
                // forgot-password form; the wait lets its switch settle.
                if (screen == "forgot") {
                    const QVariant signIn = item(root, "signInScreen")->property("viewModel");
                    signIn.value<LoginViewModel *>()->showForgotPassword();
                    QTest::qWait(300);
                }
                const QQuickItem *tabBar = item(root, "tabBar");
                for (const char *name : names) {
                    const QQuickItem *control = item(root, name);
                    QVERIFY2(control, name);
                    // Widened by 4 px on each side, so the control's focus ring must fit as well.
                    const QRectF rect =
                        control->mapRectToScene(control->boundingRect()).adjusted(-4, -4, 4, 4);
                    // The window's rectangle, cut down by every clipping ancestor of the control.
                    QRectF shown(QPointF(0, 0), root->window()->size());
                    for (auto *clip = control->parentItem(); clip; clip = clip->parentItem())
                        if (clip->clip())
                            shown &= clip->mapRectToScene(clip->boundingRect());
                    // Capped at the tab bar's top, so a control that ends up behind the bar counts
                    // as hidden. The sign-in screens have no tab bar.
                    if (tabBar)
                        shown.setBottom(std::min(shown.bottom(), tabBar->mapToScene({}).y()));
                    // Half a pixel of slack on each side absorbs fractional layout positions.
                    if (!shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
                        hidden << QLatin1String(name) + QStringLiteral(" at ") +
                                      QString::number(rect.top());
                }
            },
            small, keepsHeight);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral("; "))));
    }

    // A banner whose cause arises once the tracker tab shows, its band hidden, is drawn.
    void bannerRaisedOnAShownTabIsDrawn_data()
    {
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("compact");
        QTest::newRow("full disk, window") << QStringLiteral("localDataBanner") << false;
        QTest::newRow("full disk, popover") << QStringLiteral("localDataBanner") << true;
        QTest::newRow("lost capture") << QStringLiteral("screenRecordingPermissionBanner") << false;
        QTest::newRow("crossed midnight") << QStringLiteral("crossDayAutoCompleteBanner") << false;
    }

    void bannerRaisedOnAShownTabIsDrawn()
    {
        QFETCH(QString, banner);
        QFETCH(bool, compact);
        RootViewModel::Route route{};
        // The banners' rig with no cause raised yet, so the band starts hidden.
        auto rig = rigFor(QStringLiteral("bannersLater"), route);
        ScreenServicesRig screens(*rig);
        RootViewModel model(dependencies(*rig, screens, compact));
        QRectF drawnAt;
        const QImage image =
            render(model, QStringLiteral("raisedLater-") + QLatin1String(QTest::currentDataTag()),
                   compact ? QSize() : QSize(460, 540), [&](QQuickItem *root) {
                       // The session left since yesterday ends at midnight: its banner comes.
                       rig->sessionManager().discardInterruptedSession();
                       // For the other rows the midnight banner is answered at once, which hides
                       // the band, before the row's own cause is raised on a tab already shown.
                       if (banner != u"crossDayAutoCompleteBanner") {
                           // Tracking again from that banner, whose going hides the band.
                           model.banners()->startNewSessionAfterMidnight();
                           QTRY_VERIFY(!item(root, "trackerBannerArea")->isVisible());
                           if (banner == u"localDataBanner")
                               Q_EMIT NotificationHub::instance().localDatabaseCannotBeWritten();
                           else
                               rig->sessionManager().setScreenRecordingPermissionLost(true);
                       }
                       const QQuickItem *shown = nullptr;
                       // The assignment sits inside the polled condition, so the lookup is retried
                       // until the banner exists and is visible.
                       QTRY_VERIFY((shown = item(root, qPrintable(banner))) && shown->isVisible());
                       // Lets the band's height animation settle before the position is read.
                       QTest::qWait(300);
                       drawnAt = shown->mapRectToScene(shown->boundingRect());
                   });
        // The banner must have a size and its top-left must lie inside the picture, where a person
        // would see it.
        QVERIFY(!drawnAt.isEmpty() && image.rect().contains(drawnAt.topLeft().toPoint()));
    }

private:
    // The notices named, as their causes raise them, and a session running if asked.
    static void raiseNotices(ShellTestRig &rig, RootViewModel &model, int notices, bool tracking)
    {
        // Capture is lost before any session starts; tracking starts from the scene config's first
        // project.
        if (notices & LostCapture)
            rig.sessionManager().setScreenRecordingPermissionLost(true);
        if (tracking)
            rig.sessionManager().startTracking(SignedInScene::config().projects.first());
        if (notices & Keyring)
            rig.appState->keyringNotice().tell(KeyringNotice::Kind::SignInNotRemembered);
        // Example: a mask of 7 raises all three; 2 raises only this one, and then waits until the
        // banner's flag is set.
        if (notices & FullDisk) {
            Q_EMIT NotificationHub::instance().localDatabaseCannotBeWritten();
            Q_EMIT NotificationHub::instance().capturesCouldNotBeSaved(2);
            QTRY_VERIFY(model.banners()->cannotSaveLocalData());
        }
    }

    // The controls not wholly shown: outside the window or an item that clips them, but for one.
    static void collectControlsOutside(QQuickItem *item, QRectF shown, const QQuickItem *scrolling,
                                       QStringList &outside, int &controls)
    {
        // Hidden or fully transparent items are skipped together with their whole subtree, as is
        // the band allowed to scroll.
        if (!item->isVisible() || item->opacity() <= 0.0 || item == scrolling)
            return;
        const QRectF rect = item->mapRectToScene(item->boundingRect());
        // An enabled, non-empty button or tab-focusable item counts as a control. It is checked
        // against the clips of its ancestors and not descended into.
        if (item->isEnabled() && !rect.isEmpty() &&
            (item->inherits("QQuickAbstractButton") || item->activeFocusOnTab())) {
            ++controls;
            if (!shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
                outside << item->objectName() + QStringLiteral(" at ") + QString::number(rect.y());
            return;
        }
        // A clipping item narrows the shown rectangle to its own for its children. Example: a
        // 200-high clipping list at y 100 confines its children to y 100 to 300.
        for (QQuickItem *child : item->childItems())
            collectControlsOutside(child, item->clip() ? shown.intersected(rect) : shown, scrolling,
                                   outside, controls);
    }

    // A banner's two buttons split their row evenly, whatever their labels.
    static void verifyEqualButtons(QQuickItem *root, const char *first, const char *second)
    {
        const QQuickItem *left = item(root, first);
        const QQuickItem *right = item(root, second);
        QVERIFY(left && right);
        // Within one pixel, so rounding in the row's split does not fail the check.
        QVERIFY2(qAbs(left->width() - right->width()) <= 1,
                 qPrintable(QStringLiteral("%1 %2 against %3 %4")
                                .arg(QLatin1String(first))
                                .arg(left->width())
                                .arg(QLatin1String(second))
                                .arg(right->width())));
    }

    // What the layout must get right beyond drawing something.
    static void checkItems(const QString &state, QQuickItem *root)
    {
        // Both states show the tracker screen, so both must have the greeting drawn and fully
        // faded in.
        if (state == u"tracker" || state == u"banners") {
            // The picture shows the greeting as a person sees it: drawn, and faded in.
            const QQuickItem *greeting = item(root, "greeting");
            QVERIFY(greeting != nullptr);
            QVERIFY(!greeting->property("text").toString().isEmpty());
            QCOMPARE(greeting->opacity(), 1.0);
        }
        // Matches both restoring states. The hint item exists in each, and is visible only in
        // restoringSlowly.
        if (state.startsWith(u"restoring")) {
            // The hint and its way out only once the restore is slow.
            QQuickItem *hint = item(root, "slowRestoreHint");
            QVERIFY(hint != nullptr);
            QCOMPARE(hint->isVisible(), state == u"restoringSlowly");
        } else if (state.startsWith(u"forcedUpdate")) {
            QQuickItem *button = item(root, "ForceUpdate_DownloadButton");
            QVERIFY(button != nullptr);
            // The linked state has the button enabled at full opacity; the no-link state disabled
            // at half.
            const bool linked = state == u"forcedUpdate";
            QCOMPARE(button->isEnabled(), linked);
            QCOMPARE(button->opacity(), linked ? 1.0 : 0.5);
            QVERIFY(item(root, "latestVersionLine")->isVisible());
        } else if (state == u"permissions") {
            // Nothing to open on this desktop: the missing row says what to change instead.
            QVERIFY(item(root, "checkAgainButton") != nullptr);
            // The probe refused only screen recording, so only that row must show its advice.
            QQuickItem *screen = item(root, "screenRecordingRow");
            QQuickItem *input = item(root, "inputMonitoringRow");
            QVERIFY(screen != nullptr && input != nullptr);
            QVERIFY(item(screen, "permissionAdvice")->isVisible());
            QVERIFY(!item(input, "permissionAdvice")->isVisible());
        } else if (state == u"unfinishedSession") {
            QQuickItem *started = item(root, "interruptedStarted");
            QVERIFY(started != nullptr);
            // The session was stored 3600 seconds before the engine's time, hence this exact text.
            QCOMPARE(started->property("text").toString(), QStringLiteral("Started 1 hour ago"));
            // A centred card: every line's text is centred under the warning disc.
            const QQuickItem *view = item(root, "interruptedSessionView");
            QVERIFY(view != nullptr);
            // The card's horizontal centre in scene coordinates, which each line's text must
            // match.
            const qreal centre = view->mapToScene({view->width() / 2, 0}).x();
            for (const char *name :
                 {"interruptedTitle", "interruptedProjectName", "interruptedStarted"}) {
                const QQuickItem *line = item(root, name);
                QVERIFY2(line != nullptr, name);
                // Example: an item at x 20, padding 0, width 300 and contentWidth 200, centred,
                // gives a text left of 70 and a centre of 170. That must lie within 1 px of the
                // card's centre.
                const qreal textLeft =
                    line->mapToScene({0, 0}).x() + line->property("leftPadding").toReal() +
                    (line->property("horizontalAlignment").toInt() == Qt::AlignHCenter
                         ? (line->width() - line->property("contentWidth").toReal()) / 2
                         : 0);
                const qreal textCentre = textLeft + line->property("contentWidth").toReal() / 2;
                QVERIFY2(qAbs(textCentre - centre) <= 1.0,
                         qPrintable(QStringLiteral("%1 centred at %2, the card at %3")
                                        .arg(QLatin1String(name))
                                        .arg(textCentre)
                                        .arg(centre)));
            }
        } else if (state == u"tracker") {
            // No banner is due, so none is made: a hidden one would cost every repaint.
            QVERIFY(item(root, "trackerScreen") != nullptr);
            // Null rather than hidden: no banner item exists when nothing is due.
            QVERIFY(item(root, "screenRecordingPermissionBanner") == nullptr);
            QVERIFY(item(root, "crossDayAutoCompleteBanner") == nullptr);
        } else if (state == u"banners") {
            // Both banners, the lost screen capture first, above the tracker.
            QQuickItem *lost = item(root, "screenRecordingPermissionBanner");
            QQuickItem *midnight = item(root, "crossDayAutoCompleteBanner");
            QVERIFY(lost != nullptr && midnight != nullptr);
            QVERIFY(lost->isVisible() && midnight->isVisible());
            // The lost-capture banner's top must be higher than the midnight banner's.
            QVERIFY(lost->mapToScene({0, 0}).y() < midnight->mapToScene({0, 0}).y());
            QQuickItem *screen = item(root, "trackerScreen");
            QVERIFY(screen != nullptr);
            // In a band of their own above the screen, which scrolls where the window is short.
            const QQuickItem *band = item(root, "trackerBannerArea");
            QVERIFY(band->isAncestorOf(midnight));
            // The band's bottom edge must not pass the tracker screen's top.
            QVERIFY(band->mapToScene({0, band->height()}).y() <= screen->mapToScene({0, 0}).y());
            verifyEqualButtons(root, "startNewSessionButton", "laterButton");
            // They scroll with the tracker screen; the popover grows rather than squeeze it.
            QQuickItem *tab = item(root, "trackerTab");
            QVERIFY(tab->isAncestorOf(lost) && tab->isAncestorOf(screen));
            // The screen keeps its implicit height: the banners are not allowed to squeeze it.
            QCOMPARE(screen->height(), screen->implicitHeight());
            const auto *model = root->property("viewModel").value<RootViewModel *>();
            // Compact only: the popover must have grown past its plain content height to make room
            // for the banners.
            if (model->compact()) {
                QVERIFY(root->height() > model->contentHeight());
                // All of it shown, unless the popover has reached the screen's height.
                const int screenRoom = root->window()->screen()->availableGeometry().height() - 48;
                // Either the tab shows its full content height, or the root has reached the room
                // the screen allows.
                QVERIFY2(tab->height() >= tab->property("contentHeight").toReal() ||
                             root->height() >= screenRoom,
                         qPrintable(QStringLiteral("%1 of %2 shown")
                                        .arg(tab->height())
                                        .arg(tab->property("contentHeight").toReal())));
            }
        }
    }
};

// QTEST_MAIN calls initMain before it makes the application, which is why the offscreen platform
// and its screens file take effect.
QTEST_MAIN(TestRootRendering)
#include "TestRootRendering.moc"
