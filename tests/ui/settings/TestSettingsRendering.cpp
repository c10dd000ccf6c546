/*
 * Builds one Scene per test, a SettingsTestRig and the other tabs' services sharing one permission
 * probe, signed in with permissions, a config and stored names, then shows the root view on the
 * settings tab in a QQuickView. Items are found by object name through the visual tree; checks
 * read their visibility, text and geometry, and most tests save PNGs through RootViewRendering.
 * Picking a palette changes the global WD palette, so cleanup puts pink back after every test
 * function.
 */
#include "SettingsRootView.h"
#include "SettingsTestRig.h"

#include "platform/PermissionService.h"
#include "support/platform/FakePermissionProbe.h"
#include "ui/RootViewRendering.h"
#include "ui/ScreenServicesRig.h"
#include "ui/root/RootViewModel.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/SettingsViewModel.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

// Draws the settings tab through the real root view, in every palette and both layouts, to PNG
// files a person can look at (build folder, rendered/settings/), and checks what only the QML can
// get wrong: what shows in which state, and that the swatches are hit where they are drawn.
class TestSettingsRendering : public QObject
{
    Q_OBJECT

private:
    // Members are built in declaration order: the probe first, then the rig that takes it, then
    // the other tabs, which need the rig's app state and the same probe.
    struct Scene
    {
        Scene()
        {
            // Signed in, with permissions and a config, so the root view opens on the tabs rather
            // than sign-in or permissions.
            t.appState->setIsAuthenticated(true);
            t.appState->setHasRequiredPermissions(true);
            t.appState->setRemoteConfig(EngineFixture::config(QStringLiteral("ask"), false));
            // Stored through UserProfileStorage into the rig's defaults, where the greeting and
            // company lines read them.
            t.storeNames(QStringLiteral("Dana Whitfield"), QStringLiteral("Demo Works"));
        }

        // Each call replaces the model, destroying any earlier one, so a view must be shown over
        // the model it returns.
        RootViewModel &root(bool compact)
        {
            model = std::make_unique<RootViewModel>(RootViewModel::Dependencies{
                *t.appState,
                t.engine(),
                t.rig.random,
                {otherTabs.tracker, otherTabs.summary, otherTabs.screenshots, *t.services,
                 otherTabs.signIn.services, otherTabs.permissions},
                compact});
            model->selectTab(static_cast<int>(MainTab::Settings));
            return *model;
        }

        // The rows show what the test sets, whatever display the suite runs on.
        std::shared_ptr<FakePermissionProbe> probe = std::make_shared<FakePermissionProbe>();
        // Both the rig and the other tabs read this probe, so a test sets screenAllowed on it
        // once.
        SettingsTestRig t{probe};
        ScreenServicesRig otherTabs{t.rig, *t.appState, probe};
        std::unique_ptr<RootViewModel> model;
    };

    // Tall enough that the whole tab shows in one picture.
    static QSize windowSize(bool compact) { return compact ? QSize(340, 900) : QSize(460, 820); }

    static QQuickItem *find(QQuickView &view, const QString &name)
    {
        return SettingsTestRig::findItem(view.rootObject(), name);
    }

    static bool shown(QQuickView &view, const QString &name)
    {
        QQuickItem *item = find(view, name);
        // A missing item counts as not shown.
        return item && item->isVisible();
    }

    static void save(QQuickView &view, const QString &name)
    {
        RootViewRendering::save(view, QStringLiteral("settings"), name);
    }

