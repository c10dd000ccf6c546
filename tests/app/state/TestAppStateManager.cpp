/*
 * Exercises AppStateManager through fake clocks, schedulers, config sources, alert presenters and
 * tracking engines, which init builds fresh for each test and makeState wires in. The credential
 * restore runs on another thread, so ControlledRestore blocks that thread on a semaphore until a
 * test calls respond. Each test can therefore choose when and how the restore ends, while the fake
 * scheduler moves time in exact steps. Tests then poll with QTRY macros until the answer has
 * crossed back to the main thread. Later groups cover version evaluation, remote-config refreshes,
 * sign-out, the update menu, and local-data trouble posted through the shared NotificationHub.
 */
#include "app/state/AppStateManager.h"
#include "app/state/AppVersion.h"
#include "app/state/FakeDelayScheduler.h"
#include "app/state/FakeRemoteConfigSource.h"
#include "app/state/FakeTrackingEngine.h"
#include "app/state/RecordingAlertPresenter.h"
#include "foundation/NotificationHub.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

#include <QCoroTask>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// A stored-credentials check that waits until the test answers it, as a keyring waiting for the
// user would.
struct ControlledRestore
{
    // Released once per respond call, and each run of the callback consumes one release, so the
    // restore thread stays blocked until the test answers.
    QSemaphore answered;
    // Atomic because the test thread writes it and the restore thread reads it.
    std::atomic<bool> answer{false};
    // How far the callback moves the fake clock before answering, so a read can look slow without
    // any real waiting; zero leaves the clock untouched.
    std::atomic<double> takesSeconds{0.0};
    // Not owned; init points it at the current test's clock.
    FakeClock *clock = nullptr;

    AppStateManager::RestoreAuth callback()
    {
        // The lambda captures this, so the ControlledRestore must outlive any thread still running
        // it, which is why init retires it instead of destroying it.
        return [this] {
            answered.acquire();
            // The clock moves after the answer is released but before it is returned, so a caller
            // timing the call sees takesSeconds elapse.
            if (clock && takesSeconds.load() > 0.0)
                clock->advance(takesSeconds.load());
            return answer.load();
        };
    }
    void respond(bool value)
    {
        // The answer is stored before the release, so the woken thread reads the new value.
        answer = value;
        answered.release();
    }
};

// Builds a minimal config with one project; only the latest version and the download link vary
// between tests.
RemoteConfig configWithLatestVersion(const std::optional<QString> &latest,
                                     const std::optional<QString> &downloadURL = std::nullopt)
{
    RemoteConfig config;
    config.deviceId = QStringLiteral("device-1");
    config.projects = {{QStringLiteral("p1"), QStringLiteral("Payroll")}};
    config.screenshotIntervalMinutes = 5;
    config.idleMinutesThreshold = 5;
    config.latestClientVersion = latest;
    config.clientDownloadURL = downloadURL;
    return config;
}

QString newerThanThisBuild()
{
    return AppVersion::currentMarketingVersion() + QStringLiteral(".0.1");
}

} // namespace

// Each private slot is a Qt Test case; a slot with a _data twin runs once for every row that twin
// adds.
class TestAppStateManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Restore at launch.
    void slowFlagFollowsTheRestore_data();
    void slowFlagFollowsTheRestore();
    void slowKeychainReadIsLogged_data();
    void slowKeychainReadIsLogged();
    void waitersAllResume();
    void lateAnswerAfterAbandonIsDropped();
    void signInDuringRestoreEndsIt();
    void abandonAfterTheRestoreDoesNothing();
    void restoreRunsOffTheMainThread();
    void keyringWithoutAnAnswerEndsTheRestore_data();
    void keyringWithoutAnAnswerEndsTheRestore();
    void keyringNoticeIsToldOnceAndCloses();

    // Configuration and forced update.
    void evaluateClientVersion_data();
    void evaluateClientVersion();
    void unsurfacedForcedStateIsRetried();
    void liftingAndReforcingSurfacesAgain();
    void refreshAppliesTheFetchedConfiguration();
    void failedRefreshChangesNothing();
    void refreshAnsweredAfterASignOutIsDropped_data();
    void refreshAnsweredAfterASignOutIsDropped();
    void sessionInvalidatedResetsTheState();
    void checkForUpdates_data();
    void checkForUpdates();
    void checkForUpdatesWhileSignedOut();

    // Local data.
    void localDataTroubleIsToldAsItIsPosted();
    void cannotSaveIsRaisedOncePerFaultAndEndsWithIt_data();
    void cannotSaveIsRaisedOncePerFaultAndEndsWithIt();

