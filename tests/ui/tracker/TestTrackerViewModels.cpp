/*
 * Tests the tracker's idle and active view models, and the daily-target storage, against the real
 * application state and session engine built by ShellTestRig. Each test either reads and writes
 * the target through the engine's settings or builds a TrackerRig, whose TaskMenuConfigRefresh and
 * TrackerServices share that rig's state, engine, settings and random source. Tests then drive a
 * view model the way the screens would and check both its exposed text and what the engine or
 * settings now hold. The refresh tests use a gated configuration source so that a sign-out, a
 * fresh sign-in or a company switch can happen while a fetch is suspended, and only a fetch that
 * finishes under the same sign-in and company may replace the stored configuration.
 */
#include "app/shell/ShellTestRig.h"
#include "ui/tracker/DailyTargetStorage.h"
#include "ui/tracker/TaskMenuConfigRefresh.h"
#include "ui/tracker/TrackerActiveViewModel.h"
#include "ui/tracker/TrackerIdleViewModel.h"
#include "ui/tracker/TrackerServices.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include <variant>

namespace {

// A configuration source whose one fetch answers only when the test releases it, so the test
// can sign out or switch company while the fetch is in flight.
class GatedConfigSource final : public QObject, public RemoteConfigSource
{
    Q_OBJECT

public:
    // Defaults to a network error, so a test that sets no answer sees the fetch fail when
    // released.
    std::variant<RemoteConfig, APIError> answer =
        APIError::network(QNetworkReply::HostNotFoundError, QStringLiteral("offline"));
    // Counts calls to fetchRemote, so tests can tell a fetch began, or that none did while signed
    // out.
    int fetches = 0;

    QCoro::Task<RemoteConfig> fetchRemote() override
    {
        ++fetches;
        // Suspends until release() emits released; the answer is read only after that, so a test
        // may still change it while the fetch waits.
        co_await qCoro(this, &GatedConfigSource::released);
        if (const auto *error = std::get_if<APIError>(&answer))
            throw *error;
        co_return std::get<RemoteConfig>(answer);
    }
    void stopPeriodicRefresh() override {}

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

// Starts from the engine fixture's base configuration and keeps the projects in the order given,
// which the refresh test relies on.
RemoteConfig configWithProjects(QList<RemoteProject> projects)
{
    RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
    config.projects = std::move(projects);
    return config;
}

// The tracker's services over the rig's real state and engine, with the rig's user defaults.
struct TrackerRig
{
    // Members are built before this body runs, so refresh and services already exist when the
    // restore finishes.
    TrackerRig() { rig.finishRestore(true); }

