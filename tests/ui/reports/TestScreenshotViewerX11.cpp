/*
 * Drives the real TrayShell on an X display, with dependencies built from ShellTestRig, a fake
 * report fetcher and ScreenServicesRig. The test opens the popover, switches to the screenshots
 * tab and opens the first segment's viewer. It then checks that the viewer takes the focus as a
 * transient child of the popover and that the popover survives the change of focus. Last, it
 * checks that closing the viewer hands the focus back to a popover that is still on screen.
 */
#include "ScreenshotReportFixture.h"
#include "api/report/ScreenshotReportCache.h"
#include "app/shell/ShellTestRig.h"
#include "app/shell/TrayShell.h"
#include "app/state/SessionManagerControl.h"
#include "support/TestEnvironment.h"
#include "ui/ScreenServicesRig.h"
#include "ui/reports/ScreenshotsServices.h"
#include "ui/reports/ScreenshotsViewModel.h"
#include "ui/root/RootViewModel.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// The screenshot viewer opened from the popover on a real X display: the popover, which closes
// when it loses the focus to another window, stays open under the viewer it owns.
class TestScreenshotViewerX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The X display check sits in initTestCase, so it runs ahead of every test in the class.
    void initTestCase() { ZUV_REQUIRE_X11(); }

    void viewerOverThePopoverKeepsItOpen()
    {
        ShellTestRig rig;
        FakeReportFetcher fetcher;
        ScreenshotReportCache cache;
        ScreenshotsServices services({*rig.appState, rig.sessionManager(), cache,
                                      fetcher.function(), [] { return std::optional<QString>(); },
                                      rig.engine.clock, TlsConfiguration()});
        // The fetcher's report is set before the popover opens and the tab is selected, so the tab
        // has hours to show once it asks.
        fetcher.immediateReport = ScreenshotReportFixture::day(1, QStringLiteral("https://x.test"));
        SessionManagerControl control(rig.sessionManager());
        ScreenServicesRig otherTabs(rig);
        TrayShell shell(TrayShell::Dependencies{*rig.appState,
                                                rig.sessionManager(),
                                                control,
                                                rig.random,
                                                {otherTabs.tracker, otherTabs.summary, services,
                                                 otherTabs.settings, otherTabs.signIn.services,
                                                 otherTabs.permissions},
                                                [] { return false; },
                                                [] {
                                                }});
        rig.finishRestore(true);
        rig.appState->setHasRequiredPermissions(true);

        shell.togglePopover();
        QQuickView *popover = shell.popover();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        // Waiting for the popover to become active, not merely exposed, makes the viewer's later
        // taking of the focus a real loss of focus for the popover.
        QVERIFY(QTest::qWaitFor([&] { return popover->isActive(); }));
        auto *model = popover->rootObject()->property("viewModel").value<RootViewModel *>();
        model->selectTab(static_cast<int>(MainTab::Screenshots));
        ScreenshotsViewModel *screen = nullptr;
        // The screenshots view appears only after the tab switch, so the search repeats until the
        // view exists and its view model has hours, which openSegment needs.
        QVERIFY(QTest::qWaitFor([&] {
            auto *view =
                popover->rootObject()->findChild<QQuickItem *>(QStringLiteral("screenshotsView"));
            screen = view ? view->property("viewModel").value<ScreenshotsViewModel *>() : nullptr;
            return screen && screen->hasHours();
        }));

        screen->openSegment(0, 0);
        QWindow *viewer = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            viewer = QGuiApplication::focusWindow();
            return viewer && viewer->objectName() == QLatin1String("screenshotViewer");
        }));
        // The viewer must name the popover as its transient parent, tying it to the window it
        // belongs to.
        QCOMPARE(viewer->transientParent(), popover);
        // Leaves time for a close on focus loss to happen before the popover's visibility is read.
        QTest::qWait(300);
        QVERIFY(shell.isPopoverVisible());

        // Closed by its button, it hands the focus back to the popover, which is still open.
        QVERIFY(QMetaObject::invokeMethod(viewer, "closeRequested"));
        // The view model's viewerGeneration returning to 0 marks the viewer as closed before the
        // focus is checked.
        QVERIFY(QTest::qWaitFor([&] { return screen->viewerGeneration() == 0; }));
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == popover; }));
        QTest::qWait(200);
        QVERIFY(shell.isPopoverVisible());
        shell.hidePopover();
    }
};

QTEST_MAIN(TestScreenshotViewerX11)
#include "TestScreenshotViewerX11.moc"
