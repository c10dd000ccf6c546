/*
 * Tests `ForceUpdateResponder`, which answers a force-update decision by telling the tracking
 * engine and surfacing a window. `answers` calls a responder directly against a
 * `FakeTrackingEngine` and a `WindowRecord` whose hooks count activations and raises.
 * `forcedUpdateStopsTrackingOnce` installs a responder on a real `SessionManager` through
 * `SessionManagerControl` and drives it with `evaluateClientVersion`. There, a forced version must
 * stop a running session once, and again only after being lifted. The scheduler, config source and
 * alert presenter are members shared by every test function, and `makeState` builds each
 * `AppStateManager` with a restore that always succeeds.
 */
#include "app/state/AppStateManager.h"
#include "app/state/AppVersion.h"
#include "app/state/FakeDelayScheduler.h"
#include "app/state/FakeRemoteConfigSource.h"
#include "app/state/FakeTrackingEngine.h"
#include "app/state/ForceUpdateResponder.h"
#include "app/state/RecordingAlertPresenter.h"
#include "app/state/SessionManagerControl.h"
#include "support/LogCapture.h"
#include "tracking/engine/EngineFixture.h"

#include <QtTest>

#include <memory>

namespace {

// Counted in the captured log to tell how many times the force-update path actually ran.
constexpr const char *forceUpdateLog = "Force update required — stopping tracking";

RemoteConfig configRequiring(const QString &latestVersion)
{
    // Starts from the fixture's configuration and changes only the version the client must reach.
    RemoteConfig config = EngineFixture::config(std::nullopt, false);
    config.latestClientVersion = latestVersion;
    return config;
}

struct WindowRecord
{
    int activations = 0;
    int raises = 0;
    bool windowExists = true;

    ForceUpdateResponder::WindowHooks hooks()
    {
        // The first hook counts activations. The second counts raises and reports, through
        // `windowExists`, whether there was a window to raise.
        return {[this] { ++activations; },
                [this] {
                    ++raises;
                    return windowExists;
                }};
    }
};

} // namespace

class TestForceUpdateResponder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void answers_data();
    void answers();
    void forcedUpdateStopsTrackingOnce();

private:
    std::unique_ptr<AppStateManager> makeState(const Clock &clock);

    FakeDelayScheduler m_scheduler;
    FakeRemoteConfigSource m_source;
    RecordingAlertPresenter m_alerts;
};

void TestForceUpdateResponder::init()
{
    // `m_source` is a member kept across rows and test functions, so outcomes left by an earlier
    // one are dropped.
    m_source.outcomes.clear();
}

std::unique_ptr<AppStateManager> TestForceUpdateResponder::makeState(const Clock &clock)
{
    auto state = std::make_unique<AppStateManager>(AppStateManager::Dependencies{
        .restoreAuth = [] { return true; },
        .probePermissions = [] { return true; },
        .slowRestoreAfterNanoseconds = AppStateManager::defaultSlowRestoreAfterNanoseconds,
        .remoteConfigService = m_source,
        .alerts = m_alerts,
        .scheduler = m_scheduler,
        .clock = clock,
    });
    // The manager restores on construction. Returning before the restore ends would let the test
    // race it, and `qFatal` ends the run if it never ends.
    if (!QTest::qWaitFor([&] { return !state->isRestoringSession(); }))
        qFatal("the restore did not end");
    return state;
}

void TestForceUpdateResponder::answers_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("shouldSurface");
    QTest::addColumn<bool>("surfaceAction");
    QTest::addColumn<bool>("windowExists");
    QTest::addColumn<bool>("surfaced");
    QTest::addColumn<int>("engineCalls");
    QTest::addColumn<int>("activations");
    QTest::addColumn<int>("raises");
    QTest::newRow("not forced") << false << false << true << true << false << 0 << 0 << 0;
    // With `shouldSurface` false, the engine is still told once, but no hook runs and nothing
    // counts as surfaced.
    QTest::newRow("forced, already surfaced")
        << true << false << true << true << false << 1 << 0 << 0;
    // With `surfaceAction` set, the state's main-window action is used: one activation, no raise,
    // and the action runs once.
    QTest::newRow("forced, main window hook")
        << true << true << true << true << true << 1 << 1 << 0;
    QTest::newRow("forced, first window") << true << true << false << true << true << 1 << 1 << 1;
    // Like the row above, but the raise hook reports no window: the engine is told once, both
    // hooks run once, and the responder reports nothing surfaced.
    QTest::newRow("forced, no window") << true << true << false << false << false << 1 << 1 << 1;
}