    static SettingsViewModel *settingsModel(QQuickView &view)
    {
        QQuickItem *settings = find(view, QStringLiteral("settingsView"));
        // Null while the settings view is not loaded, for example after the tabs are replaced.
        return settings ? settings->property("viewModel").value<SettingsViewModel *>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void cleanup() { WD::setPalette(WDPalette::pink()); }

    // Adds the paletteId and compact columns, one row per palette and layout.
    void everyPaletteAndLayout_data() { RootViewRendering::addPaletteRows(); }

    void everyPaletteAndLayout()
    {
        QFETCH(QString, paletteId);
        QFETCH(bool, compact);
        // The row's tag goes into every saved file name, keeping the pictures of each row apart.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Scene scene;
        // The palette is chosen before the view is built, so the first drawing already uses it.
        scene.t.theme.select(WDPalette::byID(paletteId));
        QQmlEngine engine;
        const auto view = showRootView(engine, scene.root(compact), windowSize(compact));
        QVERIFY(view);
        QVERIFY(find(*view, QStringLiteral("settingsView")));

        // The selected swatch carries the tick; the others do not.
        for (const WDPalette &palette : WDPalette::all()) {
            QQuickItem *swatch = find(*view, QStringLiteral("swatch-") + palette.id);
            QVERIFY2(swatch, qPrintable(palette.id));
            QCOMPARE(SettingsTestRig::findItem(swatch, QStringLiteral("swatchCheck"))->isVisible(),
                     palette.id == paletteId);
        }
        QVERIFY(shown(*view, QStringLiteral("refreshPermissionsButton")));
        // Only the last 16 characters are compared: a space, "Dana" (4), a space, "Whitfield" (9)
        // and the comma add up to 16.
        QCOMPARE(find(*view, QStringLiteral("greetingLine"))->property("text").toString().right(16),
                 QStringLiteral(" Dana Whitfield,"));
        QCOMPARE(find(*view, QStringLiteral("companyLine"))->property("text").toString(),
                 QStringLiteral("Demo Works"));
        save(*view, QStringLiteral("settings-") + tag);

        SettingsViewModel *model = settingsModel(*view);
        QVERIFY(model);
        // Asked through the model rather than a click; after 100 ms the confirm box has taken the
        // logout button's place.
        model->requestLogout();
        QTest::qWait(100);
        QVERIFY(shown(*view, QStringLiteral("logoutConfirm")));
        QVERIFY(!shown(*view, QStringLiteral("logoutButton")));
        save(*view, QStringLiteral("settings-logout-confirm-") + tag);
        // Cancelling brings the logout button back for the tracking checks.
        model->cancelLogout();

        // While a session runs, logout is dimmed to 0.6 opacity, disabled and explained by the
        // hint, which goes again once tracking stops.
        scene.t.engine().startTracking(std::nullopt);
        QTest::qWait(100);
        QCOMPARE(find(*view, QStringLiteral("logoutButton"))->opacity(), 0.6);
        QVERIFY(!find(*view, QStringLiteral("logoutButton"))->isEnabled());
        QVERIFY(shown(*view, QStringLiteral("stopTrackingHint")));
        save(*view, QStringLiteral("settings-tracking-") + tag);
        scene.t.engine().stopTracking(std::nullopt);
        QTest::qWait(50);
        QVERIFY(!shown(*view, QStringLiteral("stopTrackingHint")));
    }

    void swatchesAreHitWhereTheyAreDrawn_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("compact") << true;
        QTest::newRow("regular") << false;
    }

