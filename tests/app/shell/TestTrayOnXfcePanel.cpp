#include "app/shell/GlyphContrast.h"
#include "app/shell/PanelWatcher.h"
#include "app/shell/ShellTestRig.h"
#include "app/shell/TrayShell.h"
#include "app/state/SessionManagerControl.h"
#include "platform/tray/StatusNotifierItem.h"
#include "ui/ScreenServicesRig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

// The shell's tray item on XFCE's own panel (its status tray is the watcher), on a display, a
// session bus and a configuration folder of the suite's own (see CMakeLists.txt). The panel holds
// the tray alone, dark or light as ZUV_XFCE_PANEL_SHADE says, and tells no item its colour: the
// glyph of every state reads on it at 3:1.
class TestTrayOnXfcePanel : public QObject
{
    Q_OBJECT

private:
    static constexpr int panelHeight = 26;

    // The panel's strip along the top of the screen (its commonest colour is the panel's),
    // kept under the build folder's rendered/tray/ for a person to look at.
    static QImage panelPicture(const QString &name)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QImage picture =
            screen->grabWindow(0, 0, 0, screen->geometry().width(), panelHeight).toImage();
        const QString folder = qEnvironmentVariable("ZUV_TEST_BINARY_DIR") + "/rendered/tray";
        if (QDir().mkpath(folder))
            picture.save(QStringLiteral("%1/xfce-%2-%3.png").arg(folder, shade(), name));
        return picture;
    }

    static QString shade() { return qEnvironmentVariable("ZUV_XFCE_PANEL_SHADE"); }

    // The pixels the item added to the empty panel (its handles stay out) that read at 3:1.
    static int readableAdded(const QImage &empty, const QImage &shown, const QColor &panel)
    {
        QImage added = shown.convertToFormat(QImage::Format_RGB32);
        const QImage before = empty.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < added.height(); ++y) {
            for (int x = 0; x < added.width(); ++x) {
                if (added.pixel(x, y) == before.pixel(x, y))
                    added.setPixel(x, y, panel.rgb());
            }
        }
        return GlyphContrast::readablePixels(added, panel);
    }

    // The smallest rectangle holding every pixel that differs between two pictures of one size.
    static QRect changedArea(const QImage &before, const QImage &after)
    {
        const QImage first = before.convertToFormat(QImage::Format_RGB32);
        const QImage second = after.convertToFormat(QImage::Format_RGB32);
        QRect changed;
        for (int y = 0; y < second.height(); ++y) {
            for (int x = 0; x < second.width(); ++x) {
                if (first.pixel(x, y) != second.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
            }
        }
        return changed;
    }

    static bool xdotool(const QStringList &arguments)
    {
        QProcess input;
        input.start(QStringLiteral("xdotool"), arguments);
        return input.waitForFinished(5000) && input.exitCode() == 0;
    }

    // A top panel with the status tray alone, read on the panel's first start.
    static bool writePanelLayout(bool dark)
    {
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/xfce4/panel";
        QDir().mkpath(folder);
        QFile layout(folder + "/default.xml");
        if (!layout.open(QIODevice::WriteOnly))
            return false;
        layout.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="%1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="%2"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)")
                         .arg(dark ? "true" : "false")
                         .arg(panelHeight)
                         .toUtf8());
        return true;
    }

    QProcess m_panel;

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xfce4-panel")).isEmpty())
            QSKIP("xfce4-panel is not installed (scripts/install-deps.sh --tests)");
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
        QVERIFY(!StatusNotifierItem::watcherRuns(QDBusConnection::sessionBus()));
        QVERIFY(writePanelLayout(shade() != QLatin1String("light")));
        m_panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_panel.start(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
        QVERIFY(m_panel.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(StatusNotifierItem::watcherRuns(QDBusConnection::sessionBus()),
                                 20000);
    }

    void cleanupTestCase()
    {
        m_panel.terminate();
        m_panel.waitForFinished(5000);
    }

    void everyStateReadsOnThePanel()
    {
        // The panel without the item: its colour.
        QTest::qWait(1000);
        const QImage empty = panelPicture(QStringLiteral("empty"));
        const QColor panel = GlyphContrast::commonestColour(empty);
        const bool dark = shade() != QLatin1String("light");
        QVERIFY2((panel.lightness() < 128) == dark, qPrintable(panel.name()));

        ShellTestRig rig;
        SessionManagerControl control(rig.sessionManager());
        ScreenServicesRig screens(rig);
        TrayShell shell(TrayShell::Dependencies{
            *rig.appState, rig.sessionManager(), control, rig.random, screens.screens(), {}, [] {
            }});
        shell.install();
        QVERIFY(shell.statusNotifierItem() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(shell.statusNotifierItem()->isRegistered(), 10000);
        shell.mainWindow()->hide();

        // The panel draws the glyph at 16 pixels: a few dozen pixels of it stand out from the
        // panel where it reads; a smudge of a few is no glyph.
        constexpr int readableGlyph = 20;
        QTest::qWait(2000);
        const int idle = readableAdded(empty, panelPicture(QStringLiteral("not-tracking")), panel);
        QVERIFY2(idle >= readableGlyph, qPrintable(QString::number(idle)));

        SessionManager &engine = rig.sessionManager();
        engine.applyConfig(EngineFixture::config(QStringLiteral("ask"), false));
        engine.startTracking(RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        QTRY_COMPARE(shell.currentTint(), MenuBarIconTint::Tracking);
        QTest::qWait(2000);
        const int tracking = readableAdded(empty, panelPicture(QStringLiteral("tracking")), panel);
        QVERIFY2(tracking >= readableGlyph, qPrintable(QString::number(tracking)));
        engine.stopTracking(std::nullopt);

        // XFCE's panel draws the exported menu itself: a right click on the icon, with no window
        // of the application open, opens it at the pointer, under the panel.
        const QRect icon = changedArea(empty, panelPicture(QStringLiteral("menu-before")));
        QVERIFY(!icon.isEmpty());
        QScreen *screen = QGuiApplication::primaryScreen();
        const QImage before = screen->grabWindow(0).toImage();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                         QString::number(icon.center().y()), QStringLiteral("click"),
                         QStringLiteral("3")}));
        QRect menu;
        QImage after;
        QTRY_VERIFY((after = screen->grabWindow(0).toImage(), menu = changedArea(before, after),
                     menu.height() > panelHeight));
        after.save(qEnvironmentVariable("ZUV_TEST_BINARY_DIR") + "/rendered/tray/xfce-" + shade() +
                   "-menu.png");
        QVERIFY2(menu.top() <= panelHeight + 4 && menu.left() <= icon.center().x() + 4 &&
                     menu.right() >= icon.center().x(),
                 qPrintable(QStringLiteral("menu at %1,%2").arg(menu.x()).arg(menu.y())));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    }

    // Started before the panel: the panel's tray takes the item within a few seconds of coming
    // up, and again after a restart.
    void theItemFollowsThePanel()
    {
        QVERIFY(PanelWatcher::restart(m_panel));
        ShellTestRig rig;
        SessionManagerControl control(rig.sessionManager());
        ScreenServicesRig screens(rig);
        TrayShell shell(TrayShell::Dependencies{
            *rig.appState, rig.sessionManager(), control, rig.random, screens.screens(), {}, [] {
            }});
        shell.install();
        QVERIFY(shell.statusNotifierItem() == nullptr);
        QVERIFY2(PanelWatcher::restart(m_panel, &shell, 20000), "started late");
        QVERIFY2(PanelWatcher::restart(m_panel, &shell, 20000), "restarted");
    }
};

QTEST_MAIN(TestTrayOnXfcePanel)
#include "TestTrayOnXfcePanel.moc"
