/*
 * Tests TrayShell without a real tray host or display. Each test builds a ShellRig, which joins a
 * ShellTestRig's app state and session manager, a SessionManagerControl and screen services into
 * one TrayShell. The rig also passes a stubbed tray-availability check, a quit callback and an
 * optional desktop palette. A test calls install(), which opens the main window and, when the stub
 * reports a tray, creates the tray icon; it then drives the engine, the actions or the windows and
 * reads back view models, tint and label. The palette tests change QGuiApplication's process-wide
 * palette, so each saves it first and sets it back at its end.
 */
#include "app/shell/DesktopPalette.h"
#include "app/shell/ShellTestRig.h"
#include "app/shell/TrayShell.h"
#include "app/state/ForceUpdateResponder.h"
#include "app/state/SessionManagerControl.h"
#include "ui/ScreenServicesRig.h"
#include "ui/root/RootViewModel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

// The shell's windows, menu and tray label, offscreen. The tray host itself is exercised by
// TestTrayShellX11.
class TestTrayShell : public QObject
{
    Q_OBJECT

private:
    // C++ builds members in declaration order, not initializer-list order. rig must come before
    // control, which takes rig.sessionManager(), and screens before shell, which takes
    // screens.screens(). Reordering these fields would hand the constructors objects that are not
    // built yet.
    struct ShellRig
    {
        // trayAvailable is captured by value, so the shell's check always returns this fixed
        // answer. That lets each test pick the tray or the no-tray path offscreen. quit defaults
        // to a no-op, and desktop defaults to null, so no desktop palette is passed.
        explicit ShellRig(
            bool trayAvailable, std::function<void()> quit = [] {},
            DesktopPalette *desktop = nullptr)
            : control(rig.sessionManager())
            , shell(TrayShell::Dependencies{
                  *rig.appState, rig.sessionManager(), control, rig.random, screens.screens(),
                  [trayAvailable] { return trayAvailable; }, std::move(quit), desktop})
        {}

        ShellTestRig rig;
        SessionManagerControl control;
        ScreenServicesRig screens{rig};
        TrayShell shell;
    };

    // Only the Window colour is set; it is the one colour that differs between the light and dark
    // palettes below. By HSL lightness, (max+min)/2, 0xef grey gives 239 and (0x20, 0x20, 0x24)
    // gives (36+32)/2 = 34.
    static QPalette paletteOfWindow(const QColor &window)
    {
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        return palette;
    }
    static QPalette lightPalette() { return paletteOfWindow(QColor(0xef, 0xef, 0xef)); }
    static QPalette darkPalette() { return paletteOfWindow(QColor(0x20, 0x20, 0x24)); }

    // The view model is reached through the QML root's "viewModel" property. The view must already
    // have a loaded root object, because rootObject() is dereferenced without a check.
    static RootViewModel *modelOf(QQuickView *view)
    {
        return view->rootObject()->property("viewModel").value<RootViewModel *>();
    }

private Q_SLOTS:
    // With no tray the main window is the whole application. It opens in the full, non-compact
    // layout at 460x540, which is 20 pixels taller than its 460x520 minimum.
    void withoutATrayTheMainWindowShows()
    {
        ShellRig shellRig(false);
        shellRig.shell.install();
        QVERIFY(shellRig.shell.trayIcon() == nullptr);
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(shellRig.shell.mainWindow()->isVisible());
        QCOMPARE(shellRig.shell.mainWindow()->title(), QStringLiteral("Zudevav EvozUvarevu"));
        QCOMPARE(shellRig.shell.mainWindow()->minimumSize(), QSize(460, 520));
        QCOMPARE(shellRig.shell.mainWindow()->size(), QSize(460, 540));
        QVERIFY(shellRig.shell.mainWindow()->rootObject() != nullptr);
        QVERIFY(!modelOf(shellRig.shell.mainWindow())->compact());
        // The main window ran its first load when it appeared.
        QVERIFY(modelOf(shellRig.shell.mainWindow())->didRunInitialLoad());
    }