private:
    // Wires a manager to this test's fakes; the restore starts during construction, as
    // restoreRunsOffTheMainThread shows.
    std::unique_ptr<AppStateManager> makeState(AppStateManager::RestoreAuth restore);
    // A state whose restore has ended with the given answer.
    std::unique_ptr<AppStateManager> restoredState(bool authenticated);
    // Needed after the manager has already left the restoring state, when isRestoringSession can
    // no longer show whether the thread's answer has been handled.
    void waitUntilRestoreAnswerHandled(AppStateManager &state);

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeDelayScheduler> m_scheduler;
    std::unique_ptr<FakeRemoteConfigSource> m_source;
    std::unique_ptr<RecordingAlertPresenter> m_alerts;
    std::unique_ptr<ControlledRestore> m_restore;
    // Kept until the fixture is destroyed because a restore thread from an earlier test may still
    // hold pointers to them.
    std::vector<std::unique_ptr<FakeClock>> m_retiredClocks;
    std::vector<std::unique_ptr<ControlledRestore>> m_retiredRestores;
};

void TestAppStateManager::init()
{
    // A restore thread may still be finishing with the previous test's clock and callback; they
    // are kept until the end of the run.
    if (m_clock)
        m_retiredClocks.push_back(std::move(m_clock));
    if (m_restore)
        m_retiredRestores.push_back(std::move(m_restore));
    // The scheduler reads time from this clock, so advancing the scheduler and the callback's
    // advance move the same time.
    m_clock = std::make_unique<FakeClock>();
    m_scheduler = std::make_unique<FakeDelayScheduler>(m_clock.get());
    m_source = std::make_unique<FakeRemoteConfigSource>();
    m_alerts = std::make_unique<RecordingAlertPresenter>();
    m_restore = std::make_unique<ControlledRestore>();
    // Links the callback to the same clock the manager measures with.
    m_restore->clock = m_clock.get();
}

// Answers false even when the test has already answered; the extra permit only affects this
// ControlledRestore, which the next init retires.
void TestAppStateManager::cleanup()
{
    // No restore thread stays blocked after its test.
    m_restore->respond(false);
}

std::unique_ptr<AppStateManager>
TestAppStateManager::makeState(AppStateManager::RestoreAuth restore)
{
    // probePermissions answers true at once, and the default slow threshold raises the flag at 8 s
    // of scheduler time, as slowFlagFollowsTheRestore shows.
    return std::make_unique<AppStateManager>(AppStateManager::Dependencies{
        .restoreAuth = std::move(restore),
        .probePermissions = [] { return true; },
        .slowRestoreAfterNanoseconds = AppStateManager::defaultSlowRestoreAfterNanoseconds,
        .remoteConfigService = *m_source,
        .alerts = *m_alerts,
        .scheduler = *m_scheduler,
        .clock = *m_clock,
    });
}

std::unique_ptr<AppStateManager> TestAppStateManager::restoredState(bool authenticated)
{
    auto state = makeState([authenticated] { return authenticated; });
    // qWaitFor spins the event loop so the thread's answer can be delivered; if it times out, the
    // whole run stops rather than continuing with a restore that never ended.
    if (!QTest::qWaitFor([&] { return !state->isRestoringSession(); }))
        qFatal("the restore did not end");
    return state;
}

void TestAppStateManager::waitUntilRestoreAnswerHandled(AppStateManager &state)
{
    // The answer comes back through a watcher that is gone once it has been handled.
    QTRY_VERIFY(state.findChildren<QFutureWatcherBase *>().isEmpty());
}

void TestAppStateManager::slowFlagFollowsTheRestore_data()
{
    // 7 s lies below the 8 s slow threshold and 10 s lies past it.
    QTest::addColumn<double>("answerAfter");
    QTest::addColumn<bool>("raised");
    QTest::newRow("answer at 7 s") << 7.0 << false;
    QTest::newRow("answer at 10 s") << 10.0 << true;
}

void TestAppStateManager::slowFlagFollowsTheRestore()
{
    QFETCH(double, answerAfter);
    QFETCH(bool, raised);
    auto state = makeState(m_restore->callback());
    QList<std::pair<double, bool>> changes;
    connect(state.get(), &AppStateManager::authRestoreIsSlowChanged, this, [&] {
        changes.append({m_scheduler->now(), state->authRestoreIsSlow()});
    });

    // Just short of 8 s the flag is still down, which pins the threshold from below.
    m_scheduler->advance(7.999);
    QVERIFY(!state->authRestoreIsSlow());
    // Brings the scheduler to answerAfter exactly, so a raise at 8 s falls inside this step.
    m_scheduler->advance(answerAfter - 7.999);
    QVERIFY(state->isRestoringSession());
    m_restore->respond(true);
    // The answer reaches the main thread only through the event loop, so this polls instead of
    // checking once.
    QTRY_VERIFY(!state->isRestoringSession());
    // Long after the answer the flag stays down.
    m_scheduler->advance(60.0);

    QVERIFY(state->isAuthenticated());
    QVERIFY(!state->authRestoreIsSlow());
    // No delayed work is left, so the slow timer is spent or cancelled once the restore ends.
    QCOMPARE(m_scheduler->pendingCount(), 0);
    if (raised) {
        QCOMPARE(changes.size(), 2);
        // The flag rises at 8.0 s and falls at the answer time, e.g. 10.0 s in the second row.
        QCOMPARE(changes.at(0), std::make_pair(8.0, true));
        QCOMPARE(changes.at(1), std::make_pair(answerAfter, false));
    } else {
        QVERIFY(changes.isEmpty());
    }
}

