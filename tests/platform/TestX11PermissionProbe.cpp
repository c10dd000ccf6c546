/*
 * Checks X11PermissionProbe and a PermissionService built without a probe. On a working X display
 * both must grant; with DISPLAY unset, or naming a display nobody serves, both must deny.
 */
#include "platform/PermissionService.h"
#include "platform/x11/X11PermissionProbe.h"
#include "support/TestEnvironment.h"

#include <QtTest>

class TestX11PermissionProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grantedOnTheXDisplay();
    void deniedWithoutADisplay_data();
    void deniedWithoutADisplay();
};

void TestX11PermissionProbe::grantedOnTheXDisplay()
{
    ZUV_REQUIRE_X11();
    PermissionService permissions;
    X11PermissionProbe probe;
    QVERIFY(probe.canListenToInput());
    QVERIFY(probe.canCaptureScreen());
    QVERIFY(permissions.hasInputMonitoringPermission());
    QVERIFY(permissions.hasScreenRecordingPermission());
    QVERIFY(permissions.requestInputMonitoringPermissionIfNeeded());
}

void TestX11PermissionProbe::deniedWithoutADisplay_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("no DISPLAY (e.g. plain Wayland)") << QByteArray();
    // A display number with no server behind it, so a connection is tried and fails.
    QTest::newRow("a display nobody serves") << QByteArray(":4711");
}

void TestX11PermissionProbe::deniedWithoutADisplay()
{
    QFETCH(QByteArray, display);
    // qgetenv returns a null array for an unset variable, which the restore below tells apart in
    // order to unset it again.
    const QByteArray saved = qgetenv("DISPLAY");
    if (display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
    PermissionService permissions;
    X11PermissionProbe probe;
    const bool input = probe.canListenToInput();
    const bool screen = probe.canCaptureScreen();
    const bool serviceInput = permissions.hasInputMonitoringPermission();
    const bool serviceScreen = permissions.hasScreenRecordingPermission();
    // DISPLAY is restored before any QVERIFY, since a failing check returns at once and would
    // leave the changed value for later tests.
    if (saved.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", saved);
    QVERIFY(!input);
    QVERIFY(!screen);
    QVERIFY(!serviceInput);
    QVERIFY(!serviceScreen);
}

QTEST_GUILESS_MAIN(TestX11PermissionProbe)
#include "TestX11PermissionProbe.moc"
