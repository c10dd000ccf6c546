#include "app/state/LocalDataAlerts.h"
#include "app/state/RecordingAlertPresenter.h"
#include "foundation/NotificationHub.h"
#include "foundation/SettingsStore.h"
#include "store/SQLiteStore.h"
#include "support/FakeClock.h"
#include "support/SmallDisk.h"

#include <QtTest>

#include <memory>

namespace {

Session runningSession(const FakeClock &clock)
{
    Session session;
    session.id = QUuid::createUuid();
    session.deviceId = QStringLiteral("DEVICE-1");
    session.projectId = QStringLiteral("project-1");
    session.projectName = QStringLiteral("Payroll");
    session.intervals = {{QUuid::createUuid(), clock.now(), std::nullopt}};
    return session;
}

} // namespace

// The banner's life on a real disk that fills up: the real SQLite store and preferences file on a
// small tmpfs of the test's own, filled to the last byte and then given its space back.
class TestCannotSaveOnFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void raisedOnceWhileFullAndGoneOnceWritesLand();
    void lostScreenshotsBannerGoesOnceTheFolderTakesWrites();
};

void TestCannotSaveOnFullDisk::raisedOnceWhileFullAndGoneOnceWritesLand()
{
    SmallDisk disk(QStringLiteral("1m"));
    if (!disk.isMounted())
        QSKIP("a small tmpfs cannot be mounted here (it needs root)");

    RecordingAlertPresenter boxes;
    LocalDataAlerts alerts(boxes);
    QSignalSpy raised(&alerts, &LocalDataAlerts::cannotSaveRaised);
    FakeClock clock;
    auto store = std::make_unique<SQLiteStore>(
        disk.filePath(QStringLiteral("zuvevivezid.sqlite")),
        [] { return QStringLiteral("global"); }, clock);
    SettingsStore settings(disk.filePath(QStringLiteral("preferences.json")));
    alerts.setPreferencesRetry([&settings] { settings.retryFailedWrite(); });
    Session session = runningSession(clock);
    store->saveActiveSession(session);
    settings.setInteger(QStringLiteral("mark"), 1);
    QCOMPARE(store->loadActiveSession(), std::optional<Session>(session));

    disk.fill();
    NotificationHub &hub = NotificationHub::instance();
    QSignalSpy databaseFailed(&hub, &NotificationHub::localDatabaseCannotBeWritten);
    QSignalSpy preferencesFailed(&hub, &NotificationHub::preferencesCannotBeWritten);

    // A session's worth of failures: every heartbeat mark, every save of the running row.
    for (int second = 1; second <= 20; ++second) {
        clock.advance(1.0);
        session.activityScore = second;
        store->saveActiveSession(session);
        settings.setInteger(QStringLiteral("mark"), second + 1);
        QCoreApplication::processEvents();
    }
    QCOMPARE(databaseFailed.size(), 1);
    QCOMPARE(preferencesFailed.size(), 1);
    QVERIFY(alerts.cannotSave());
    QCOMPARE(raised.size(), 1);
    QVERIFY(boxes.alerts().isEmpty());

    // Space comes back; the next writes land and the banner goes by itself, once both have.
    QSignalSpy databaseBack(&hub, &NotificationHub::localDatabaseCanBeWrittenAgain);
    QVERIFY(disk.free());
    clock.advance(1.0);
    session.activityScore = 99;
    store->saveActiveSession(session);
    QCOMPARE(databaseBack.size(), 1);
    QCoreApplication::processEvents();
    QVERIFY(alerts.cannotSave());
    // Nothing changes the preferences any more (the session has ended): they are written again
    // on their own.
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.cannotSave(), 30'000);
    QCOMPARE(SettingsStore(disk.filePath(QStringLiteral("preferences.json")))
                 .integer(QStringLiteral("mark")),
             21);
    QCOMPARE(raised.size(), 1);
    QVERIFY(alerts.cannotSaveText().isEmpty());
}

// Nothing runs once the space is back: no screenshot will show that the folder takes files again.
void TestCannotSaveOnFullDisk::lostScreenshotsBannerGoesOnceTheFolderTakesWrites()
{
    SmallDisk disk(QStringLiteral("1m"));
    if (!disk.isMounted())
        QSKIP("a small tmpfs cannot be mounted here (it needs root)");
    RecordingAlertPresenter boxes;
    LocalDataAlerts alerts(boxes);
    const QString captures = disk.filePath(QStringLiteral("captures"));
    QVERIFY(QDir().mkpath(captures));

    disk.fill();
    // As the capture service says it: a cycle's two screenshots found no room in the folder.
    Q_EMIT NotificationHub::instance().capturesCouldNotBeSaved(2, captures);
    // Still full when the folder is tried again: the banner stays.
    QTest::qWait(int(std::chrono::milliseconds(LocalDataAlerts::failedWriteRetryInterval).count()) +
                 500);
    QVERIFY(alerts.cannotSaveText().contains(QStringLiteral("2 screenshot(s)")));

    QVERIFY(disk.free());
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.cannotSave(), 30'000);
    QCOMPARE(QDir(captures).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

QTEST_GUILESS_MAIN(TestCannotSaveOnFullDisk)
#include "TestCannotSaveOnFullDisk.moc"