void TestAppStateManager::slowKeychainReadIsLogged_data()
{
    // 2.0 s logs nothing, so the threshold is strictly above 2 s; the figure is rounded to one
    // decimal, 2.14 to 2.1 and 9.96 to 10.0.
    QTest::addColumn<double>("takes");
    QTest::addColumn<QString>("logged");
    QTest::newRow("2.0 s exactly") << 2.0 << QString();
    QTest::newRow("2.14 s") << 2.14 << QStringLiteral("Keychain read took 2.1s");
    QTest::newRow("9.96 s") << 9.96 << QStringLiteral("Keychain read took 10.0s");
}

void TestAppStateManager::slowKeychainReadIsLogged()
{
    QFETCH(double, takes);
    QFETCH(QString, logged);
    LogCapture capture;
    // Set before makeState so the restore thread sees it when it runs.
    m_restore->takesSeconds = takes;
    auto state = makeState(m_restore->callback());
    m_restore->respond(false);
    QTRY_VERIFY(!state->isRestoringSession());
    const int expected = logged.isEmpty() ? 0 : 1;
    // Exactly one line is expected for a slow read and none otherwise.
    QCOMPARE(capture.count(QStringLiteral("Keychain read took")), expected);
    if (!logged.isEmpty()) {
        QVERIFY(capture.contains(
            logged + QStringLiteral(" — the user was probably asked to authorise access")));
    }
}

void TestAppStateManager::waitersAllResume()
{
    auto state = makeState(m_restore->callback());
    int resumed = 0;
    // Each call starts a coroutine that runs up to the co_await and suspends while the restore is
    // pending.
    auto waiter = [&state, &resumed]() -> QCoro::Task<> {
        co_await state->awaitAuthRestore();
        ++resumed;
    };
    waiter();
    waiter();
    waiter();
    // One pass of the event loop shows that no waiter resumes before the answer.
    QCoreApplication::processEvents();
    QCOMPARE(resumed, 0);

    m_restore->respond(true);
    QTRY_COMPARE(resumed, 3);
    QCOMPARE(state->isRestoringSession(), false);

    // After the end a waiter returns at once, without the event loop.
    waiter();
    // No QTRY here: the count must already be 4 when waiter() returns.
    QCOMPARE(resumed, 4);
}

void TestAppStateManager::lateAnswerAfterAbandonIsDropped()
{
    LogCapture capture;
    auto state = makeState(m_restore->callback());
    // 9 s is past the 8 s threshold, so the abandon below happens during a restore flagged as
    // slow.
    m_scheduler->advance(9.0);
    QVERIFY(state->authRestoreIsSlow());
    int resumed = 0;
    auto waiter = [&state, &resumed]() -> QCoro::Task<> {
        co_await state->awaitAuthRestore();
        ++resumed;
    };
    waiter();

    // Abandoning ends the restore by itself: signed out, flag down, and the pending waiter
    // resumes.
    state->abandonAuthRestore();
    QCOMPARE(capture.count(QStringLiteral(
                 "User abandoned a stalled launch keychain read; showing the login screen")),
             1);
    QVERIFY(!state->isRestoringSession());
    QVERIFY(!state->authRestoreIsSlow());
    QVERIFY(!state->isAuthenticated());
    QTRY_COMPARE(resumed, 1);

    // The thread's late true answer must not sign the user in.
    m_restore->respond(true);
    waitUntilRestoreAnswerHandled(*state);
    QVERIFY(!state->isAuthenticated());
    QVERIFY(!state->isRestoringSession());
}

void TestAppStateManager::signInDuringRestoreEndsIt()
{
    auto state = makeState(m_restore->callback());
    QSignalSpy restoring(state.get(), &AppStateManager::isRestoringSessionChanged);
    // Signing in while the restore is pending ends the restore, with one change signal.
    state->setIsAuthenticated(true);
    QVERIFY(!state->isRestoringSession());
    QCOMPARE(restoring.size(), 1);

    // The restore's later false must neither sign out nor emit another change.
    m_restore->respond(false);
    waitUntilRestoreAnswerHandled(*state);
    QVERIFY(state->isAuthenticated());
    QCOMPARE(restoring.size(), 1);
}

