#include "app/shell/FakeTrayHost.h"
#include "app/shell/GlyphContrast.h"
#include "app/shell/ShellTestRig.h"
#include "app/shell/SingleInstanceGuard.h"
#include "app/shell/TrayMenuOpener.h"
#include "app/shell/TrayShell.h"
#include "app/shell/WindowWalker.h"
#include "app/state/SessionManagerControl.h"
#include "platform/tray/TrayHostWatcher.h"
#include "support/TestEnvironment.h"
#include "ui/ScreenServicesRig.h"
#include "ui/root/RootViewModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <future>

// The shell on a real X display, against a tray host the test owns.
class TestTrayShellX11 : public QObject
{
    Q_OBJECT

private:
    struct ShellRig
    {
        ShellRig()
            : control(rig.sessionManager())
            , shell(TrayShell::Dependencies{*rig.appState,
                                            rig.sessionManager(),
                                            control,
                                            rig.random,
                                            screens.screens(),
                                            {},
                                            [this] {
                                                ++quitRequests;
                                            }})
        {}

        ShellTestRig rig;
        SessionManagerControl control;
        ScreenServicesRig screens{rig};
        int quitRequests = 0;
        TrayShell shell;
    };

private Q_SLOTS:
    void initTestCase() { ZUV_REQUIRE_X11(); }

