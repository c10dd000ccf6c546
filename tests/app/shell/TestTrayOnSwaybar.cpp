#include "app/shell/GlyphContrast.h"
#include "app/shell/PanelWatcher.h"
#include "app/shell/ShellTestRig.h"
#include "app/shell/TrayMenuOpener.h"
#include "app/shell/TrayShell.h"
#include "app/state/SessionManagerControl.h"
#include "platform/tray/StatusNotifierItem.h"
#include "platform/tray/SwayIpc.h"
#include "ui/ScreenServicesRig.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The shell's tray item on swaybar's own watcher, in the headless sway session the run started
// (with a bar whose background ZUV_SWAY_BAR names), on Qt's Wayland platform. Takes pictures of
// the bar, for a person to look at, under the build folder's rendered/tray/.
class TestTrayOnSwaybar : public QObject
{
    Q_OBJECT

private:
    struct ShellOnTheBar
    {
        ShellOnTheBar()
            : control(rig.sessionManager())
            , shell(TrayShell::Dependencies{*rig.appState,
                                            rig.sessionManager(),
                                            control,
                                            rig.random,
                                            screens.screens(),
                                            {},
                                            [] {
                                            }})
        {}

        ShellTestRig rig;
        SessionManagerControl control;
        ScreenServicesRig screens{rig};
        TrayShell shell;
    };

    static QStringList registeredItems()
    {
        QDBusInterface watcher(QString::fromLatin1(StatusNotifierItem::watcherService),
                               QString::fromLatin1(StatusNotifierItem::watcherPath),
                               QString::fromLatin1(StatusNotifierItem::watcherService));
        return watcher.property("RegisteredStatusNotifierItems").toStringList();
    }

    // A part of the output as sway shows it.
    static QImage picture(const QString &file, const QRect &area)
    {
        QProcess grim;
        grim.start(QStringLiteral("grim"), {QStringLiteral("-g"),
                                            QStringLiteral("%1,%2 %3x%4")
                                                .arg(area.x())
                                                .arg(area.y())
                                                .arg(area.width())
                                                .arg(area.height()),
                                            file});
        if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
            return {};
        return QImage(file);
    }

    // The area under the bar of the workspace below a point.
    static QRect underTheBar(const QPoint &point)
    {
        const std::optional<QByteArray> workspaces =
            SwayIpc::request(SwayIpc::socketPath(), SwayIpc::getWorkspaces, {});
        return workspaces ? SwayIpc::workspaceAreaAt(*workspaces, point) : QRect();
    }

    // The right end of the bar along the top of the output, where the tray sits, and nothing
    // under the bar.
    static QImage barPicture(const QString &file)
    {
        const int barHeight = underTheBar(QPoint(1200, 0)).top();
        return barHeight > 0 ? picture(file, QRect(1080, 0, 200, barHeight)) : QImage();
    }