void TestAppStateManager::abandonAfterTheRestoreDoesNothing()
{
    // Restore already over and signed in.
    auto state = restoredState(true);
    LogCapture capture;
    QSignalSpy authenticated(state.get(), &AppStateManager::isAuthenticatedChanged);
    // Abandoning now changes nothing, emits nothing and logs nothing.
    state->abandonAuthRestore();
    QVERIFY(state->isAuthenticated());
    QCOMPARE(authenticated.size(), 0);
    QVERIFY(!capture.contains(QStringLiteral("abandoned")));
}

void TestAppStateManager::restoreRunsOffTheMainThread()
{
    // Atomic because the restore thread writes it while the test thread reads it.
    std::atomic<QThread *> restoreThread{nullptr};
    auto state = makeState([&restoreThread] {
        restoreThread = QThread::currentThread();
        return true;
    });
    // Creating the state did not wait for the answer.
    QVERIFY(state->isRestoringSession());
    QTRY_VERIFY(!state->isRestoringSession());
    QVERIFY(restoreThread.load() != nullptr);
    // The callback ran on a thread other than the test's.
    QVERIFY(restoreThread.load() != QThread::currentThread());
}

void TestAppStateManager::keyringWithoutAnAnswerEndsTheRestore_data()
{
    // An empty optional stands for a keyring that gave no answer; only that row leaves a notice,
    // and it signs nobody in.
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("notice");
    QTest::newRow("stored sign-in") << std::optional<bool>(true) << true << QString();
    QTest::newRow("none stored") << std::optional<bool>(false) << false << QString();
    QTest::newRow("prompt dismissed")
        << std::optional<bool>() << false
        << KeyringNotice::textFor(KeyringNotice::Kind::SavedSignInUnread);
}

void TestAppStateManager::keyringWithoutAnAnswerEndsTheRestore()
{
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, signedIn);
    QFETCH(QString, notice);
    // The callback returns std::optional<bool>, so RestoreAuth also takes an absent answer, not
    // just yes or no.
    const auto state = makeState([answer] { return answer; });
    QTRY_VERIFY(!state->isRestoringSession());
    QCOMPARE(state->isAuthenticated(), signedIn);
    QVERIFY(!state->authRestoreIsSlow());
    QCOMPARE(state->keyringNotice().text(), notice);
    // Said in the window, not in a box.
    QVERIFY(m_alerts->alerts().isEmpty());
    // "Sign in to continue" is done with once the person has.
    state->setIsAuthenticated(true);
    QVERIFY(state->keyringNotice().text().isEmpty());
}

void TestAppStateManager::keyringNoticeIsToldOnceAndCloses()
{
    // Used on its own, without a manager.
    KeyringNotice notice;
    QSignalSpy changes(&notice, &KeyringNotice::textChanged);
    const QString notRemembered = KeyringNotice::textFor(KeyringNotice::Kind::SignInNotRemembered);
    notice.tell(KeyringNotice::Kind::SignInNotRemembered);
    QCOMPARE(notice.text(), notRemembered);
    // Signing in again does not take this one away: it is still true.
    notice.withdraw(KeyringNotice::Kind::SavedSignInUnread);
    QCOMPARE(notice.text(), notRemembered);
    // Dismissing clears the text and, as the next step shows, stops this kind from being told
    // again.
    notice.dismiss();
    QVERIFY(notice.text().isEmpty());
    // A second failed save of the same run says nothing new.
    notice.tell(KeyringNotice::Kind::SignInNotRemembered);
    QVERIFY(notice.text().isEmpty());
    // A different kind still shows after the dismissal.
    notice.tell(KeyringNotice::Kind::SavedSignInUnread);
    QCOMPARE(notice.text(), KeyringNotice::textFor(KeyringNotice::Kind::SavedSignInUnread));
    // Three changes: the first tell, the dismiss and the second kind; the withdraw and the
    // repeated tell emit nothing.
    QCOMPARE(changes.size(), 3);
}

void TestAppStateManager::evaluateClientVersion_data()
{
    QTest::addColumn<std::optional<QString>>("latest");
    QTest::addColumn<std::optional<QString>>("downloadURL");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<std::optional<QString>>("expectedLatest");
    QTest::addColumn<std::optional<QUrl>>("expectedURL");

    // Rows are built from the running build's version, so they hold whatever that version is.
    const QString current = AppVersion::currentMarketingVersion();
    const QString newer = newerThanThisBuild();
    const QString link = QStringLiteral("https://downloads.example/client.deb");
    // current plus ".0" equals current, so nothing is forced, but the version is still stored.
    QTest::newRow("same version, fewer parts")
        << std::optional<QString>(current + QStringLiteral(".0")) << std::optional<QString>(link)
        << false << std::optional<QString>(current + QStringLiteral(".0")) << std::optional<QUrl>();
    QTest::newRow("newer, link taken")
        << std::optional<QString>(newer) << std::optional<QString>(link) << true
        << std::optional<QString>(newer) << std::optional<QUrl>(QUrl(link));
    // Surrounding whitespace is trimmed before the comparison and before the version is stored.
    QTest::newRow("newer, padded")
        << std::optional<QString>(QStringLiteral(" \n") + newer + QStringLiteral("\t"))
        << std::optional<QString>() << true << std::optional<QString>(newer)
        << std::optional<QUrl>();
    // A link with a space cannot be parsed; the update is still forced but no URL is kept.
    QTest::newRow("newer, link unparsable")
        << std::optional<QString>(newer)
        << std::optional<QString>(QStringLiteral("http://exa mple/")) << true
        << std::optional<QString>(newer) << std::optional<QUrl>();
    QTest::newRow("older") << std::optional<QString>(QStringLiteral("0.0.1"))
                           << std::optional<QString>(link) << false
                           << std::optional<QString>(QStringLiteral("0.0.1"))
                           << std::optional<QUrl>();
    // Text that is only blanks counts as no version: nothing forced and nothing stored.
    QTest::newRow("only blanks") << std::optional<QString>(QStringLiteral("  \n"))
                                 << std::optional<QString>(link) << false
                                 << std::optional<QString>() << std::optional<QUrl>();
    QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>(link) << false
                            << std::optional<QString>() << std::optional<QUrl>();
}

