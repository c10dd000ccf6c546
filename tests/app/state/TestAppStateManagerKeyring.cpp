/*
 * Checks that the launch restore built by `defaultRestoreAuth` over a real keyring item signs in
 * only when tokens are stored and `companyKnown` is true. Each row may first save tokens through
 * one `KeychainService`, then reads them back through a second one that a fresh `AppStateManager`
 * restores from. Both the signed-in state and whether the tokens are still in the keyring must
 * match the row's expectation.
 */
#include "api/KeychainService.h"
#include "app/state/AppStateManager.h"
#include "app/state/FakeDelayScheduler.h"
#include "app/state/FakeRemoteConfigSource.h"
#include "app/state/RecordingAlertPresenter.h"
#include "platform/PermissionService.h"
#include "support/KeyringItem.h"
#include "support/TestEnvironment.h"

#include <QtTest>

// The launch restore against the real keyring item (a private item name, so that other suites'
// items are left alone).
class TestAppStateManagerKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void restoreReadsTheStoredSignIn_data();
    void restoreReadsTheStoredSignIn();

private:
    static QString serviceName() { return QStringLiteral("com.wendoka.zuvevivezid.appstate-test"); }
};

// Runs before each row, so a row never sees tokens that an earlier row stored.
void TestAppStateManagerKeyring::init()
{
    ZUV_REQUIRE_KEYRING();
    removeKeyringItem(serviceName());
}

void TestAppStateManagerKeyring::cleanup()
{
    // The item is removed only when the environment reports no keyring problem.
    if (TestEnvironment::keyringProblem().isEmpty())
        removeKeyringItem(serviceName());
}

void TestAppStateManagerKeyring::restoreReadsTheStoredSignIn_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("companyKnown");
    // `restored` is expected both of `isAuthenticated` and of the tokens still being in the
    // keyring once the restore is over.
    QTest::addColumn<bool>("restored");
    QTest::newRow("tokens of a finished sign-in") << true << true << true;
    // Quit on the company list, or after the configuration failed: its tokens go.
    QTest::newRow("tokens of a sign-in left unfinished") << true << false << false;
    QTest::newRow("nothing stored") << false << true << false;
}

void TestAppStateManagerKeyring::restoreReadsTheStoredSignIn()
{
    QFETCH(bool, stored);
    QFETCH(bool, companyKnown);
    QFETCH(bool, restored);
    if (stored) {
        AuthTokens tokens;
        tokens.accessToken = QStringLiteral("access");
        tokens.refreshToken = QStringLiteral("refresh");
        // The refresh expiry is 2,592,000 seconds, thirty days, after the access expiry.
        tokens.expiresAt = Timestamp::fromSecondsSince1970(1'800'000'000.0);
        tokens.refreshExpiresAt = Timestamp::fromSecondsSince1970(1'802'592'000.0);
        tokens.expiresAtRaw = QStringLiteral("2027-01-15T08:00:00Z");
        tokens.refreshExpiresAtRaw = QStringLiteral("2027-02-14T08:00:00Z");
        KeychainService(serviceName()).saveAuthTokens(tokens);
        // The save is done on the keychain thread. Without waiting for it to go idle, the reader
        // below could look before the item is written.
        QVERIFY(KeychainThread::instance().waitUntilIdle(std::chrono::minutes(1)));
    }
    // A reader of its own, as at the next launch.
    KeychainService keychain(serviceName());
    FakeDelayScheduler scheduler;
    FakeRemoteConfigSource source;
    RecordingAlertPresenter alerts;
    PermissionService permissions;
    AppStateManager state(AppStateManager::Dependencies{
        .restoreAuth = AppStateManager::defaultRestoreAuth(keychain, companyKnown),
        .probePermissions = AppStateManager::probePermissionsOf(permissions),
        .slowRestoreAfterNanoseconds = AppStateManager::defaultSlowRestoreAfterNanoseconds,
        .remoteConfigService = source,
        .alerts = alerts,
        .scheduler = scheduler,
        .clock = systemClock(),
    });
    // Building the manager starts the restore, and this polls for up to 30 seconds until it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!state.isRestoringSession(), 30000);
    QCOMPARE(state.isAuthenticated(), restored);
    // In the unfinished row, the stored tokens are expected to be gone from the keyring, not
    // merely left unused.
    QCOMPARE(keychain.getAuthTokens().has_value(), restored);
}

QTEST_GUILESS_MAIN(TestAppStateManagerKeyring)
#include "TestAppStateManagerKeyring.moc"
