/*
 * Opens the task menu of the not-tracking screen as a real popup on an X11 display and drives it
 * with XTest key events. MenuScene assembles a shell rig, a remote config holding the given
 * projects, a config refresh that replays that config, the tracker and root view models, and a
 * QQuickView of the root screen. Each test arms a 400 ms single-shot timer that inspects the open
 * QMenu, saves a picture, and then either picks an entry from the keyboard or closes the menu. It
 * also arms a 5 second timer that closes any leftover popup, and only then calls presentTaskMenu;
 * the checks after that call read what the first timer recorded. pickATaskAndTrackIt then starts,
 * pauses, resumes and stops tracking through the screen's buttons and reads the stored history.
 */
#include "app/shell/ShellTestRig.h"
#include "support/TestEnvironment.h"
#include "ui/ScreenServicesRig.h"
#include "ui/design/WD.h"
#include "ui/design/WDColorMath.h"
#include "ui/root/RootViewModel.h"
#include "ui/tracker/TaskMenuConfigRefresh.h"
#include "ui/tracker/TrackerIdleViewModel.h"
#include "ui/tracker/TrackerServices.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

// Last: the X11 headers define names that Qt's headers use.
#include "platform/XTestInjector.h"

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

// The task menu as a real X11 window over the popover: where it opens, how wide it is, and a
// choice made with the keyboard through XTest, then a session started, paused, resumed and
// stopped from the screens and found in the store with its task.
class TestTaskMenuX11 : public QObject
{
    Q_OBJECT

private:
    // The not-tracking screen in the popover with these tasks, placed on the display; the
    // refresh the menu starts answers with the same tasks.
    struct MenuScene
    {
        // Members are built in declaration order before this body runs: rig, config, source,
        // refresh, services, otherTabs, model, engine and view, so refresh and model already hold
        // references into the rig when the body configures it.
        explicit MenuScene(const QList<RemoteProject> &projects)
        {
            rig.finishRestore(true);
            rig.appState->setHasRequiredPermissions(true);
            config.projects = projects;
            rig.appState->setRemoteConfig(config);
            rig.sessionManager().applyConfig(config);
            // The refresh's fetch answers with this same config, so the tasks do not change when
            // the menu refreshes them.
            source.outcomes = {config};
            // The window takes the root item's size, not the other way round.
            view.setResizeMode(QQuickView::SizeViewToRootObject);
            view.setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&model)}});
            view.setSource(QUrl(
                QStringLiteral("qrc:/qt-project.org/imports/Zuvevivezid/Root/qml/RootView.qml")));
            view.setPosition(100, 80);
            view.show();
            view.requestActivate();
        }

        QQuickItem *field() const
        {
            return view.rootObject()->findChild<QQuickItem *>(QStringLiteral("taskField"));
        }
        // Reads the view model the QML idle screen holds, not one built here.
        TrackerIdleViewModel *idle() const
        {
            return view.rootObject()
                ->findChild<QQuickItem *>(QStringLiteral("trackerIdleView"))
                ->property("viewModel")
                .value<TrackerIdleViewModel *>();
        }

        ShellTestRig rig;
        // The constructor replaces this config's projects with the ones passed in.
        RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
        FakeRemoteConfigSource source;
        // The lambda gives the refresh a fixed host name.
        TaskMenuConfigRefresh refresh{{*rig.appState, rig.sessionManager(), source, [] {
                                           return QStringLiteral("acme.example");
                                       }}};
        TrackerServices services{
            {*rig.appState, rig.sessionManager(), rig.engine.settings, rig.random, refresh}};
        // Provides the other tabs' services that the root view model needs.
        ScreenServicesRig otherTabs{rig};
        RootViewModel model{RootViewModel::Dependencies{
            *rig.appState,
            rig.sessionManager(),
            rig.random,
            {services, otherTabs.summary, otherTabs.screenshots, otherTabs.settings,
             otherTabs.signIn.services, otherTabs.permissions},
            true}};
        // Declared last, so the view and then the engine are destroyed before the models and rig
        // they display.
        QQmlEngine engine;
        QQuickView view{&engine, nullptr};
    };

    // Never leave a menu open on the shared display.
    void closeAnyMenuLater()
    {
        // The lambda captures nothing and closes whatever popup is active when it fires, so a menu
        // left by a failed step closes too.
        QTimer::singleShot(5000, this, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
    }

private Q_SLOTS:
    void initTestCase() { ZUV_REQUIRE_X11(); }

    // Undoes the palette that aLongNameKeepsTheMenuNarrow sets per row.
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    void pickATaskAndTrackIt()
    {
        // Three projects; the menu adds No task above them, making four lines.
        MenuScene scene({{QStringLiteral("p1"), QStringLiteral("Website redesign")},
                         {QStringLiteral("p2"), QStringLiteral("Quarterly report")},
                         {QStringLiteral("p3"), QStringLiteral("R&D")}});
        ShellTestRig &rig = scene.rig;
        QQuickView &view = scene.view;
        FakeRemoteConfigSource &source = scene.source;
        QCOMPARE(view.status(), QQuickView::Ready);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300);

        QQuickItem *field = scene.field();
        QVERIFY(field);
        TrackerIdleViewModel *idle = scene.idle();
        QVERIFY(idle);

        // XTest sends the keys through the X server, so the popup receives them as real input.
        XTestInjector input;
        QVERIFY(input.isOpen());
        // The popover closes when it stops being the active window; the menu must not make it so.
        QVERIFY(QTest::qWaitFor([&] { return view.isActive(); }));
        bool activeWhileOpen = false;
        QRect menuGeometry;
        QStringList titles;
        QList<bool> marks;
        bool anyCheckBox = false;
        // Fires while presentTaskMenu below has the menu open; if no QMenu is active it records
        // nothing, and the checks after the call fail.
        QTimer::singleShot(400, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuGeometry = menu->geometry();
            // Read while the menu is open: the popover must still be the active window.
            activeWhileOpen = view.isActive();
            const QString folder =
                qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::currentPath()) +
                QStringLiteral("/rendered/tracker");
            QDir().mkpath(folder);
            menu->grab().save(folder + QStringLiteral("/task-menu-open.png"));
            // The title as drawn: what is left once the menu has read its mnemonic markers.
            for (const QAction *action : menu->actions()) {
                titles.append(action->iconText());
                // Records whether each line has an icon; only No task should.
                marks.append(!action->icon().isNull());
                // A checkable line draws a box unless its mark stands there.
                anyCheckBox = anyCheckBox || (action->isCheckable() && action->icon().isNull());
            }
            // "No task" is highlighted first; one step down is the first task.
            input.keyTap(XK_Down);
            input.keyTap(XK_Down);
            // Return picks Website redesign, project p1, which the checks below expect as the
            // selected project.
            input.keyTap(XK_Return);
        });
        closeAnyMenuLater();
        // Opens the menu under the field; the timer above runs while it is open.
        idle->presentTaskMenu(field);

        QCOMPARE(titles, (QStringList{QStringLiteral("No task"), QStringLiteral("Website redesign"),
                                      QStringLiteral("Quarterly report"), QStringLiteral("R&D")}));
        QCOMPARE(marks, (QList<bool>{true, false, false, false}));
        QVERIFY(!anyCheckBox);
        const QPoint fieldBottomLeft = field->mapToGlobal(QPointF(0, field->height())).toPoint();
        // At least the field's width rounded down, so a field 250.6 wide allows a menu 250 wide.
        QVERIFY2(
            menuGeometry.width() >= qFloor(field->width()),
            qPrintable(QStringLiteral("%1 < %2").arg(menuGeometry.width()).arg(field->width())));
        // The menu's top-left lies 6 px below the field's bottom-left in global coordinates; a
        // field at 120,300 that is 36 high puts the menu at 120,342.
        QCOMPARE(menuGeometry.topLeft(), fieldBottomLeft + QPoint(0, 6));
        QVERIFY(activeWhileOpen);
        QCOMPARE(rig.sessionManager().selectedProjectId(), QStringLiteral("p1"));
        QCOMPARE(idle->taskTitle(), QStringLiteral("Website redesign"));
        // Opening the menu caused exactly one fetch from the fake source.
        QCOMPARE(source.fetches, 1);

        auto button = [&](const char *name) {
            return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        // invokeMethod emits the QML clicked signal directly, without pointer input.
        QMetaObject::invokeMethod(button("startTrackingButton"), "clicked");
        QVERIFY(rig.sessionManager().isTracking());
        // Each state change swaps the buttons; waiting for the next one to exist keeps the clicks
        // in order.
        QVERIFY(QTest::qWaitFor([&] { return button("pauseButton") != nullptr; }));
        QMetaObject::invokeMethod(button("pauseButton"), "clicked");
        QVERIFY(rig.sessionManager().isPaused());
        QVERIFY(QTest::qWaitFor([&] { return button("resumeButton") != nullptr; }));
        QMetaObject::invokeMethod(button("resumeButton"), "clicked");
        QVERIFY(!rig.sessionManager().isPaused());
        QVERIFY(QTest::qWaitFor([&] { return button("stopButton") != nullptr; }));
        QMetaObject::invokeMethod(button("stopButton"), "clicked");
        QVERIFY(!rig.sessionManager().isTracking());
        QVERIFY(QTest::qWaitFor([&] { return button("startTrackingButton") != nullptr; }));

        // Exactly one stopped session is stored, under the chosen task's name.
        const QList<SQLiteStore::SessionSummaryRow> history = rig.engine.storedHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().projectName, QStringLiteral("Website redesign"));
    }

    void aLongNameKeepsTheMenuNarrow_data()
    {
        QTest::addColumn<QString>("paletteId");
        QTest::addColumn<int>("nameLength");
        // Two palettes with ten thousand characters, and one row with eighty; every name is made
        // of the letter W.
        QTest::newRow("pink, a name of ten thousand characters") << "pink" << 10000;
        QTest::newRow("black, a name of ten thousand characters") << "black" << 10000;
        QTest::newRow("pink, a name of eighty wide letters") << "pink" << 80;
    }

    // A very long task name is cut short with an ellipsis; the menu stays about the window's
    // width and in the palette's colours, dark under a dark one.
    void aLongNameKeepsTheMenuNarrow()
    {
        QFETCH(QString, paletteId);
        QFETCH(int, nameLength);
        WD::setPalette(WDPalette::byID(paletteId));
        const QString longName = QString(nameLength, QLatin1Char('W'));
        MenuScene scene(
            {{QStringLiteral("p1"), QStringLiteral("Payroll")}, {QStringLiteral("p2"), longName}});
        QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
        QTest::qWait(300);
        QQuickItem *field = scene.field();
        QVERIFY(field && scene.idle());

        QRect menuGeometry;
        QStringList titles;
        QPalette menuPalette;
        QTimer::singleShot(400, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuGeometry = menu->geometry();
            menuPalette = menu->palette();
            for (const QAction *action : menu->actions())
                titles.append(action->iconText());
            const QString folder =
                qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::currentPath()) +
                QStringLiteral("/rendered/tracker");
            QDir().mkpath(folder);
            menu->grab().save(folder + QStringLiteral("/task-menu-long-name-") + paletteId +
                              QStringLiteral(".png"));
            // Closes the menu itself, so presentTaskMenu returns without a pick.
            menu->close();
        });
        closeAnyMenuLater();
        scene.idle()->presentTaskMenu(field);

        QCOMPARE(titles.size(), 3);
        QCOMPARE(titles.at(1), QStringLiteral("Payroll"));
        // The third line, after No task and Payroll, must end in an ellipsis (U+2026) and be
        // shorter than the name; a failure prints its first 40 characters.
        QVERIFY2(titles.at(2).endsWith(QChar(0x2026)) && titles.at(2).size() < nameLength,
                 qPrintable(titles.at(2).left(40)));
        QVERIFY(menuGeometry.width() >= qFloor(field->width()));
        // The name's room, plus the mark and the menu's own margins.
        const int widest = TrackerIdleViewModel::menuTextWidthLimit(field->width()) + 120;
        // With a limit of 300 the menu may be at most 420 wide.
        QVERIFY2(menuGeometry.width() <= widest,
                 qPrintable(QStringLiteral("%1 > %2").arg(menuGeometry.width()).arg(widest)));
        const QColor window = menuPalette.color(QPalette::Window);
        // 4.5 is the WCAG contrast minimum for normal text.
        QVERIFY2(WDColorMath::contrastRatio(menuPalette.color(QPalette::WindowText), window) >= 4.5,
                 qPrintable(window.name()));
        // A background counts as dark when white contrasts with it more than black does; this must
        // agree with the palette's isDark.
        const bool dark = WDColorMath::contrastRatio(window, Qt::black) <
                          WDColorMath::contrastRatio(window, Qt::white);
        QCOMPARE(dark, WDPalette::byID(paletteId).isDark);
    }
};

QTEST_MAIN(TestTaskMenuX11)
#include "TestTaskMenuX11.moc"