void TestAppStateManager::evaluateClientVersion()
{
    QFETCH(std::optional<QString>, latest);
    QFETCH(std::optional<QString>, downloadURL);
    QFETCH(bool, forced);
    QFETCH(std::optional<QString>, expectedLatest);
    QFETCH(std::optional<QUrl>, expectedURL);
    auto state = restoredState(true);
    // Start from a forced state, so every case shows what it sets and what it clears.
    state->evaluateClientVersion(
        configWithLatestVersion(newerThanThisBuild(), QStringLiteral("https://old.example/")));
    QVERIFY(state->forceClientUpdate());

    // The second evaluation must replace every field set by the first, including clearing the old
    // URL.
    state->evaluateClientVersion(configWithLatestVersion(latest, downloadURL));
    QCOMPARE(state->forceClientUpdate(), forced);
    QCOMPARE(state->forceUpdateLatestVersion(), expectedLatest);
    QCOMPARE(state->forceUpdateDownloadURL(), expectedURL);
}

void TestAppStateManager::unsurfacedForcedStateIsRetried()
{
    auto state = restoredState(true);
    const RemoteConfig forced = configWithLatestVersion(newerThanThisBuild());
    state->evaluateClientVersion(forced);
    QVERIFY(state->forceClientUpdate());
    QVERIFY(!state->didSurfaceForceUpdate());

    QList<std::pair<bool, bool>> calls;
    bool windowAvailable = false;
    // The hook returns whether the window was actually surfaced; false leaves
    // didSurfaceForceUpdate down.
    state->onForceUpdateEvaluated = [&](bool force, bool shouldSurface) {
        calls.append({force, shouldSurface});
        return shouldSurface && windowAvailable;
    };
    // No window to bring forward yet: the next evaluation asks again.
    state->evaluateClientVersion(forced);
    QVERIFY(!state->didSurfaceForceUpdate());
    windowAvailable = true;
    // Re-runs the hook with the current forced state, now that a window is available.
    state->applyForceUpdateEnforcement();
    QVERIFY(state->didSurfaceForceUpdate());
    state->evaluateClientVersion(forced);
    // The first evaluation ran before the hook was set; the three recorded calls are the failed
    // attempt, the enforcement that surfaced, and an evaluation told not to surface again.
    const QList<std::pair<bool, bool>> expected{{true, true}, {true, true}, {true, false}};
    QCOMPARE(calls, expected);
}

void TestAppStateManager::liftingAndReforcingSurfacesAgain()
{
    auto state = restoredState(true);
    QList<std::pair<bool, bool>> calls;
    state->onForceUpdateEvaluated = [&](bool force, bool shouldSurface) {
        calls.append({force, shouldSurface});
        // Succeeds whenever asked to surface a forced update.
        return force && shouldSurface;
    };
    const RemoteConfig forced = configWithLatestVersion(newerThanThisBuild());
    const RemoteConfig lifted = configWithLatestVersion(AppVersion::currentMarketingVersion());

    state->evaluateClientVersion(forced);
    state->evaluateClientVersion(forced);
    state->evaluateClientVersion(lifted);
    // Lifting the forced state clears didSurfaceForceUpdate, so forcing again surfaces anew.
    QVERIFY(!state->didSurfaceForceUpdate());
    state->evaluateClientVersion(forced);
    QVERIFY(state->didSurfaceForceUpdate());

    // forced surfaces, repeat forced is not re-surfaced, lifted asks nothing, forced again
    // surfaces.
    const QList<std::pair<bool, bool>> expected{
        {true, true}, {true, false}, {false, false}, {true, true}};
    QCOMPARE(calls, expected);
}