    static QString folder()
    {
        const QString path =
            qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::tempPath()) + "/rendered/tray";
        QDir().mkpath(path);
        return path;
    }

    static QString shade()
    {
        return qEnvironmentVariable("ZUV_SWAY_BAR_SHADE", QStringLiteral("bar"));
    }

    static QJsonObject nodeTitled(const QJsonObject &node, const QString &title)
    {
        if (node.value(QStringLiteral("name")).toString().startsWith(title))
            return node;
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
                const QJsonObject found = nodeTitled(child.toObject(), title);
                if (!found.isEmpty())
                    return found;
            }
        }
        return {};
    }

    // The window's node in sway's tree (its rectangle, whether it floats), or none.
    static QJsonObject swayWindow(const QString &title)
    {
        const std::optional<QByteArray> tree =
            SwayIpc::request(SwayIpc::socketPath(), 4 /* GET_TREE */, {});
        return tree ? nodeTitled(QJsonDocument::fromJson(*tree).object(), title) : QJsonObject();
    }

    static QRect rectOf(const QJsonObject &node)
    {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        return QRect(rect.value(QStringLiteral("x")).toInt(),
                     rect.value(QStringLiteral("y")).toInt(),
                     rect.value(QStringLiteral("width")).toInt(),
                     rect.value(QStringLiteral("height")).toInt());
    }

    static void requireItemOnTheBar(TrayShell &shell)
    {
        shell.install();
        StatusNotifierItem *item = shell.statusNotifierItem();
        QVERIFY(item != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(item->isRegistered(), 10000);
        QTRY_VERIFY(registeredItems().join(QLatin1Char(' ')).contains(item->serviceName()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZUV_WAYLAND_DESKTOP") != QLatin1String("sway"))
            QSKIP("runs inside the headless sway session (scripts/with-wayland-desktop.sh)");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        // swaybar starts its watcher once it is up.
        QTRY_VERIFY_WITH_TIMEOUT(StatusNotifierItem::watcherRuns(QDBusConnection::sessionBus()),
                                 15000);
    }

    // Every state's glyph reads at 3:1 on the bar, dark or light.
    void swaybarShowsTheShellsItem()
    {
        ShellOnTheBar bar;
        requireItemOnTheBar(bar.shell);
        if (QTest::currentTestFailed())
            return;
        StatusNotifierItem *item = bar.shell.statusNotifierItem();
        const QColor barColour(qEnvironmentVariable("ZUV_SWAY_BAR", QStringLiteral("#000000")));
        // The bar draws the glyph at 16 pixels or so: a few dozen pixels of it stand out from the
        // bar where it reads; a smudge of a few is no glyph.
        constexpr int readableGlyph = 20;

        QTest::qWait(1500);
        const QImage idle = barPicture(folder() + "/swaybar-" + shade() + "-not-tracking.png");
        QVERIFY2(!idle.isNull(), "grim took no picture of the bar");
        QVERIFY2(GlyphContrast::readablePixels(idle, barColour) >= readableGlyph,
                 "the glyph of no tracking does not read on the bar");

        SessionManager &engine = bar.rig.sessionManager();
        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        bar.rig.engine.clock.advance(2 * 3600.0 + 17 * 60.0);
        QTRY_COMPARE(item->label(), QStringLiteral("02:17"));

        // Give the bar a moment to fetch and draw the new icon.
        QTest::qWait(1500);
        const QImage tracking = barPicture(folder() + "/swaybar-" + shade() + ".png");
        QVERIFY2(!tracking.isNull(), "grim took no picture of the bar");
        // The glyph is green while tracking, or orange once the untouched hours count as idle:
        // coloured either way, and readable on any bar.
        bool coloured = false;
        for (int y = 0; y < tracking.height(); ++y) {
            for (int x = 0; x < tracking.width(); ++x) {
                const QColor pixel = tracking.pixelColor(x, y);
                coloured |= pixel.hsvSaturation() > 150 && pixel.value() > 150;
            }
        }
        QVERIFY2(coloured, "the bar shows no coloured glyph");
        QVERIFY2(GlyphContrast::readablePixels(tracking, barColour) >= readableGlyph,
                 "the tracking glyph does not read on the bar");
        engine.stopTracking(std::nullopt);
    }

    // swaybar draws no exported menu: its right click asks the item for it, with the pointer's
    // place on the desktop. The menu opens there, under the bar, whether a window is open or not.
    void theMenuOpensAtThePointer_data()
    {
        QTest::addColumn<bool>("windowOpen");
        QTest::newRow("no window open") << false;
        QTest::newRow("the window open") << true;
    }

    void theMenuOpensAtThePointer()
    {
        QFETCH(bool, windowOpen);
        ShellOnTheBar bar;
        requireItemOnTheBar(bar.shell);
        if (QTest::currentTestFailed())
            return;
        QQuickView *window = bar.shell.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (!windowOpen) {
            window->hide();
            QTRY_VERIFY(swayWindow(QString::fromLatin1(TrayShell::windowTitle)).isEmpty());
        }

        // As swaybar calls it, from a connection of its own: a click at the top right.
        const QPoint pointer(1200, 10);
        QDBusConnection panel = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                              QStringLiteral("swaybar-like"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            bar.shell.statusNotifierItem()->serviceName(),
            QString::fromLatin1(StatusNotifierItem::objectPath),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ContextMenu"));
        call << pointer.x() << pointer.y();
        const QDBusPendingCall answer = panel.asyncCall(call);
        QTRY_VERIFY(answer.isFinished());
        QVERIFY2(!answer.isError(), qPrintable(answer.error().message()));

        QMenu *menu = bar.shell.trayMenuOpener()->menu();
        QTRY_VERIFY(menu->isVisible());
        const QRect area = underTheBar(pointer);
        QVERIFY(area.top() > 0);
        // A window of its own, floating just under the bar, across the pointer's column.
        QJsonObject node;
        QTRY_VERIFY_WITH_TIMEOUT(
            (node = swayWindow(TrayMenuOpener::windowTitle()),
             node.value(QStringLiteral("type")).toString() == QLatin1String("floating_con") &&
                 rectOf(node).top() < area.top() + 10),
            5000);
        const QRect placed = rectOf(node);
        QVERIFY2(placed.top() >= area.top(), "the menu is under the bar");
        QVERIFY(placed.left() <= pointer.x() && pointer.x() <= placed.right());
        QVERIFY(placed.right() <= area.right());
        QCOMPARE(placed.size(), menu->size());
        // Drawn there: the entries' text stands out from the menu's background.
        QTest::qWait(300);
        const QImage shown = picture(folder() + "/swaybar-" + shade() + "-menu.png", placed);
        QVERIFY2(!shown.isNull(), "grim took no picture of the menu");
        QVERIFY(GlyphContrast::readablePixels(shown, menu->palette().color(QPalette::Window)) > 50);

        // Choosing an entry runs its command and closes the menu, as a menu does.
        QAction *settings = bar.shell.settingsAction();
        QSignalSpy chosen(settings, &QAction::triggered);
        QTest::mouseMove(menu, menu->actionGeometry(settings).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(settings).center());
        QTRY_COMPARE(chosen.count(), 1);
        QVERIFY(!menu->isVisible());
        QTRY_VERIFY2(swayWindow(TrayMenuOpener::windowTitle()).isEmpty(),
                     QJsonDocument(swayWindow(TrayMenuOpener::windowTitle())).toJson().constData());
    }

    // Started before the bar (sway's own is ended first, by the process id the bus gives for
    // its watcher): the bar takes the item within a few seconds of coming up, and again after a
    // restart.
    void theItemFollowsTheBar()
    {
        const uint swaysBar = QDBusConnection::sessionBus().interface()->servicePid(
            QString::fromLatin1(StatusNotifierItem::watcherService));
        QVERIFY(swaysBar > 0 && ::kill(static_cast<pid_t>(swaysBar), SIGTERM) == 0);
        QProcess ownBar;
        ownBar.setProgram(QStringLiteral("swaybar"));
        ownBar.setArguments({QStringLiteral("-s"), SwayIpc::socketPath(), QStringLiteral("-b"),
                             QStringLiteral("bar-0")});
        QVERIFY(PanelWatcher::restart(ownBar));
        ShellOnTheBar bar;
        bar.shell.install();
        QVERIFY(bar.shell.statusNotifierItem() == nullptr);
        QVERIFY2(PanelWatcher::restart(ownBar, &bar.shell, 15000), "started late");
        QVERIFY2(PanelWatcher::restart(ownBar, &bar.shell, 15000), "restarted");
    }
};

QTEST_MAIN(TestTrayOnSwaybar)
#include "TestTrayOnSwaybar.moc"
