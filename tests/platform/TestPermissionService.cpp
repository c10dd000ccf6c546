/*
 * Tests PermissionService against a FakePermissionProbe it shares with the test. Flipping the
 * fake's allowed flags, or reading its check counter, shows how and when the service consults the
 * probe. LogCapture collects the service's log lines, which the cases count or search to see what
 * was checked, requested or skipped. The static members are called directly. The settings openers
 * and the screen-recording offer report no support. The advice texts name a package from a desktop
 * name, or a cause from an input refusal.
 */
#include "platform/PermissionService.h"
#include "support/LogCapture.h"
#include "support/platform/FakePermissionProbe.h"

#include <QtTest>

class TestPermissionService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksAskTheProbe();
    void requestWhenGrantedDoesNotCountAsARequest();
    void requestIsMadeOncePerLaunch();
    void settingsReportFailure();
    void noScreenSharingServiceNamesThePackage_data();
    void noScreenSharingServiceNamesThePackage();
    void inputAdviceNamesTheCause_data();
    void inputAdviceNamesTheCause();
};

void TestPermissionService::checksAskTheProbe()
{
    // The probe is shared, so changes the test makes to it after construction are seen by the
    // service on its next call.
    auto probe = std::make_shared<FakePermissionProbe>();
    PermissionService permissions(probe);
    LogCapture log;
    // The fake grants both at first, as nothing is set on it before these calls.
    QVERIFY(permissions.hasInputMonitoringPermission());
    QVERIFY(permissions.hasScreenRecordingPermission());
    QVERIFY(log.contains(QStringLiteral("Input monitoring: check = Granted")));
    probe->inputAllowed = false;
    probe->screenAllowed = false;
    QVERIFY(!permissions.hasInputMonitoringPermission());
    QVERIFY(!permissions.hasScreenRecordingPermission());
    QVERIFY(log.contains(QStringLiteral("Input monitoring: check = Denied")));
}

void TestPermissionService::requestWhenGrantedDoesNotCountAsARequest()
{
    auto probe = std::make_shared<FakePermissionProbe>();
    PermissionService permissions(probe);
    QVERIFY(permissions.requestInputMonitoringPermissionIfNeeded());
    // Both calls answer true straight from the check.
    QVERIFY(permissions.requestInputMonitoringPermissionIfNeeded());
    // Denied later: the first request is still made, since none was made before.
    probe->inputAllowed = false;
    LogCapture log;
    QVERIFY(!permissions.requestInputMonitoringPermissionIfNeeded());
    // A request logs its own line with lowercase "denied", apart from the check's "Denied".
    QVERIFY(log.contains(QStringLiteral("Input monitoring: request = denied")));
}

void TestPermissionService::requestIsMadeOncePerLaunch()
{
    auto probe = std::make_shared<FakePermissionProbe>();
    probe->inputAllowed = false;
    PermissionService permissions(probe);
    LogCapture log;
    QVERIFY(!permissions.requestInputMonitoringPermissionIfNeeded());
    const int checksAfterFirst = probe->inputChecks;
    QCOMPARE(checksAfterFirst, 2); // the check, then the request
    QVERIFY(!permissions.requestInputMonitoringPermissionIfNeeded());
    // inputChecks is read with load(), so it is an atomic counter; one more than before means the
    // second call checked but made no request.
    QCOMPARE(probe->inputChecks.load(), checksAfterFirst + 1); // only the check
    // Across both calls only one request line is logged; the second call logs a skip instead.
    QCOMPARE(log.count(QStringLiteral("Input monitoring: request =")), 1);
    QVERIFY(log.contains(QStringLiteral("skipped (already prompted this launch)")));
    // Granted later (say the display server came back): the check answers at once.
    probe->inputAllowed = true;
    // The check comes before the once-per-launch rule, so a grant found later returns true even
    // after the prompt was spent.
    QVERIFY(permissions.requestInputMonitoringPermissionIfNeeded());
}