void TestAppStateManager::refreshAppliesTheFetchedConfiguration()
{
    auto state = restoredState(true);
    const RemoteConfig config = configWithLatestVersion(newerThanThisBuild());
    // The fake source hands the next fetch this queued outcome.
    m_source->outcomes.append(config);
    bool done = false;
    auto refresh = [&]() -> QCoro::Task<> {
        co_await state->refreshRemoteConfigFromServer();
        done = true;
    };
    refresh();
    QTRY_VERIFY(done);
    QCOMPARE(state->remoteConfig(), std::optional<RemoteConfig>(config));
    // The projects list is taken from the applied config.
    QCOMPARE(state->projects(), config.projects);
    QVERIFY(state->forceClientUpdate());
}

void TestAppStateManager::failedRefreshChangesNothing()
{
    auto state = restoredState(true);
    const RemoteConfig applied = configWithLatestVersion(newerThanThisBuild());
    state->setRemoteConfig(applied);
    state->evaluateClientVersion(applied);
    // The queued failure is a server error with status 503.
    m_source->outcomes.append(APIError::serverError(503));
    std::optional<int> thrownStatus;
    auto refresh = [&]() -> QCoro::Task<> {
        try {
            co_await state->refreshRemoteConfigFromServer();
            // 0 marks a return without a throw, so the test fails if the error is swallowed.
            thrownStatus = 0;
        } catch (const APIError &error) {
            thrownStatus = error.statusCode();
        }
    };
    refresh();
    QTRY_VERIFY(thrownStatus.has_value());
    QCOMPARE(*thrownStatus, 503);
    // The config and forced state from before the failed refresh stay in place.
    QCOMPARE(state->remoteConfig(), std::optional<RemoteConfig>(applied));
    QVERIFY(state->forceClientUpdate());
}

void TestAppStateManager::refreshAnsweredAfterASignOutIsDropped_data()
{
    QTest::addColumn<bool>("signInAgain");
    QTest::addColumn<bool>("fromTheMenu");
    QTest::newRow("signed out") << false << false;
    QTest::newRow("signed out and in again") << true << false;
    QTest::newRow("menu check, signed out") << false << true;
    QTest::newRow("menu check, signed out and in again") << true << true;
}

void TestAppStateManager::refreshAnsweredAfterASignOutIsDropped()
{
    QFETCH(bool, signInAgain);
    QFETCH(bool, fromTheMenu);
    auto state = restoredState(true);
    FakeTrackingEngine engine;
    // The 50 ms delay keeps the fetch in flight while the test signs out.
    m_source->answerDelay = std::chrono::milliseconds(50);
    m_source->outcomes.append(configWithLatestVersion(newerThanThisBuild()));
    std::optional<bool> applied;
    auto refresh = [&]() -> QCoro::Task<> {
        applied = co_await state->refreshRemoteConfigFromServer();
    };
    if (fromTheMenu)
        state->checkForUpdatesFromMenu(engine);
    else
        refresh();
    state->applySessionInvalidated();
    if (signInAgain)
        state->setIsAuthenticated(true);
    // Once the fetch has taken the outcome, the extra 100 ms lets its delayed answer reach the
    // manager.
    QTRY_COMPARE(m_source->outcomes.size(), 0);
    QTest::qWait(100);
    if (!fromTheMenu)
        QCOMPARE(applied, std::optional<bool>(false));
    QVERIFY(!state->remoteConfig().has_value());
    QVERIFY(!state->forceClientUpdate());
    // Even after signing in again, the answer from the earlier session reaches neither the engine
    // nor an alert.
    QVERIFY(engine.appliedConfigs.isEmpty());
    QVERIFY(m_alerts->alerts().isEmpty());
}

void TestAppStateManager::sessionInvalidatedResetsTheState()
{
    auto state = restoredState(true);
    int surfaced = 0;
    state->onForceUpdateEvaluated = [&](bool force, bool shouldSurface) {
        // Counts only the calls that asked to surface a forced update.
        surfaced += force && shouldSurface ? 1 : 0;
        return force && shouldSurface;
    };
    const RemoteConfig forced = configWithLatestVersion(newerThanThisBuild());
    state->setRemoteConfig(forced);
    state->evaluateClientVersion(forced);
    state->setHasRequiredPermissions(true);
    state->setPendingMainTab(MainTab::Settings);

    state->applySessionInvalidated();
    QVERIFY(!state->isAuthenticated());
    QVERIFY(!state->remoteConfig().has_value());
    QVERIFY(state->projects().isEmpty());
    QVERIFY(!state->forceClientUpdate());
    QVERIFY(!state->forceUpdateLatestVersion().has_value());
    QVERIFY(!state->didSurfaceForceUpdate());
    // The sign-out stops the config source once.
    QCOMPARE(m_source->stops, 1);
    // Permissions and the pending tab survive the sign-out.
    QVERIFY(state->hasRequiredPermissions());
    QCOMPARE(state->pendingMainTab(), std::optional<MainTab>(MainTab::Settings));

    // The next sign-in's forced state is surfaced anew.
    state->setIsAuthenticated(true);
    state->evaluateClientVersion(forced);
    // Two surfaces, one before and one after the sign-out, because the reset cleared
    // didSurfaceForceUpdate.
    QCOMPARE(surfaced, 2);
}