    ShellTestRig rig;
    // Declared before refresh, which is given it, because members are constructed in declaration
    // order.
    GatedConfigSource configSource;
    QString company = QStringLiteral("acme.example");
    // The lambda reads company at each call, so changing t.company while a fetch waits is seen
    // when the answer arrives.
    TaskMenuConfigRefresh refresh{{*rig.appState, rig.sessionManager(), configSource, [this] {
                                       return company;
                                   }}};
    TrackerServices services{
        {*rig.appState, rig.sessionManager(), rig.engine.settings, rig.random, refresh}};
};

} // namespace

// The two screens' view models over the real application state and tracking engine.
class TestTrackerViewModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedTargetIsClamped_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("read");
        // An absent key reads as 28800 s (eight hours), as does a negative value; values above
        // 86400 read as 86400.
        QTest::newRow("missing") << qint64(0) << 28800;
        QTest::newRow("negative") << qint64(-5) << 28800;
        QTest::newRow("one second") << qint64(1) << 1;
        QTest::newRow("1 h 30") << qint64(5400) << 5400;
        QTest::newRow("beyond a day") << qint64(90000) << 86400;
    }

    void storedTargetIsClamped()
    {
        QFETCH(qint64, stored);
        QFETCH(int, read);
        ShellTestRig rig;
        // A zero row writes nothing, so it tests a missing key rather than a stored zero.
        if (stored != 0)
            rig.engine.settings.setInteger(QStringLiteral("dailyTargetSeconds"), stored);
        QCOMPARE(DailyTargetStorage::targetSeconds(rig.engine.settings), read);
        // Reading never rewrites what is stored.
        QCOMPARE(rig.engine.settings.integer(QStringLiteral("dailyTargetSeconds")).has_value(),
                 stored != 0);
    }

    void savedTargetIsClamped_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<qint64>("stored");
        // 24 h 30 m is 88200 s, capped at 86400; 0 h 0 m saves the 28800 default instead of zero.
        QTest::newRow("24 h 30") << 24 << 30 << qint64(86400);
        QTest::newRow("0 h 0") << 0 << 0 << qint64(28800);
        QTest::newRow("7 h 30") << 7 << 30 << qint64(27000);
        QTest::newRow("0 h 1") << 0 << 1 << qint64(60);
        QTest::newRow("30 h 15") << 30 << 15 << qint64(86400);
        QTest::newRow("negative parts") << -3 << -10 << qint64(28800);
        // Minutes are capped at 59 rather than carried into hours: 1 h 500 m saves 3600 + 3540 =
        // 7140 s.
        QTest::newRow("minutes beyond 59") << 1 << 500 << qint64(3600 + 59 * 60);
        // The largest int of hours must still end at the one-day cap rather than wrap.
        QTest::newRow("huge hours") << std::numeric_limits<int>::max() << 0 << qint64(86400);
    }

    void savedTargetIsClamped()
    {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(qint64, stored);
        ShellTestRig rig;
        DailyTargetStorage::setTarget(hours, minutes, rig.engine.settings);
        QCOMPARE(rig.engine.settings.integer(QStringLiteral("dailyTargetSeconds")), stored);
    }

    void targetCardFlipsAndForms()
    {
        TrackerRig t;
        t.rig.engine.settings.setInteger(QStringLiteral("dailyTargetSeconds"), 5400);
        TrackerActiveViewModel model(t.services);
        // 5400 s shows as 1h 30m, and the chip pairs 00:00 tracked with a 01:30 target.
        QCOMPARE(model.goalText(), QStringLiteral("1h 30m of work"));
        QCOMPARE(model.timeChipText(), QStringLiteral("00:00 / 01:30"));

        // Hover turns the card; leaving turns it back.
        model.pointerEntered();
        QVERIFY(model.flipped());
        model.pointerExited();
        QVERIFY(!model.flipped());

        // With the form open, leaving keeps it turned; closing turns it back under the pointer.
        model.pointerEntered();
        model.openTargetForm();
        QVERIFY(model.showTargetForm());
        QCOMPARE(model.hoursText(), QStringLiteral("1"));
        QCOMPARE(model.minutesText(), QStringLiteral("30"));
        model.pointerExited();
        QVERIFY(model.flipped());
        model.pointerEntered();
        // Typed text that does not fit ends at the hours bound of 24.
        model.editHours(QStringLiteral("9x9"));
        QCOMPARE(model.hoursInput(), 24);
        // Closing without saving acts as a cancel and leaves the stored target alone.
        model.closeTargetForm();
        QVERIFY(!model.flipped());
        QVERIFY(!model.showTargetForm());

        // Cancel stored nothing and the card still shows the old target.
        QCOMPARE(t.rig.engine.settings.integer(QStringLiteral("dailyTargetSeconds")), 5400);
        QCOMPARE(model.dailyTargetSeconds(), 5400);

        // The form reopens from the target, not from what was typed before.
        model.openTargetForm();
        QCOMPARE(model.hoursInput(), 1);
        model.editHours(QStringLiteral("0"));
        model.editMinutes(QStringLiteral("1"));
        // 0 h 1 m saves 60 s and closes the form.
        model.saveTarget();
        QVERIFY(!model.showTargetForm());
        QVERIFY(!model.flipped());
        QCOMPARE(t.rig.engine.settings.integer(QStringLiteral("dailyTargetSeconds")), 60);
        QCOMPARE(model.goalText(), QStringLiteral("0h 1m of work"));

        // Steppers stop at their bounds; a zero target saves as eight hours.
        model.openTargetForm();
        // Stepping below zero holds both fields at 0.
        model.stepHours(-1);
        model.stepMinutes(-5);
        QCOMPARE(model.hoursInput(), 0);
        QCOMPARE(model.minutesInput(), 0);
        // Saving 0 h 0 m stores eight hours, and the goal text switches to its whole-hours form.
        model.saveTarget();
        QCOMPARE(model.goalText(), QStringLiteral("8 work hours"));
        model.openTargetForm();
        // Thirty steps up stop at the 24-hour bound.
        for (int i = 0; i < 30; ++i)
            model.stepHours(1);
        QCOMPARE(model.hoursInput(), 24);
    }

    void fieldDropsWhatItDidNotKeep()
    {
        TrackerRig t;
        TrackerActiveViewModel model(t.services);
        model.openTargetForm();
        model.editMinutes(QStringLiteral("12"));
        QSignalSpy changes(&model, &TrackerActiveViewModel::minutesInputChanged);
        // "123" keeps 12, the same value; the field must still be told to show "12" again.
        model.editMinutes(QStringLiteral("123"));
        QCOMPARE(model.minutesText(), QStringLiteral("12"));
        // One signal even though the value did not change, so the field redraws its text.
        QCOMPARE(changes.count(), 1);
    }

    void trackingScreenFollowsTheEngine()
    {
        TrackerRig t;
        SessionManager &engine = t.rig.sessionManager();
        // The engine needs the project to name the session; the app state needs a configuration
        // for start to be enabled.
        engine.applyConfig(configWithProjects({{QStringLiteral("p1"), QStringLiteral("Design")}}));
        t.rig.appState->setRemoteConfig(
            configWithProjects({{QStringLiteral("p1"), QStringLiteral("Design")}}));

        TrackerIdleViewModel idle(t.services);
        engine.setSelectedProjectId(QStringLiteral("p1"));
        idle.start();
        QVERIFY(engine.isTracking());

        TrackerActiveViewModel active(t.services);
        // Fixing the index makes the motivational line deterministic; index 31 gives the line
        // checked below.
        active.setMotivationalPhraseIndex(31);
        QCOMPARE(active.taskName(), QStringLiteral("Design"));
        // An en dash stands for an activity rate not yet known.
        QCOMPARE(active.activityRateText(), QStringLiteral("\u2013"));
        QCOMPARE(active.motivationalLine(), QStringLiteral("Let's get started"));
        QVERIFY(!active.paused());

        QSignalSpy pauses(&active, &TrackerActiveViewModel::pausedChanged);
        active.pause();
        QVERIFY(active.paused());
        QCOMPARE(pauses.count(), 1);
        active.resume();
        QVERIFY(!active.paused());
        active.stop();
        QVERIFY(!engine.isTracking());
        // Once stopped, the active model no longer names a task.
        QCOMPARE(active.taskName(), QString());
    }

    void startNeedsConfigAndNoForcedUpdate()
    {
        TrackerRig t;
        TrackerIdleViewModel idle(t.services);
        QSignalSpy enabling(&idle, &TrackerIdleViewModel::startEnabledChanged);

        // No configuration yet: the press does nothing.
        QVERIFY(!idle.startEnabled());
        // A disabled start is drawn at half opacity.
        QCOMPARE(idle.startOpacity(), 0.5);
        idle.start();
        QVERIFY(!t.rig.sessionManager().isTracking());

        t.rig.appState->setRemoteConfig(configWithProjects({}));
        QVERIFY(idle.startEnabled());
        QCOMPARE(idle.startOpacity(), 1.0);
        // A configuration that forces a client update disables start again, so the spy sees at
        // least an enable and a disable.
        t.rig.appState->evaluateClientVersion(ShellTestRig::forcingConfig());
        QVERIFY(!idle.startEnabled());
        QVERIFY(enabling.count() >= 2);
    }

    void startWithStaleTaskBooksNone()
    {
        TrackerRig t;
        SessionManager &engine = t.rig.sessionManager();
        const RemoteConfig config =
            configWithProjects({{QStringLiteral("p1"), QStringLiteral("Design")}});
        engine.applyConfig(config);
        t.rig.appState->setRemoteConfig(config);
        // The selection names a project the configuration lacks.
        engine.setSelectedProjectId(QStringLiteral("gone"));

        TrackerIdleViewModel idle(t.services);
        // With no matching project, the title falls back to the raw id.
        QCOMPARE(idle.taskTitle(), QStringLiteral("gone"));
        idle.start();
        QVERIFY(engine.isTracking());
        QVERIFY(engine.currentSession().has_value());
        // Tracking still starts, but the session books no project name.
        QCOMPARE(engine.currentSession()->projectName, QString());
        // Stops the session so the test leaves the engine idle.
        engine.stopTracking(std::nullopt);
    }

    void tipsShowTheEngineMessage()
    {
        TrackerRig t;
        TrackerIdleViewModel idle(t.services);
        QVERIFY(!idle.hasStatusMessage());

        // The engine refuses without the permissions and says why.
        t.rig.appState->setRemoteConfig(configWithProjects({}));
        // With screen capture disallowed the engine refuses to start and sets a status message.
        t.rig.engine.screenAllowed = false;
        t.rig.sessionManager().applyConfig(configWithProjects({}));
        QSignalSpy messages(&idle, &TrackerIdleViewModel::statusMessageChanged);
        idle.start();
        QVERIFY(!t.rig.sessionManager().isTracking());
        QVERIFY(idle.hasStatusMessage());
        QVERIFY(!idle.statusMessage().isEmpty());
        QCOMPARE(messages.count(), 1);
    }

    void choosingAnEntryWritesTheSelection()
    {
        TrackerRig t;
        t.rig.appState->setRemoteConfig(
            configWithProjects({{QStringLiteral("p1"), QStringLiteral("Design")}}));
        TrackerIdleViewModel idle(t.services);
        QSignalSpy titles(&idle, &TrackerIdleViewModel::taskTitleChanged);

        const QList<TaskMenuEntry> entries = idle.menuEntries();
        // A "No task" entry comes first, then one entry per project.
        QCOMPARE(entries.size(), 2);
        idle.chooseEntry(entries.at(1));
        QCOMPARE(t.rig.sessionManager().selectedProjectId(), QStringLiteral("p1"));
        QCOMPARE(idle.taskTitle(), QStringLiteral("Design"));
        QVERIFY(idle.menuEntries().at(1).checked);
        idle.chooseEntry(idle.menuEntries().at(0));
        QCOMPARE(t.rig.sessionManager().selectedProjectId(), QString());
        QCOMPARE(idle.taskTitle(), QStringLiteral("No task"));
        // One title change for each choice.
        QCOMPARE(titles.count(), 2);
    }

    void greetingIsDrawnOnEveryAppearance()
    {
        TrackerRig t;
        // A fraction of 0.0 draws the first greeting.
        t.rig.random.setFraction(0.0);
        TrackerIdleViewModel idle(t.services);
        QCOMPARE(idle.greeting(), QStringLiteral("Let's get started"));
        t.rig.random.setFraction(0.999);
        QSignalSpy greetings(&idle, &TrackerIdleViewModel::greetingChanged);
        idle.appeared();
        QCOMPARE(idle.greeting(), QStringLiteral("Today, show up and shine"));
        // The top of the draw's range stays inside the table.
        t.rig.random.setFraction(1.0);
        idle.appeared();
        QCOMPARE(idle.greeting(), QStringLiteral("Today, show up and shine"));
        // The last appearance drew the same greeting, so no change signal was sent for it.
        QCOMPARE(greetings.count(), 1);
    }

    void refreshAppliesOnlyToTheSameSignIn_data()
    {
        // What happens while the fetch is suspended: nothing, a sign-out, a sign-out then sign-in,
        // or a company switch.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("applied");
        QTest::newRow("success") << QString() << false << true;
        QTest::newRow("fetch fails") << QString() << true << false;
        QTest::newRow("signed out") << QStringLiteral("sign out") << false << false;
        QTest::newRow("signed out and in again")
            << QStringLiteral("sign in again") << false << false;
        QTest::newRow("another company") << QStringLiteral("company") << false << false;
    }

    void refreshAppliesOnlyToTheSameSignIn()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, fails);
        QFETCH(bool, applied);

        TrackerRig t;
        const RemoteConfig before =
            configWithProjects({{QStringLiteral("p1"), QStringLiteral("Design")}});
        t.rig.appState->setRemoteConfig(before);
        RemoteConfig fresh = configWithProjects({{QStringLiteral("p3"), QStringLiteral("Zeta")},
                                                 {QStringLiteral("p2"), QStringLiteral("Alpha")}});
        // Applying this version forces a client update, so forceClientUpdate shows whether the
        // fresh configuration was applied.
        fresh.latestClientVersion = QStringLiteral("999.0");
        if (!fails)
            t.configSource.answer = fresh;

        t.refresh.schedule();
        // The fetch has started and is suspended waiting for release.
        QCOMPARE(t.configSource.fetches, 1);
        if (meanwhile == QLatin1String("sign out")) {
            t.rig.appState->setIsAuthenticated(false);
        } else if (meanwhile == QLatin1String("sign in again")) {
            // Authenticated again, but as a new sign-in, so the old fetch must still be dropped.
            t.rig.appState->setIsAuthenticated(false);
            t.rig.appState->setIsAuthenticated(true);
        } else if (meanwhile == QLatin1String("company")) {
            t.company = QStringLiteral("other.example");
        }
        // Taken after the meanwhile step, since a sign-out may itself change the stored
        // configuration.
        const std::optional<RemoteConfig> current = t.rig.appState->remoteConfig();
        t.configSource.release();
        // Runs the resumed coroutine through to its apply or its discard.
        QCoreApplication::processEvents();

        if (applied) {
            QCOMPARE(t.rig.appState->remoteConfig(), std::optional<RemoteConfig>(fresh));
            // The server's order, unsorted.
            QCOMPARE(t.rig.appState->projects().at(0).name, QStringLiteral("Zeta"));
            QCOMPARE(t.rig.appState->projects().at(1).name, QStringLiteral("Alpha"));
            QVERIFY(t.rig.appState->forceClientUpdate());
        } else {
            QCOMPARE(t.rig.appState->remoteConfig(), current);
            QVERIFY(!t.rig.appState->forceClientUpdate());
        }
    }

    void refreshDoesNotFetchWhenSignedOut()
    {
        TrackerRig t;
        t.rig.appState->setIsAuthenticated(false);
        t.refresh.schedule();
        // Signed out, scheduling starts no fetch at all.
        QCOMPARE(t.configSource.fetches, 0);
    }
};

QTEST_MAIN(TestTrackerViewModels)
#include "TestTrackerViewModels.moc"