void TestForceUpdateResponder::answers()
{
    QFETCH(bool, force);
    QFETCH(bool, shouldSurface);
    QFETCH(bool, surfaceAction);
    QFETCH(bool, windowExists);
    QFETCH(bool, surfaced);
    QFETCH(int, engineCalls);
    QFETCH(int, activations);
    QFETCH(int, raises);
    auto state = makeState(systemClock());
    int mainWindowSurfaced = 0;
    if (surfaceAction)
        state->surfaceMainWindowAction = [&] {
            ++mainWindowSurfaced;
        };
    FakeTrackingEngine engine;
    WindowRecord windows;
    windows.windowExists = windowExists;
    const ForceUpdateResponder responder(*state, engine, windows.hooks());

    QCOMPARE(responder(force, shouldSurface), surfaced);
    QCOMPARE(engine.forceUpdateCalls, engineCalls);
    QCOMPARE(windows.activations, activations);
    QCOMPARE(windows.raises, raises);
    // The main-window action must run exactly when it was set and the responder reports surfacing.
    QCOMPARE(mainWindowSurfaced, surfaceAction && surfaced ? 1 : 0);
}

void TestForceUpdateResponder::forcedUpdateStopsTrackingOnce()
{
    EngineFixture fixture;
    SessionManager &manager = fixture.createManager();
    SessionManagerControl engine(manager);
    auto state = makeState(fixture.clock);
    WindowRecord windows;
    ForceUpdateResponder::install(*state, engine, windows.hooks());
    const RemoteConfig forced =
        configRequiring(AppVersion::currentMarketingVersion() + QStringLiteral(".1"));
    const RemoteConfig lifted = configRequiring(AppVersion::currentMarketingVersion());
    const RemoteProject payroll{QStringLiteral("p1"), QStringLiteral("Payroll")};
    LogCapture log;

    manager.startTracking(payroll);
    QVERIFY(manager.isTracking());
    fixture.clock.advance(30.0);
    state->evaluateClientVersion(forced);
    QVERIFY(!manager.isTracking());
    // Stopping moves the running session into history and leaves no stored active session.
    QCOMPARE(fixture.storedHistory().size(), 1);
    QVERIFY(!fixture.storedActiveSession());
    QVERIFY(state->didSurfaceForceUpdate());
    QCOMPARE(windows.raises, 1);

    // The same forced configuration again: nothing runs, so nothing more is stopped or surfaced.
    state->evaluateClientVersion(forced);
    QCOMPARE(fixture.storedHistory().size(), 1);
    // The repeated forced evaluation leaves history, the log count and the raises unchanged.
    QCOMPARE(log.count(QString::fromUtf8(forceUpdateLog)), 1);
    QCOMPARE(windows.raises, 1);

    // Lifted, then forced again while a session runs: stopped and surfaced anew.
    state->evaluateClientVersion(lifted);
    // Lifting clears the surfaced flag, and the next forced configuration then acts again.
    QVERIFY(!state->didSurfaceForceUpdate());
    manager.startTracking(payroll);
    fixture.clock.advance(30.0);
    state->evaluateClientVersion(lifted);
    QVERIFY(manager.isTracking());
    state->evaluateClientVersion(forced);
    QVERIFY(!manager.isTracking());
    // The second session also ends in history, making two, with a second log line and a second
    // raise.
    QCOMPARE(fixture.storedHistory().size(), 2);
    QCOMPARE(log.count(QString::fromUtf8(forceUpdateLog)), 2);
    QCOMPARE(windows.raises, 2);
}

QTEST_GUILESS_MAIN(TestForceUpdateResponder)
#include "TestForceUpdateResponder.moc"