void TestAppStateManager::checkForUpdates_data()
{
    QTest::addColumn<std::optional<APIError>>("failure");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("informative");
    const QString failed = QStringLiteral("Failed to check for updates.");
    QTest::newRow("up to date") << std::optional<APIError>() << false
                                << QStringLiteral("You’re up to date.") << std::optional<QString>();
    QTest::newRow("newer version")
        << std::optional<APIError>() << true << QStringLiteral("A newer version is available.")
        << std::optional<QString>();
    // The alert carries the failure's description, not the error kind's code name.
    QTest::newRow("network") << std::optional<APIError>(
                                    APIError::network(QNetworkReply::ConnectionRefusedError,
                                                      QStringLiteral("Connection refused")))
                             << false << failed
                             << std::optional<QString>(QStringLiteral("Connection refused"));
    // With no description from the network error, a fixed sentence is used instead.
    QTest::newRow("network without words")
        << std::optional<APIError>(APIError::network(QNetworkReply::UnknownNetworkError, {}))
        << false << failed
        << std::optional<QString>(QStringLiteral("The server could not be reached."));
    QTest::newRow("server error") << std::optional<APIError>(APIError::serverError(500)) << false
                                  << failed
                                  << std::optional<QString>(
                                         QStringLiteral("The server answered with status 500."));
    QTest::newRow("unreadable answer")
        << std::optional<APIError>(APIError::decodingFailed()) << false << failed
        << std::optional<QString>(QStringLiteral("The server's answer could not be read."));
}

void TestAppStateManager::checkForUpdates()
{
    QFETCH(std::optional<APIError>, failure);
    QFETCH(bool, newer);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, informative);
    const bool fails = failure.has_value();
    auto state = restoredState(true);
    FakeTrackingEngine engine;
    const RemoteConfig config = configWithLatestVersion(
        newer ? newerThanThisBuild() : AppVersion::currentMarketingVersion());
    // The single queued outcome decides the row: a failure or a config.
    if (fails)
        m_source->outcomes.append(*failure);
    else
        m_source->outcomes.append(config);

    state->checkForUpdatesFromMenu(engine);
    QTRY_COMPARE(m_alerts->alerts().size(), 1);
    QCOMPARE(m_alerts->alerts().first().messageText, message);
    QCOMPARE(m_alerts->alerts().first().informativeText, informative);
    // The menu check fetches exactly once.
    QCOMPARE(m_source->fetches, 1);
    if (fails) {
        QVERIFY(engine.appliedConfigs.isEmpty());
        QVERIFY(!state->remoteConfig().has_value());
    } else {
        // The engine receives the fetched config once.
        QCOMPARE(engine.appliedConfigs, QList<std::optional<RemoteConfig>>{config});
        QCOMPARE(state->forceClientUpdate(), newer);
    }
}

void TestAppStateManager::checkForUpdatesWhileSignedOut()
{
    auto state = restoredState(false);
    FakeTrackingEngine engine;
    state->checkForUpdatesFromMenu(engine);
    QTRY_COMPARE(m_alerts->alerts().size(), 1);
    QCOMPARE(m_alerts->alerts().first().messageText,
             QStringLiteral("Sign in to check for updates."));
    QVERIFY(!m_alerts->alerts().first().informativeText.has_value());
    // Signed out, the check fails without fetching.
    QCOMPARE(m_source->fetches, 0);
    QVERIFY(engine.appliedConfigs.isEmpty());
}

void TestAppStateManager::localDataTroubleIsToldAsItIsPosted()
{
    const auto state = restoredState(true);
    NotificationHub &hub = NotificationHub::instance();
    Q_EMIT hub.localDatabaseWasDamaged(
        QStringLiteral("1 running session(s), 40 activity segment(s)"),
        QStringLiteral("/data/zuvevivezid.sqlite.damaged-1"));
    Q_EMIT hub.localFileWasDamaged(QStringLiteral("The screenshot folder was replaced."),
                                   QStringLiteral("/data/captures.damaged-1"));
    // Cannot-be-written becomes the cannotSave state instead of a third alert, hence two alerts
    // below.
    Q_EMIT hub.localDatabaseCannotBeWritten();
    // Not while the poster (the store, under its lock) is still in its call.
    QVERIFY(m_alerts->alerts().isEmpty());
    QVERIFY(!state->localDataAlerts().cannotSave());
    // The alerts come later, through the event loop.
    QTRY_COMPARE(m_alerts->alerts().size(), 2);
    QVERIFY(state->localDataAlerts().cannotSave());

    // Alerts come in the order they were posted.
    const auto &damaged = m_alerts->alerts().at(0);
    QCOMPARE(damaged.messageText, QStringLiteral("Local data was damaged."));
    QVERIFY(damaged.informativeText->contains(QStringLiteral("40 activity segment(s)")));
    QVERIFY(
        damaged.informativeText->contains(QStringLiteral("/data/zuvevivezid.sqlite.damaged-1")));
    const auto &folder = m_alerts->alerts().at(1);
    QVERIFY(folder.informativeText->contains(QStringLiteral("/data/captures.damaged-1")));
    // Found while tracking: Stop stays within reach.
    QVERIFY(!damaged.modal);
    QVERIFY(!folder.modal);
}