    // Quitting is counted through the rig's callback instead of QCoreApplication::quit, so the
    // test can see a quit request without leaving its event loop.
    void withoutATrayClosingTheWindowQuits()
    {
        int quits = 0;
        ShellRig shellRig(false, [&quits] { ++quits; });
        shellRig.shell.install();
        shellRig.shell.mainWindow()->close();
        QCOMPARE(quits, 1);

        // With a tray, closing the window only hides it.
        int trayQuits = 0;
        ShellRig withTray(true, [&trayQuits] { ++trayQuits; });
        withTray.shell.install();
        withTray.shell.showMainWindow(true);
        withTray.shell.mainWindow()->close();
        // With a tray, close() leaves the window hidden and the quit callback is never called.
        QVERIFY(!withTray.shell.mainWindow()->isVisible());
        QCOMPARE(trayQuits, 0);
    }

    void withATrayTheIconAndTheMainWindowShow()
    {
        ShellRig shellRig(true);
        shellRig.shell.install();
        QVERIFY(shellRig.shell.trayIcon() != nullptr);
        // The main window opens at launch as well, and its root runs the first load.
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(shellRig.shell.mainWindow()->isVisible());
        QVERIFY(modelOf(shellRig.shell.mainWindow())->didRunInitialLoad());
        QCOMPARE(shellRig.shell.trayIcon()->contextMenu(), shellRig.shell.trayMenu());
        QVERIFY(!shellRig.shell.trayIcon()->icon().isNull());
        QCOMPARE(shellRig.shell.trayIcon()->toolTip(), QStringLiteral("Zudevav EvozUvarevu"));
    }