void TestPermissionService::settingsReportFailure()
{
    LogCapture log;
    // Both openers are static and return false here, each logging one line that names the missing
    // page.
    QVERIFY(!PermissionService::openScreenRecordingSettings());
    QVERIFY(!PermissionService::openInputMonitoringSettings());
    // Nothing can ask for the screen on X11, so no row offers to.
    QVERIFY(!PermissionService::canAskForScreenRecording());
    QCOMPARE(log.count(QStringLiteral("no screen recording settings page")), 1);
    QCOMPARE(log.count(QStringLiteral("no input monitoring settings page")), 1);
}

void TestPermissionService::noScreenSharingServiceNamesThePackage_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("named");
    QTest::newRow("GNOME") << QStringLiteral("GNOME") << QStringLiteral("xdg-desktop-portal-gnome");
    // A colon-separated name with a prefix must still match the desktop after the colon; this row
    // also checks that "install" comes right before the package.
    QTest::newRow("Ubuntu's GNOME")
        << QStringLiteral("ubuntu:GNOME") << QStringLiteral("install xdg-desktop-portal-gnome");
    QTest::newRow("KDE") << QStringLiteral("KDE") << QStringLiteral("xdg-desktop-portal-kde");
    QTest::newRow("sway") << QStringLiteral("sway") << QStringLiteral("xdg-desktop-portal-wlr");
    // An unknown name and an unset one get generic wording that names no specific package.
    QTest::newRow("unknown") << QStringLiteral("Frobnicator")
                             << QStringLiteral("your desktop's xdg-desktop-portal backend");
    QTest::newRow("unset") << QString() << QStringLiteral("your desktop's xdg-desktop-portal");
}

void TestPermissionService::noScreenSharingServiceNamesThePackage()
{
    QFETCH(QString, desktop);
    QFETCH(QString, named);
    // The advice is static, so each row needs no service or probe.
    const QString advice = PermissionService::noScreenSharingServiceAdvice(desktop);
    QVERIFY2(advice.startsWith(QStringLiteral("No screen-sharing service is installed: install ")),
             qPrintable(advice));
    QVERIFY2(advice.contains(named), qPrintable(advice));
    // No "Open" anywhere: the advice offers installing, not a settings page to open.
    QVERIFY(!advice.contains(QStringLiteral("Open")));
}

void TestPermissionService::inputAdviceNamesTheCause_data()
{
    using Refusal = PermissionProbe::InputRefusal;
    // The enum is carried as an int in the data table and cast back in the test.
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("blamesAccess");
    // With no devices to read, the advice names their absence and not access; refused and unknown
    // refusals both blame access.
    QTest::newRow("no devices") << static_cast<int>(Refusal::NoDevices)
                                << QStringLiteral("no keyboard or mouse") << false;
    QTest::newRow("refused") << static_cast<int>(Refusal::DevicesRefused)
                             << QStringLiteral("may not read the keyboards and mice") << true;
    QTest::newRow("unknown") << static_cast<int>(Refusal::Unknown)
                             << QStringLiteral("may not read the keyboards and mice") << true;
}

void TestPermissionService::inputAdviceNamesTheCause()
{
    QFETCH(int, refusal);
    QFETCH(QString, cause);
    QFETCH(bool, blamesAccess);
    const QString advice =
        PermissionService::inputAdviceFor(static_cast<PermissionProbe::InputRefusal>(refusal));
    QVERIFY2(advice.contains(cause), qPrintable(advice));
    // A machine without devices gains nothing from group membership.
    QCOMPARE(advice.contains(QStringLiteral("input access rule")), blamesAccess);
    QCOMPARE(advice.contains(QStringLiteral("\u201cinput\u201d group")), blamesAccess);
}

QTEST_GUILESS_MAIN(TestPermissionService)
#include "TestPermissionService.moc"