    // Runs first: no tray host exists yet on the display.
    void withoutATrayHostTheMainWindowShows()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        ShellRig shellRig;
        shellRig.shell.install();
        QVERIFY(shellRig.shell.trayIcon() == nullptr);
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(shellRig.shell.mainWindow()));
    }

    // Without a tray, closing the one window while tracking keeps the session running; a second
    // launch brings the window back; once nothing is tracked, closing it quits.
    void withoutATrayHostClosingTheWindowKeepsTracking()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        ShellRig shellRig;
        QTemporaryDir dataFolder;
        SingleInstanceGuard running(dataFolder.path());
        QVERIFY(running.tryToRun());
        connect(&running, &SingleInstanceGuard::showWindowRequested, &shellRig.shell,
                [&shellRig] { shellRig.shell.showMainWindow(true); });
        shellRig.shell.install();
        QQuickView *window = shellRig.shell.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        SessionManager &engine = shellRig.rig.sessionManager();
        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        QVERIFY(engine.isTracking());

        WindowWalker::requestClose(window);
        QVERIFY(QTest::qWaitFor([&] { return window->windowStates() & Qt::WindowMinimized; }));
        QTest::qWait(200);
        QCOMPARE(shellRig.quitRequests, 0);
        QVERIFY(engine.isTracking());
        QVERIFY(shellRig.shell.mainWindow() == window);

        // The program launched again finds this one running and asks for its window.
        std::future<bool> relaunch = std::async(std::launch::async, [&dataFolder] {
            return SingleInstanceGuard(dataFolder.path()).askRunningInstanceToShowWindow();
        });
        QVERIFY(QTest::qWaitFor([&] {
            return relaunch.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        QVERIFY(relaunch.get());
        QVERIFY(!(window->windowStates() & Qt::WindowMinimized));
        QVERIFY(window->isVisible());

        engine.stopTracking(std::nullopt);
        QVERIFY(!engine.isTracking());
        WindowWalker::requestClose(window);
        QVERIFY(QTest::qWaitFor([&] { return shellRig.quitRequests == 1; }));
    }

    // Started before the tray: the icon docks once a tray comes and again with the one that
    // replaces it (a restart); closing the window while tracking minimizes it only while no tray
    // runs, and hides it while one does.
    void theIconFollowsTheTrayAsItComesAndGoes()
    {
        ShellRig shellRig;
        shellRig.shell.install();
        QQuickView *window = shellRig.shell.mainWindow();
        SessionManager &engine = shellRig.rig.sessionManager();
        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        const auto closeMinimizes = [&] {
            shellRig.shell.showMainWindow(true);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            WindowWalker::requestClose(window);
            QVERIFY(
                QTest::qWaitFor([&] { return !window->isVisible() || window->windowStates(); }));
        };
        closeMinimizes();
        QVERIFY(window->isVisible());
        // Minimized before a panel came, which then went with the taskbar: the window is back.
        {
            FakeTrayHost panel;
            QVERIFY(panel.embedDockedIcon());
            QVERIFY(window->windowStates() & Qt::WindowMinimized);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!(window->windowStates() & Qt::WindowMinimized),
                                 TrayHostWatcher::vanishGraceMs + 1000);
        std::unique_ptr<FakeTrayHost> host;
        for (const char *start : {"started late", "restarted"}) {
            host = std::make_unique<FakeTrayHost>();
            QVERIFY2(host->embedDockedIcon(), start);
            closeMinimizes();
            QVERIFY2(!window->isVisible(), start);
        }
        // The tray gone for good: the window comes back and is the application again.
        host.reset();
        QTest::qWait(TrayHostWatcher::vanishGraceMs + 500);
        closeMinimizes();
        QVERIFY(window->isVisible());
    }

    void trayIconDocksAndItsMenuWorks()
    {
        FakeTrayHost host;
        QVERIFY(host.ownsSelection());
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

        ShellRig shellRig;
        shellRig.shell.install();
        QVERIFY(shellRig.shell.trayIcon() != nullptr);
        // The main window opens at launch too, behind: nothing of the user's loses the focus.
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(shellRig.shell.mainWindow()));
        QVERIFY(!shellRig.shell.mainWindow()->isActive());

        // The icon asks the host to dock it.
        QVERIFY(QTest::qWaitFor([&] {
            host.pump();
            return !host.dockRequests().isEmpty();
        }));
        // Qt may replace the icon's window right after the first request and dock the new one:
        // the latest request names the window to embed.
        QTest::qWait(500);
        host.pump();
        const FakeTrayHost::WindowId icon = host.dockRequests().constLast();
        QVERIFY(icon != 0);

        // Embedded and clicked, it opens the popover; clicked again, it closes it.
        host.embed(icon);
        QTest::qWait(200);
        host.click(host.iconCentre());
        QVERIFY(QTest::qWaitFor([&] { return shellRig.shell.isPopoverVisible(); }));
        QQuickView *popover = shellRig.shell.popover();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        QCOMPARE(popover->width(), 340);
        // It opens near the icon, under the top edge.
        QVERIFY(popover->y() >= 0 && popover->y() < 100);
        host.click(host.iconCentre());
        QVERIFY(QTest::qWaitFor([&] { return !shellRig.shell.isPopoverVisible(); }));

        // Losing the focus closes it; the click that took the focus does not reopen it.
        QTest::qWait(TrayShell::reopenGuardMs + 50);
        host.click(host.iconCentre());
        QVERIFY(QTest::qWaitFor([&] { return shellRig.shell.isPopoverVisible(); }));
        QVERIFY(QTest::qWaitFor([&] { return popover->isActive(); }));
        shellRig.shell.showMainWindow(true);
        QVERIFY(QTest::qWaitFor([&] { return !shellRig.shell.isPopoverVisible(); }));
        shellRig.shell.togglePopover();
        QVERIFY(!shellRig.shell.isPopoverVisible());
        QTest::qWait(TrayShell::reopenGuardMs + 50);
        shellRig.shell.togglePopover();
        QVERIFY(shellRig.shell.isPopoverVisible());
        shellRig.shell.hidePopover();

        // The menu: Check for Updates (disabled until signed in), Settings, Quit.
        QMenu *menu = shellRig.shell.trayIcon()->contextMenu();
        QVERIFY(menu != nullptr);
        QStringList titles;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                titles.append(action->text());
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("Check for Updates…"), QStringLiteral("Settings…"),
                              QStringLiteral("Quit Zudevav EvozUvarevu")}));
        QVERIFY(!shellRig.shell.checkForUpdatesAction()->isEnabled());

        shellRig.shell.settingsAction()->trigger();
        QVERIFY(shellRig.shell.mainWindow() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(shellRig.shell.mainWindow()));
        const auto *model = shellRig.shell.mainWindow()
                                ->rootObject()
                                ->property("viewModel")
                                .value<RootViewModel *>();
        QCOMPARE(model->activeTab(), MainTab::Settings);

        shellRig.shell.quitAction()->trigger();
        QCOMPARE(shellRig.quitRequests, 1);
    }

    // An XEmbed tray shows the icon in a window of the application's inside its own panel, whose
    // colour no one tells the icon: on trayer's dark grey the glyph of every state reads at 3:1 on
    // what surrounds it. (Light panels: the swaybar suite and the glyphs' own table.)
    void trayIconReadsOnTheHostsPanel_data()
    {
        QTest::addColumn<bool>("tracking");
        QTest::newRow("not tracking") << false;
        QTest::newRow("tracking") << true;
    }

    void trayIconReadsOnTheHostsPanel()
    {
        QFETCH(bool, tracking);
        FakeTrayHost host(0x202020);
        QVERIFY(host.ownsSelection());
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        ShellRig shellRig;
        shellRig.shell.install();
        SessionManager &engine = shellRig.rig.sessionManager();
        if (tracking) {
            engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
            engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
            QTRY_COMPARE(shellRig.shell.currentTint(), MenuBarIconTint::Tracking);
        }
        QVERIFY(host.embedDockedIcon());
        QTest::qWait(500);

        const QRect icon = host.iconGeometry();
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height())
                                 .toImage();
        const QColor around = GlyphContrast::commonestColour(shown);
        const int readable = GlyphContrast::readablePixels(shown, around);
        // A glyph of 22 pixels shows over a hundred; a smudge of a few is no glyph.
        QVERIFY2(
            readable >= 40,
            qPrintable(QStringLiteral("%1 pixels read on %2").arg(readable).arg(around.name())));
        if (tracking)
            engine.stopTracking(std::nullopt);
    }

    // Panels that ask the application for its menu say where: it opens there, whether the window
    // is open or not.
    void theMenuOpensWhereThePanelSays_data()
    {
        QTest::addColumn<bool>("windowOpen");
        QTest::newRow("no window open") << false;
        QTest::newRow("the window open") << true;
    }

    void theMenuOpensWhereThePanelSays()
    {
        QFETCH(bool, windowOpen);
        ShellRig shellRig;
        shellRig.shell.showMainWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(shellRig.shell.mainWindow()));
        if (!windowOpen)
            shellRig.shell.mainWindow()->hide();
        TrayMenuOpener opener(shellRig.shell.trayMenu()->actions());
        const QPoint pointer(600, 20);
        opener.openAt(pointer);
        QVERIFY(QTest::qWaitForWindowExposed(opener.menu()->windowHandle()));
        QCOMPARE(opener.menu()->geometry().topLeft(), pointer);
        opener.menu()->hide();
    }

    // An XEmbed tray hands the right click to the icon: the menu opens at the pointer.
    void rightClickOnTheXEmbedIconOpensTheMenu_data() { theMenuOpensWhereThePanelSays_data(); }

    void rightClickOnTheXEmbedIconOpensTheMenu()
    {
        QFETCH(bool, windowOpen);
        FakeTrayHost host;
        QVERIFY(host.ownsSelection());
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        ShellRig shellRig;
        shellRig.shell.install();
        QVERIFY(QTest::qWaitForWindowExposed(shellRig.shell.mainWindow()));
        if (!windowOpen)
            shellRig.shell.mainWindow()->hide();
        QVERIFY(host.embedDockedIcon());
        QTest::qWait(200);
        host.click(host.iconCentre(), 3);
        QMenu *menu = shellRig.shell.trayIcon()->contextMenu();
        QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }));
        // Kept on the screen, it may be moved left of the pointer, never away from it.
        QVERIFY(menu->geometry().adjusted(-1, -1, 1, 1).contains(host.iconCentre()));
        menu->hide();
    }

    // A sign-in restored at launch: the permissions are granted, and the popover opened first
    // shows the tracker, not the permissions screen. Only the main window's root probes them, so
    // this holds only because that window opened at launch.
    void restoredSignInOpensThePopoverOnTheTracker()
    {
        FakeTrayHost host;
        QVERIFY(host.ownsSelection());
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

        ShellRig shellRig;
        shellRig.rig.permissionsGranted = true;
        shellRig.shell.install();
        shellRig.rig.finishRestore(true);
        QVERIFY(QTest::qWaitFor([&] { return shellRig.rig.appState->hasRequiredPermissions(); }));
        QCOMPARE(shellRig.rig.permissionProbes, 1);

        shellRig.shell.togglePopover();
        QQuickView *popover = shellRig.shell.popover();
        QVERIFY(popover != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        const auto *model = popover->rootObject()->property("viewModel").value<RootViewModel *>();
        QCOMPARE(model->route(), RootViewModel::Route::SignedIn);
        QCOMPARE(model->mainContent(), RootViewModel::MainContent::SelectedTab);
        QVERIFY(popover->rootObject()->findChild<QQuickItem *>(QStringLiteral("tabContent")));
        QVERIFY(
            !popover->rootObject()->findChild<QQuickItem *>(QStringLiteral("permissionsContent")));
        QCOMPARE(popover->height(), 480);
        shellRig.shell.hidePopover();
    }
};

QTEST_MAIN(TestTrayShellX11)
#include "TestTrayShellX11.moc"
