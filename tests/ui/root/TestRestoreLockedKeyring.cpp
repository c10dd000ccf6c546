#include "../settings/SettingsRootView.h"
#include "app/shell/ShellTestRig.h"
#include "support/KeyringItem.h"
#include "support/PromptingKeyring.h"
#include "support/TestEnvironment.h"
#include "ui/root/RootViewModel.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

using namespace PromptingKeyring;

// The real gnome-keyring, locked, of a session of this suite's own (it runs in a test session
// nested in the suite's, so locking it disturbs no other suite): reading the saved sign-in shows
// the keyring's unlock prompt, which nobody answers, and the person presses "Sign in instead".
class TestRestoreLockedKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signInInsteadWhileTheKeyringWaits();

private:
    QString m_service = QStringLiteral("com.wendoka.zuvevivezid.locked-test");
};

void TestRestoreLockedKeyring::initTestCase()
{
    ZUV_REQUIRE_KEYRING();
    KeychainService(m_service).saveAuthTokens(storedTokens());
    QCOMPARE(keyringItemTokens(m_service), storedTokens());

    QVERIFY(promptOnThisDisplay());
    QVERIFY(lockDefaultCollection());
}

void TestRestoreLockedKeyring::signInInsteadWhileTheKeyringWaits()
{
    KeychainService keychain(m_service);
    ShellTestRig rig(false);
    rig.engine.createManager();
    AppStateManager &state = rig.createAppStateReadingKeyring(keychain);
    RootViewModel root(
        RootViewModel::Dependencies{state, rig.sessionManager(), rig.random, true, false, {}});
    QQmlEngine engine;
    const auto view = showRootView(engine, root, QSize(340, 600));
    QVERIFY(view);

    // The unlock prompt is up and unanswered: the restore waits on it.
    QTest::qWait(2000);
    QVERIFY(state.isRestoringSession());
    QCOMPARE(root.route(), RootViewModel::Route::Restoring);
    rig.scheduler.advance(8.0);
    QTRY_VERIFY(findViewItem(view->rootObject(), QStringLiteral("signInInsteadButton")));
    QQuickItem *button = findViewItem(view->rootObject(), QStringLiteral("signInInsteadButton"));
    QTRY_VERIFY(button->isVisible());

    QElapsedTimer pressed;
    pressed.start();
    const QPointF centre = button->mapToScene(button->boundingRect().center());
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(root.route(), RootViewModel::Route::SignedOut, 1000);
    QVERIFY2(pressed.elapsed() < 1000, qPrintable(QString::number(pressed.elapsed())));

    // The prompt is still up; what the interface asks is answered from memory, and a sign-in
    // made now is what every reader gets.
    QVERIFY(!keychain.getAuthTokens());
    AuthTokens typedIn = storedTokens();
    typedIn.accessToken = QStringLiteral("typed-in-access");
    keychain.saveAuthTokens(typedIn);
    state.setIsAuthenticated(true);
    QCOMPARE(root.route(), RootViewModel::Route::SignedIn);
    QCOMPARE(keychain.getAuthTokens(), typedIn);
    QVERIFY2(pressed.elapsed() < 2000, qPrintable(QString::number(pressed.elapsed())));
}

QTEST_MAIN(TestRestoreLockedKeyring)
#include "TestRestoreLockedKeyring.moc"