void TestAppStateManager::cannotSaveIsRaisedOncePerFaultAndEndsWithIt_data()
{
    // Each step posts what a writer posts: "<writer>-" a failure (with the screenshots lost),
    // "<writer>+" a write that landed.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("showing");
    QTest::addColumn<int>("raised");
    QTest::addColumn<QString>("lostText");
    // Lost counts add within one fault, 2 + 1 giving 3 screenshot(s), and the repeated db- raises
    // nothing new.
    QTest::newRow("every writer failing, every capture lost: one fault")
        << QStringList{"db-", "prefs-", "captures-2", "captures-1", "db-"} << true << 1
        << "3 screenshot(s)";
    QTest::newRow("the database writes again") << QStringList{"db-", "db+"} << false << 1 << "";
    QTest::newRow("one writer of two back")
        << QStringList{"db-", "prefs-", "db+"} << true << 1 << "";
    QTest::newRow("all back") << QStringList{"db-", "prefs-",    "captures-1",
                                             "db+", "captures+", "prefs+"}
                              << false << 1 << "";
    // The fault ends at db+, so prefs- starts a second fault and a second raise.
    QTest::newRow("a new fault after the end is raised again")
        << QStringList{"db-", "db+", "prefs-"} << true << 2 << "";
    // captures+ ends the first fault, so the second shows only its own 1 lost screenshot.
    QTest::newRow("lost screenshots are counted per fault")
        << QStringList{"captures-2", "captures+", "captures-1"} << true << 2 << "1 screenshot(s)";
    // With no failure, nothing is raised and no text is shown.
    QTest::newRow("successes alone raise nothing")
        << QStringList{"db+", "prefs+", "captures+"} << false << 0 << "";
}

void TestAppStateManager::cannotSaveIsRaisedOncePerFaultAndEndsWithIt()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, showing);
    QFETCH(int, raised);
    QFETCH(QString, lostText);
    const auto state = restoredState(true);
    int surfaced = 0;
    // Counts how often the window is brought forward; one per fault is expected.
    state->surfaceMainWindowAction = [&surfaced] {
        ++surfaced;
    };
    LocalDataAlerts &alerts = state->localDataAlerts();
    NotificationHub &hub = NotificationHub::instance();
    for (const QString &step : steps) {
        // "captures-2" gives writer "captures", failed, count 2; "db+" has no '-', so section
        // returns the whole step and removing '+' leaves "db".
        const QString writer = step.section(QLatin1Char('-'), 0, 0).remove(QLatin1Char('+'));
        const bool failed = step.contains(QLatin1Char('-'));
        if (writer == QLatin1String("db"))
            failed ? Q_EMIT hub.localDatabaseCannotBeWritten()
                   : Q_EMIT hub.localDatabaseCanBeWrittenAgain();
        else if (writer == QLatin1String("prefs"))
            failed ? Q_EMIT hub.preferencesCannotBeWritten()
                   : Q_EMIT hub.preferencesCanBeWrittenAgain();
        else if (failed)
            Q_EMIT hub.capturesCouldNotBeSaved(step.section(QLatin1Char('-'), 1).toInt());
        else
            Q_EMIT hub.screenCaptureDidComplete(QUuid::createUuid(), {});
        // Lets each step's notices reach the manager before the next step is posted, so they are
        // handled in order.
        QCoreApplication::processEvents();
    }
    QCOMPARE(alerts.cannotSave(), showing);
    QCOMPARE(surfaced, raised);
    // The text is present exactly while the banner shows.
    QCOMPARE(alerts.cannotSaveText().isEmpty(), !showing);
    QCOMPARE(alerts.cannotSaveText().contains(QStringLiteral("screenshot(s)")),
             !lostText.isEmpty());
    if (!lostText.isEmpty())
        QVERIFY2(alerts.cannotSaveText().contains(lostText), qPrintable(alerts.cannotSaveText()));
    // A banner in the window: no box is ever put up for it.
    QVERIFY(m_alerts->alerts().isEmpty());
}

// Runs without a GUI, but with the event loop the QTRY macros and coroutines need.
QTEST_GUILESS_MAIN(TestAppStateManager)
#include "TestAppStateManager.moc"