    // The popover is frameless, stays on top and uses the compact view model. Its width is checked
    // with QTRY because it may reach 340 only after the window has been laid out.
    void popoverToggles()
    {
        ShellRig shellRig(true);
        shellRig.shell.install();
        QVERIFY(!shellRig.shell.isPopoverVisible());

        shellRig.shell.togglePopover();
        QVERIFY(shellRig.shell.isPopoverVisible());
        QQuickView *popover = shellRig.shell.popover();
        QVERIFY(popover->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(popover->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(modelOf(popover)->compact());
        QTRY_COMPARE(popover->width(), 340);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(popover->geometry().topLeft()));

        shellRig.shell.togglePopover();
        QVERIFY(!shellRig.shell.isPopoverVisible());
        // The same window comes back.
        shellRig.shell.togglePopover();
        QVERIFY(shellRig.shell.isPopoverVisible());
        QCOMPARE(shellRig.shell.popover(), popover);
        // The popover never runs the main window's first load.
        QVERIFY(!modelOf(popover)->didRunInitialLoad());
    }

    void popoverOpenButtonRaisesTheMainWindow()
    {
        ShellRig shellRig(true);
        shellRig.shell.install();
        shellRig.shell.togglePopover();
        modelOf(shellRig.shell.popover())->openMainWindow();
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(shellRig.shell.mainWindow()->isVisible());
    }

    // Here the quit callback is the real QCoreApplication::quit. The action is queued with a zero
    // delay so it fires inside the loop that exec() runs; exec() returning 0, with aboutToQuit
    // emitted once, shows that the ordinary shutdown path ended that loop.
    void quitTakesTheNormalQuitPath()
    {
        ShellRig shellRig(true, &QCoreApplication::quit);
        shellRig.shell.install();
        SessionManager &engine = shellRig.rig.sessionManager();
        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        QVERIFY(engine.isTracking());

        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, shellRig.shell.quitAction(), &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(aboutToQuit.count(), 1);
        // Quitting keeps the session stored as active with its interval closed, for the next
        // launch to offer.
        const std::optional<Session> stored = shellRig.rig.engine.storedActiveSession();
        QVERIFY(stored.has_value());
        QVERIFY(stored->intervals.constLast().stoppedAt.has_value());
    }

    // The settings action is live before install() but has no effect until install() connects it.
    // pendingMainTab is checked with QTRY because the tab request is cleared only once the window
    // has taken it, which can happen after the trigger returns.
    void settingsOpensTheMainWindowOnItsSettingsTab()
    {
        ShellRig shellRig(true);
        // Before the shell installed its hooks the command does nothing.
        shellRig.shell.settingsAction()->trigger();
        QVERIFY(shellRig.shell.mainWindow() == nullptr);

        shellRig.shell.install();
        shellRig.shell.settingsAction()->trigger();
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(shellRig.shell.mainWindow()->isVisible());
        QCOMPARE(modelOf(shellRig.shell.mainWindow())->activeTab(), MainTab::Settings);
        QTRY_VERIFY(!shellRig.rig.appState->pendingMainTab().has_value());
    }

    void theMainWindowOffersTheMenuCommands()
    {
        int quits = 0;
        ShellRig shellRig(false, [&quits] { ++quits; });
        shellRig.shell.install();
        QQuickView *window = shellRig.shell.mainWindow();
        QVERIFY(window != nullptr);
        // The key press is sent straight to the window as a synthetic event. This needs no
        // keyboard focus, so it works offscreen.
        const auto press = [window](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(window, &event);
        };

        press(Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(modelOf(window)->activeTab(), MainTab::Settings);
        QCOMPARE(quits, 0);
        // A plain Q is typing, not quitting.
        press(Qt::Key_Q, Qt::NoModifier);
        QCOMPARE(quits, 0);
        press(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);

        // "Check for Updates…" has no standard key: a right click opens the commands' menu.
        QVERIFY(!shellRig.shell.trayMenu()->isVisible());
        // The event carries the local point (20, 20) and that point mapped to global coordinates.
        // The menu that opens is the shell's tray menu, the same QMenu the tray icon uses.
        QMouseEvent rightClick(QEvent::MouseButtonPress, QPointF(20, 20),
                               window->mapToGlobal(QPointF(20, 20)), Qt::RightButton,
                               Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &rightClick);
        QTRY_VERIFY(shellRig.shell.trayMenu()->isVisible());
        QVERIFY(
            shellRig.shell.trayMenu()->actions().contains(shellRig.shell.checkForUpdatesAction()));
        shellRig.shell.trayMenu()->hide();
    }

    // Check for Updates follows the sign-in state: it stays disabled until finishRestore(true) and
    // is disabled again after sign-out. The queued config outcome is what the check fetches;
    // because it forces nothing, the result is a single "up to date" alert, and the engine now
    // holds that config.
    void checkForUpdatesNeedsASignIn()
    {
        ShellRig shellRig(true);
        shellRig.shell.install();
        QVERIFY(!shellRig.shell.checkForUpdatesAction()->isEnabled());
        shellRig.rig.finishRestore(true);
        QVERIFY(shellRig.shell.checkForUpdatesAction()->isEnabled());

        shellRig.rig.configSource.outcomes.append(
            EngineFixture::config(QStringLiteral("ask"), false));
        shellRig.shell.checkForUpdatesAction()->trigger();
        QTRY_COMPARE(shellRig.rig.alerts.alerts().size(), 1);
        QCOMPARE(shellRig.rig.alerts.alerts().constFirst().messageText,
                 QStringLiteral("You\u2019re up to date."));
        QVERIFY(shellRig.rig.sessionManager().config().has_value());

        shellRig.rig.appState->setIsAuthenticated(false);
        QVERIFY(!shellRig.shell.checkForUpdatesAction()->isEnabled());
    }

    // The forcing config is evaluated before any window exists, so the responder cannot surface it
    // yet. install() then surfaces it and shows the main window. The raise callback returns false,
    // so the responder is told its raise did not take place.
    void forcedUpdateBeforeAnyWindowIsSurfacedOnInstall()
    {
        ShellRig shellRig(true);
        int raised = 0;
        ForceUpdateResponder::install(*shellRig.rig.appState, shellRig.control,
                                      {[] {},
                                       [&raised] {
                                           ++raised;
                                           return false;
                                       }});
        shellRig.rig.appState->evaluateClientVersion(ShellTestRig::forcingConfig());
        QVERIFY(!shellRig.rig.appState->didSurfaceForceUpdate());

        shellRig.shell.install();
        QVERIFY(shellRig.rig.appState->didSurfaceForceUpdate());
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(shellRig.shell.mainWindow()->isVisible());
    }

    // The expected tint depends only on the desktop's darkness. A light desktop expects MonoDark
    // and a dark desktop expects MonoLight, in both application palettes.
    void idleTintFollowsTheDesktopNotTheSelectedPalette_data()
    {
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<bool>("applicationDark");
        QTest::addColumn<MenuBarIconTint>("tint");
        QTest::newRow("light desktop") << false << false << MenuBarIconTint::MonoDark;
        QTest::newRow("light desktop, dark palette") << false << true << MenuBarIconTint::MonoDark;
        QTest::newRow("dark desktop, light palette") << true << false << MenuBarIconTint::MonoLight;
        QTest::newRow("dark desktop") << true << true << MenuBarIconTint::MonoLight;
    }

    void idleTintFollowsTheDesktopNotTheSelectedPalette()
    {
        QFETCH(bool, desktopDark);
        QFETCH(bool, applicationDark);
        QFETCH(MenuBarIconTint, tint);
        const QPalette before = QGuiApplication::palette();
        QGuiApplication::setPalette(applicationDark ? darkPalette() : lightPalette());
        DesktopPalette desktop(desktopDark ? darkPalette() : lightPalette());
        ShellRig shellRig(
            true, [] {}, &desktop);
        shellRig.shell.install();
        QCOMPARE(shellRig.shell.currentTint(), std::optional<MenuBarIconTint>(tint));

        // The desktop switches its scheme: the icon is drawn again for the other panel.
        const QSignalSpy iconsShown(&shellRig.shell, &TrayShell::iconShown);
        // Flipping the desktop to the opposite scheme must redraw the icon exactly once, with a
        // tint different from the row's expected one.
        desktop.setPalette(desktopDark ? lightPalette() : darkPalette());
        QTRY_COMPARE(iconsShown.count(), 1);
        QVERIFY(shellRig.shell.currentTint() != tint);
        QGuiApplication::setPalette(before);
    }

    // The shared DesktopPalette and the application palette are both set dark. A ThemeChange sent
    // to a window makes the desktop palette read the platform colours again, so it stops looking
    // dark, while the application palette keeps its dark Window colour.
    void desktopColoursAreReadBeneathTheApplicationsPalette()
    {
        DesktopPalette &desktop = DesktopPalette::shared();
        const QPalette before = QGuiApplication::palette();
        QGuiApplication::setPalette(darkPalette());
        QQuickView window;
        // The offscreen desktop is a light one.
        desktop.setPalette(darkPalette());
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(&window, &themeChange);
        QTRY_VERIFY(!desktop.looksDark());
        // The application keeps its own palette.
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window),
                 darkPalette().color(QPalette::Window));
        QGuiApplication::setPalette(before);
    }

