#include "../settings/SettingsRootView.h"
#include "app/shell/ShellTestRig.h"
#include "support/KeyringItem.h"
#include "support/PromptingKeyring.h"
#include "support/TestEnvironment.h"
#include "ui/ScreenServicesRig.h"
#include "ui/root/RootViewModel.h"

#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <atomic>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

using namespace PromptingKeyring;

namespace {

// Runs xdotool on the suite's display; answers whether it found a window.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

const QStringList promptDialog = {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--class"), QStringLiteral("gcr-prompter")};

bool promptDialogShows()
{
    return xdotool(promptDialog);
}

// What the person does: Escape in the keyring's dialog, which cancels it, so the keyring ends
// its prompt dismissed. (The prompt's own Dismiss is refused to anyone but the connection that
// asked for it.) Its exit status says nothing: the dialog may go before xdotool lets go of it.
void pressEscapeInThePrompt()
{
    xdotool(promptDialog + QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                       QStringLiteral("%1"), QStringLiteral("key"),
                                       QStringLiteral("Escape")});
}

} // namespace

// The real gnome-keyring of a session of this suite's own, whose prompts the person cancels: the
// unlock prompt of a locked keyring at launch, then the prompt to create a keyring where there is
// none, at sign-in.
class TestKeyringPromptDismissed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dismissedUnlockShowsTheSignInAndSaysWhy();
    void keyringThatCannotStoreTheSignInSaysSoOnce();

private:
    QString m_service = QStringLiteral("com.wendoka.zuvevivezid.dismissed-test");
};

void TestKeyringPromptDismissed::initTestCase()
{
    ZUV_REQUIRE_KEYRING();
    QVERIFY(promptOnThisDisplay());
}

void TestKeyringPromptDismissed::dismissedUnlockShowsTheSignInAndSaysWhy()
{
    KeychainService(m_service).saveAuthTokens(storedTokens());
    QCOMPARE(keyringItemTokens(m_service), storedTokens());
    QVERIFY(lockDefaultCollection());

    KeychainService keychain(m_service);
    ShellTestRig rig(false);
    rig.engine.createManager();
    AppStateManager &state = rig.createAppStateReadingKeyring(keychain);
    ScreenServicesRig screens(rig, state);
    RootViewModel root(RootViewModel::Dependencies{state, rig.sessionManager(), rig.random,
                                                   screens.screens(), true});
    QQmlEngine engine;
    const auto view = showRootView(engine, root, QSize(340, 600));
    QVERIFY(view);
    QCOMPARE(root.route(), RootViewModel::Route::Restoring);

    QVERIFY2(QTest::qWaitFor(promptDialogShows, 20'000), "the keyring showed no unlock prompt");
    pressEscapeInThePrompt();
    // Nothing more to wait for: the sign-in shows at once, with the reason above it.
    QTRY_COMPARE_WITH_TIMEOUT(root.route(), RootViewModel::Route::SignedOut, 10'000);
    QCOMPARE(root.banners()->keyringNotice(),
             KeyringNotice::textFor(KeyringNotice::Kind::SavedSignInUnread));
    QTRY_VERIFY(findViewItem(view->rootObject(), QStringLiteral("keyringNoticeBanner")));
    QVERIFY(rig.alerts.alerts().isEmpty());
    // Above the sign-in form, not over it.
    const QQuickItem *banner =
        findViewItem(view->rootObject(), QStringLiteral("keyringNoticeBanner"));
    QTRY_VERIFY(findViewItem(view->rootObject(), QStringLiteral("signInScreen")));
    const QQuickItem *form = findViewItem(view->rootObject(), QStringLiteral("signInScreen"));
    QTRY_VERIFY(banner->mapRectToScene(banner->boundingRect()).bottom() <=
                form->mapRectToScene(form->boundingRect()).top());
    const QString pictures = qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::currentPath()) +
                             QStringLiteral("/rendered/root");
    QDir().mkpath(pictures);
    view->grabWindow().save(pictures + QStringLiteral("/keyringNotice-signedOut.png"));

    // Closed by the person, it stays closed.
    root.banners()->dismissKeyringNotice();
    QTRY_VERIFY(!findViewItem(view->rootObject(), QStringLiteral("keyringNoticeBanner")));
}

void TestKeyringPromptDismissed::keyringThatCannotStoreTheSignInSaysSoOnce()
{
    // No keyring at all, as on a desktop that never made one. Saving asks to create one where the
    // keyring offers that (the person cancels it), or is refused outright.
    const QDBusMessage deleted =
        callSecrets(defaultCollection().path(), QStringLiteral("org.freedesktop.Secret.Collection"),
                    QStringLiteral("Delete"));
    QCOMPARE(deleted.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(defaultCollection().path(), QStringLiteral("/"));

    KeychainService keychain(m_service + QStringLiteral(".new"));
    std::atomic<int> told{0};
    keychain.setSignInNotRememberedListener([&told] { ++told; });
    const auto saveAndCancel = [&keychain] {
        keychain.saveAuthTokens(storedTokens());
        return QTest::qWaitFor(
            [] {
                if (promptDialogShows())
                    pressEscapeInThePrompt();
                return KeychainThread::instance().waitUntilIdle(std::chrono::milliseconds(200));
            },
            60'000);
    };
    QVERIFY(saveAndCancel());
    QCOMPARE(told.load(), 1);
    QVERIFY(!keychain.remembersSignIn());
    // Signed in for this run all the same.
    QCOMPARE(keychain.getAuthTokens(), storedTokens());

    // A second save of the same run is not told again.
    QVERIFY(saveAndCancel());
    QCOMPARE(told.load(), 1);
}

QTEST_MAIN(TestKeyringPromptDismissed)
#include "TestKeyringPromptDismissed.moc"