    void swatchesAreHitWhereTheyAreDrawn()
    {
        QFETCH(bool, compact);
        Scene scene;
        QQmlEngine engine;
        const auto view = showRootView(engine, scene.root(compact), windowSize(compact));
        QVERIFY(view);
        // Clicks every swatch in turn, checking each lands inside the card and is both applied and
        // saved under ThemeManager::settingsKey.
        for (const WDPalette &palette : WDPalette::all()) {
            // Each pick draws the screens afresh: the old ones go first, and the card is looked up
            // again every time.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            QQuickItem *card = find(*view, QStringLiteral("appearanceCard"));
            QVERIFY(card);
            const QRectF cardRect = card->mapRectToScene(card->boundingRect());
            QQuickItem *swatch = find(*view, QStringLiteral("swatch-") + palette.id);
            QVERIFY2(swatch, qPrintable(palette.id));
            const QRectF rect = swatch->mapRectToScene(swatch->boundingRect());
            // The grid wraps inside its card instead of running past its edge.
            QVERIFY2(cardRect.contains(rect), qPrintable(palette.id));
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, rect.center().toPoint());
            QTRY_COMPARE(scene.t.theme.paletteID(), palette.id);
            QCOMPARE(scene.t.defaults().string(QLatin1String(ThemeManager::settingsKey)),
                     palette.id);
        }
    }

    void loggingOutShowsItsProgress()
    {
        Scene scene;
        // Gated steps hold the server logout until release(), keeping the button in its
        // logging-out state.
        scene.t.logoutSteps.gated = true;
        QQmlEngine engine;
        const auto view = showRootView(engine, scene.root(true), windowSize(true));
        QVERIFY(view);
        settingsModel(*view)->requestLogout();
        QTRY_VERIFY(shown(*view, QStringLiteral("logoutConfirm")));
        QQuickItem *confirm = SettingsTestRig::findItem(
            find(*view, QStringLiteral("logoutConfirm")), QStringLiteral("confirmButton"));
        // Invoking the signal confirms without a mouse press, so the button's position does not
        // matter here.
        QMetaObject::invokeMethod(confirm, "clicked");
        QTRY_VERIFY(shown(*view, QStringLiteral("logoutButton")));
        QQuickItem *logout = find(*view, QStringLiteral("logoutButton"));
        QCOMPARE(logout->property("text").toString(), QStringLiteral("Logging out\u2026"));
        QVERIFY(!logout->isEnabled());
        // The spinner turns inside the button's label, where its glyph was.
        QVERIFY(SettingsTestRig::findItem(logout, QStringLiteral("buttonSpinner"))->isVisible());
        save(*view, QStringLiteral("settings-logging-out"));
        scene.t.logoutSteps.release();
        // The test ends only once the logout has finished, so the scene is not torn down during
        // it.
        QTRY_VERIFY(!scene.t.logout.isLoggingOut());
    }

    void rowsFollowAGrantMadeWhileTheWindowWasAway()
    {
        Scene scene;
        scene.probe->screenAllowed = false;
        QQmlEngine engine;
        const auto view = showRootView(engine, scene.root(true), windowSize(true));
        QVERIFY(view);
        QQuickItem *row = find(*view, QStringLiteral("screenRecordingRow"));
        // The row starts without its granted mark while the probe reports no screen access.
        QVERIFY(!SettingsTestRig::findItem(row, QStringLiteral("grantedMark"))->isVisible());

        // Granted in the desktop's dialog, while this window was hidden behind it.
        view->hide();
        // The change is made while the window is hidden; the test expects the row to follow it
        // once the window is exposed again.
        scene.probe->screenAllowed = true;
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(SettingsTestRig::findItem(row, QStringLiteral("grantedMark"))->isVisible());
    }

    void aNewPaletteDrawsTheScreensAfresh()
    {
        Scene scene;
        QQmlEngine engine;
        const auto view = showRootView(engine, scene.root(true), windowSize(true));
        QVERIFY(view);
        settingsModel(*view)->requestLogout();
        QTRY_VERIFY(shown(*view, QStringLiteral("logoutConfirm")));
        // Kept to compare against after the pick, since a new palette rebuilds the screens.
        QQuickItem *before = find(*view, QStringLiteral("settingsView"));

        // Pressed as a person would: the press comes from inside the screen that goes.
        const QQuickItem *teal = find(*view, QStringLiteral("swatch-teal"));
        // Pressed 20 pixels down from the swatch's top at its horizontal centre, a point inside
        // the swatch.
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          teal->mapToScene(QPointF(teal->width() / 2, 20)).toPoint());
        // A different settings view item means the screens were rebuilt; the rebuilt one drops the
        // open confirm box and shows the logout button again.
        QTRY_VERIFY(find(*view, QStringLiteral("settingsView")) != before);
        QTRY_VERIFY(shown(*view, QStringLiteral("logoutButton")));
        QVERIFY(!shown(*view, QStringLiteral("logoutConfirm")));
        QCOMPARE(WD::palette().id, QStringLiteral("teal"));
    }

    void permissionRowsAndUpdateMessage()
    {
        Scene scene;
        scene.probe->screenAllowed = false;
        // The app state's permission check now answers false, while the probe denies screen
        // access.
        scene.t.rig.permissionsGranted = false;
        scene.t.configSource.answer = EngineFixture::config(QStringLiteral("ask"), false);
        QQmlEngine engine;
        const auto view = showRootView(engine, scene.root(true), windowSize(true));
        QVERIFY(view);
        SettingsViewModel *model = settingsModel(*view);
        QVERIFY(model);
        QVERIFY(!model->permissionRows()->screenRecordingGranted());
        QVERIFY(shown(*view, QStringLiteral("screenRecordingRow")));
        QQuickItem *row = find(*view, QStringLiteral("screenRecordingRow"));
        QVERIFY(!SettingsTestRig::findItem(row, QStringLiteral("grantedMark"))->isVisible());
        QVERIFY(SettingsTestRig::findItem(row, QStringLiteral("permissionAdvice"))->isVisible());
        // Emits the check-update button's clicked signal; the status message must then appear with
        // the up-to-date text.
        QMetaObject::invokeMethod(find(*view, QStringLiteral("checkUpdateButton")), "clicked");
        QTRY_VERIFY(shown(*view, QStringLiteral("updateStatusMessage")));
        QCOMPARE(find(*view, QStringLiteral("updateStatusMessage"))->property("text").toString(),
                 QStringLiteral("You're up to date."));
        save(*view, QStringLiteral("settings-update-checked"));

        // A refresh that finds the permissions missing keeps the settings where they are: they
        // stay reachable without them, so that a person can still sign out.
        QMetaObject::invokeMethod(find(*view, QStringLiteral("refreshPermissionsButton")),
                                  "clicked");
        QTest::qWait(200);
        // After a refresh that finds permissions missing, no permissions view replaces the tab and
        // its rows stay on screen.
        QVERIFY(find(*view, QStringLiteral("permissionsView")) == nullptr);
        QVERIFY(shown(*view, QStringLiteral("screenRecordingRow")));
    }
};

QTEST_MAIN(TestSettingsRendering)
#include "TestSettingsRendering.moc"