    // While idle, the label is empty and the tint is one of the two monochrome tints. Each real
    // state change then emits iconShown once: starting to track moves the tint to Tracking (count
    // 1), and pausing moves it to PausedOrIdle (count 2).
    void trayLabelFollowsTheEngine()
    {
        ShellRig shellRig(true);
        shellRig.shell.install();
        SessionManager &engine = shellRig.rig.sessionManager();
        QCOMPARE(shellRig.shell.currentLabel(), QString());
        QVERIFY(shellRig.shell.currentTint() == MenuBarIconTint::MonoDark ||
                shellRig.shell.currentTint() == MenuBarIconTint::MonoLight);
        const QSignalSpy iconsShown(&shellRig.shell, &TrayShell::iconShown);

        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        QTRY_COMPARE(shellRig.shell.currentTint(), MenuBarIconTint::Tracking);
        QCOMPARE(iconsShown.count(), 1);

        engine.pauseTracking();
        QTRY_COMPARE(shellRig.shell.currentTint(), MenuBarIconTint::PausedOrIdle);
        QCOMPARE(iconsShown.count(), 2);

        // Refreshes without a change set nothing.
        shellRig.shell.refreshTray();
        shellRig.shell.refreshTray();
        QCOMPARE(iconsShown.count(), 2);
        engine.stopTracking(std::nullopt);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file, so moc's
// generated code has to be compiled in this translation unit.
QTEST_MAIN(TestTrayShell)
#include "TestTrayShell.moc"
