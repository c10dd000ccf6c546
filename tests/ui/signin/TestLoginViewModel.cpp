/*
 * Tests the sign-in view model, and the completion that follows an accepted sign-in, with no
 * window. FakeBackend parks every login and code check on a promise that the test later releases
 * or fails. Application supplies the completion's steps as lambdas that log step names in order,
 * park each configuration fetch the same way, and keep the base address in a real DomainStorage
 * over a SettingsStore. Each case submits through LoginViewModel, answers the parked promises, and
 * waits with QTRY for the coroutines to resume. The in-progress guard is shared by the whole
 * process, so every case must end with it released.
 */
#include "api/DomainStorage.h"
#include "api/auth/SignInPreferences.h"
#include "app/state/RemoteConfigService.h"
#include "foundation/SettingsStore.h"
#include "support/LogCapture.h"
#include "ui/signin/LoginViewModel.h"
#include "ui/signin/SignInBackend.h"
#include "ui/signin/SignInCompletion.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

template<typename T>
using Pending = std::shared_ptr<QPromise<T>>;

template<typename T>
Pending<T> makePending()
{
    auto promise = std::make_shared<QPromise<T>>();
    // Started at once, so the future reports running until release() or fail() finishes it.
    promise->start();
    return promise;
}

template<typename T>
void release(const Pending<T> &promise, T value)
{
    promise->addResult(std::move(value));
    promise->finish();
}

template<typename T>
void fail(const Pending<T> &promise)
{
    // Every failure carries the same "offline" message, which the log checks search for.
    promise->setException(std::make_exception_ptr(std::runtime_error("offline")));
    promise->finish();
}

// Every call waits until the test releases its answer.
class FakeBackend : public SignInBackend
{
public:
    // One request as the backend received it, together with the promise that will answer it.
    struct Call
    {
        QString email;
        QString secret;
        Pending<SingleLoginResult> answer;
    };

    // Login and code-check requests in arrival order; tests answer them through last() or first().
    QList<Call> logins;
    QList<Call> codeChecks;
    // Counts code resends. Setting resendFails makes each resend throw the "offline" error.
    int resends = 0;
    bool resendFails = false;

    // Both requests are recorded and then suspend until the test answers the recorded promise.
    QCoro::Task<SingleLoginResult> login(QString email, QString password) override
    {
        co_return co_await record(logins, email, password);
    }
    QCoro::Task<SingleLoginResult> verifyOtp(QString email, QString otpCode) override
    {
        co_return co_await record(codeChecks, email, otpCode);
    }
    QCoro::Task<> generateOtp(QString) override
    {
        ++resends;
        if (resendFails)
            throw std::runtime_error("offline");
        co_return;
    }
    QCoro::Task<> requestPasswordRecovery(QString) override { co_return; }

private:
    // Appends a copy of the call. The copy shares the promise, so the returned future is answered
    // through the list entry.
    static QFuture<SingleLoginResult> record(QList<Call> &calls, const QString &email,
                                             const QString &secret)
    {
        Call call{email, secret, makePending<SingleLoginResult>()};
        calls.append(call);
        return call.answer->future();
    }
};

// Only the company name varies between configurations, so a test reads applied->companyName to
// tell which fetch or cache was applied.
RemoteConfig configNamed(const QString &company)
{
    RemoteConfig config;
    config.deviceId = QStringLiteral("device");
    config.companyName = company;
    return config;
}

SingleLoginResult direct()
{
    return {SingleLoginResult::DirectConfig{AuthTokens{}, LoginUser{QStringLiteral("a@b.co"), {}}}};
}

// Asks for a one-time code. answersAreRouted shows that the screen takes its code address from the
// second field.
SingleLoginResult otpRequired()
{
    return {
        SingleLoginResult::OtpRequired{QStringLiteral("sent@b.co"), QStringLiteral("user@b.co")}};
}

// Two companies for user "Anna": index 0 is North and index 1 is South, as the company picks below
// use them.
SingleLoginResult companies()
{
    return {SingleLoginResult::CompanySelection{
        {LoginCompany{QStringLiteral("North"), QStringLiteral("north.example")},
         LoginCompany{QStringLiteral("South"), QStringLiteral("south.example")}},
        QStringLiteral("Anna"),
        AuthTokens{}}};
}

// The application around the completion, recording what is done to it and in which order.
struct Application
{
    // Holds the configuration cache file, which is removed along with the application.
    QTemporaryDir folder;
    SettingsStore settings{QString()};
    // Declared after settings, which it is built on, so settings exists first and is destroyed
    // last.
    DomainStorage domains{settings};
    // Step names in the order the completion called its hooks.
    QStringList steps;
    // The stored sign-in: moves on with every sign-in the service accepts and every sign-out.
    quint64 signIn = 0;
    // One pending promise per configuration fetch, in call order. Tests answer them to let the
    // completion go on.
    QList<Pending<RemoteConfig>> fetches;
    // The configuration last handed to setRemoteConfig; empty while none has been.
    std::optional<RemoteConfig> applied;
    // The periodic refresh handler, set only once startPeriodicRefresh has run.
    SignInCompletion::UpdateHandler refresh;
    // Built last in the constructor, from hooks that capture this. As the last member it is
    // destroyed first, before the state those hooks touch.
    std::unique_ptr<SignInCompletion> completion;

    Application()
    {
        SignInCompletion::Steps hooks;
        // Returns false, ending the pick, when the endpoint gives no base URL or DomainStorage
        // says the URL may not carry credentials. refusedCompanyAddressEndsTheSignIn reaches this
        // with an http address.
        hooks.switchCompany = [this](const LoginCompany &company) {
            steps << QStringLiteral("switch ") + company.name;
            const std::optional<QUrl> base = DomainStorage::buildBaseURL(company.endpoint);
            if (!base || !DomainStorage::mayCarryCredentials(*base))
                return false;
            domains.setBaseURL(base);
            return true;
        };
        hooks.fetchRemote = [this]() -> QCoro::Task<RemoteConfig> {
            steps << QStringLiteral("fetch");
            fetches.append(makePending<RemoteConfig>());
            // Suspends until the test answers the fetch just added.
            co_return co_await fetches.last()->future();
        };
        // Returns the test-controlled counter; tests raise it when the service accepts another
        // sign-in.
        hooks.currentSignIn = [this] {
            return signIn;
        };
        // Logs "forget company" when the tokens are kept and "drop" otherwise; in both cases the
        // base URL is cleared.
        hooks.abandonSignIn = [this](bool keepTokens) {
            steps << (keepTokens ? QStringLiteral("forget company") : QStringLiteral("drop"));
            domains.setBaseURL(std::nullopt);
        };
        // Reads the cache entry written for that domain key, which is how a failed fetch can still
        // find a configuration.
        hooks.cachedConfig = [this](const QString &domainKey) {
            return RemoteConfigService::readCacheFile(cacheFile(), domainKey);
        };
        hooks.setRemoteConfig = [this](const RemoteConfig &config) {
            steps << QStringLiteral("config");
            applied = config;
        };
        hooks.evaluateClientVersion = [this](const RemoteConfig &) {
            steps << QStringLiteral("version");
        };
        hooks.markAuthenticated = [this] {
            steps << QStringLiteral("authenticated");
        };
        hooks.applyToEngine = [this](const RemoteConfig &) {
            steps << QStringLiteral("engine");
        };
        hooks.refreshPermissions = [this] {
            steps << QStringLiteral("permissions");
        };
        hooks.recoverInterruptedSession = [this] {
            steps << QStringLiteral("recover");
        };
        // Keeps the handler so a test can push refreshed configurations through app.refresh.
        hooks.startPeriodicRefresh = [this](SignInCompletion::UpdateHandler handler) {
            steps << QStringLiteral("refresh");
            refresh = std::move(handler);
        };
        completion = std::make_unique<SignInCompletion>(std::move(hooks), settings, domains);
    }

    QString cacheFile() const { return folder.filePath(QStringLiteral("config.json")); }
};

} // namespace

class TestLoginViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void aSecondSubmitIsDroppedEvenFromAnotherScreen();
    void emailIsTrimmedRememberedAndSentPasswordAsTyped();
    void submitRules_data();
    void submitRules();
    void answersAreRouted();
    void codeCheckAnsweredWithAnotherCodeRequestKeepsTheScreen();
    void completionRunsInOrder();
    void secondCompanyPickWhileTheFirstIsAppliedChangesNothing();
    void cachedConfigurationCountsOnlyForTheSameCompany();
    void refusedCompanyAddressEndsTheSignIn();
    void refreshFetchedBeforeSignOutIsNeverApplied();
    void configurationOfAnEndedSignInIsDropped();
    void destroyedScreenStillCompletesTheSignIn();
    void failedRequestIsNeverSilentAndKeepsItsSecrets_data();
    void failedRequestIsNeverSilentAndKeepsItsSecrets();
};

void TestLoginViewModel::cleanup()
{
    // The guard belongs to the process; every case leaves it released.
    QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
}

// Two screens share one backend and one completion. While the first login waits, a repeated press
// and the other screen's press are both dropped, so exactly one request exists.
void TestLoginViewModel::aSecondSubmitIsDroppedEvenFromAnotherScreen()
{
    Application app;
    FakeBackend backend;
    LoginViewModel first(backend, *app.completion);
    LoginViewModel second(backend, *app.completion);
    for (LoginViewModel *model : {&first, &second}) {
        model->setEmail(QStringLiteral("anna@example.com"));
        model->setPassword(QStringLiteral("secret"));
    }
    first.performLogin();
    first.performLogin();
    second.performLogin();
    QCOMPARE(backend.logins.size(), 1);

    // Capture starts before the failure so that the logged reason is recorded.
    const LogCapture log;
    fail(backend.logins.first().answer);
    QTRY_COMPARE(first.errorMessage(),
                 QStringLiteral("Login failed. Check your credentials and connection."));
    // The screen's one sentence hides why; the log does not.
    QVERIFY(log.contains(QStringLiteral("Sign-in request failed: offline")));
    QVERIFY(!first.isLoading());
    QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
    second.performLogin();
    QCOMPARE(backend.logins.size(), 2);
    // Failed so the guard is free again before cleanup checks it.
    fail(backend.logins.last().answer);
}

void TestLoginViewModel::emailIsTrimmedRememberedAndSentPasswordAsTyped()
{
    Application app;
    FakeBackend backend;
    {
        LoginViewModel model(backend, *app.completion);
        model.setEmail(QStringLiteral(" \n anna@example.com\t"));
        model.setPassword(QStringLiteral(" pass word "));
        model.performLogin();
        QCOMPARE(backend.logins.size(), 1);
        // Only surrounding whitespace is removed from the address; the password keeps its spaces.
        QCOMPARE(backend.logins.first().email, QStringLiteral("anna@example.com"));
        QCOMPARE(backend.logins.first().secret, QStringLiteral(" pass word "));
        fail(backend.logins.first().answer);
        QTRY_VERIFY(!LoginViewModel::isLoginInProgress());

        // An empty address fails the checks, but it is remembered all the same.
        model.setEmail(QStringLiteral("  "));
        model.performLogin();
        QCOMPARE(model.errorMessage(), QStringLiteral("Email cannot be empty."));
        QCOMPARE(backend.logins.size(), 1);
        QCOMPARE(app.settings.string(QString::fromUtf8(RememberedLoginStorage::emailKey)),
                 QString());
        QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
        // The trailing space is trimmed before the address is stored. The three-letter password
        // fails validation, but the address is still remembered, which the later screen shows.
        model.setEmail(QStringLiteral("anna@example.com "));
        model.setPassword(QStringLiteral("abc"));
        model.performLogin();
    }
    // A new screen starts from the remembered address.
    LoginViewModel later(backend, *app.completion);
    QCOMPARE(later.email(), QStringLiteral("anna@example.com"));
}

// An empty message marks a valid pair. Length counts characters as seen: three accented e's in six
// code units are still too short, and four flags in sixteen code units pass. The upper-case
// address is valid as well.
void TestLoginViewModel::submitRules_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    const QString shortPassword = QStringLiteral("Password must be at least 4 characters.");
    QTest::newRow("bad address") << "anna@example"
                                 << "secret"
                                 << "Invalid email format.";
    QTest::newRow("no password") << "anna@example.com"
                                 << ""
                                 << "Password cannot be empty.";
    QTest::newRow("three letters") << "anna@example.com"
                                   << "abc" << shortPassword;
    QTest::newRow("three graphemes in six code units")
        << "anna@example.com" << QStringLiteral("e\u0301e\u0301e\u0301") << shortPassword;
    QTest::newRow("four letters") << "anna@example.com"
                                  << "abcd"
                                  << "";
    QTest::newRow("four flags in sixteen code units")
        << "ANNA@EXAMPLE.COM" << QStringLiteral("🇩🇪🇫🇷🇮🇹🇪🇸") << "";
}

// Checks that isFormComplete agrees with validation and that only a valid pair reaches the
// backend. That request is then failed so the guard is freed.
void TestLoginViewModel::submitRules()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, message);
    Application app;
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(email);
    model.setPassword(password);
    QCOMPARE(model.isFormComplete(), message.isEmpty());
    model.performLogin();
    QCOMPARE(model.errorMessage(), message);
    QCOMPARE(backend.logins.size(), message.isEmpty() ? 1 : 0);
    if (!backend.logins.isEmpty())
        fail(backend.logins.first().answer);
}

// Routing follows the answer. A code request opens the code phase, and backToForm frees the guard
// for another press. A company list opens the pick with the user's name, and no completion step
// runs before a company is picked.
void TestLoginViewModel::answersAreRouted()
{
    Application app;
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral("anna@example.com"));
    model.setPassword(QStringLiteral("secret"));

    model.performLogin();
    release(backend.logins.last().answer, otpRequired());
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::Otp);
    QCOMPARE(model.otpEmail(), QStringLiteral("user@b.co"));
    model.backToForm();
    QTRY_VERIFY(!LoginViewModel::isLoginInProgress());

    model.performLogin();
    release(backend.logins.last().answer, companies());
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::CompanySelection);
    QCOMPARE(model.companies().size(), 2);
    QCOMPARE(model.companyUserName(), QStringLiteral("Anna"));
    QVERIFY(app.steps.isEmpty());
}

// A code check answered with yet another code request keeps the code phase and reports an invalid
// code.
void TestLoginViewModel::codeCheckAnsweredWithAnotherCodeRequestKeepsTheScreen()
{
    Application app;
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral(" anna@example.com "));
    model.setPassword(QStringLiteral("secret"));
    model.performLogin();
    release(backend.logins.last().answer, otpRequired());
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::Otp);

    model.performVerifyOtp(QStringLiteral("123456"));
    QVERIFY(model.otpVerifying());
    // The code check goes to the trimmed address typed on the form.
    QCOMPARE(backend.codeChecks.last().email, QStringLiteral("anna@example.com"));
    release(backend.codeChecks.last().answer, otpRequired());
    QTRY_VERIFY(!model.otpVerifying());
    QCOMPARE(model.phase(), LoginViewModel::Phase::Otp);
    QCOMPARE(model.otpErrorMessage(), QStringLiteral("Invalid OTP code. Please try again."));

    backend.resendFails = true;
    model.performResendOtp();
    QTRY_COMPARE(model.otpErrorMessage(), QStringLiteral("Failed to resend the code."));

    // A new check clears the old message at once, before its answer arrives.
    model.performVerifyOtp(QStringLiteral("654321"));
    QCOMPARE(model.otpErrorMessage(), QString());
    fail(backend.codeChecks.last().answer);
    QTRY_COMPARE(model.otpErrorMessage(),
                 QStringLiteral("Verification failed. Check the code and try again."));
}

void TestLoginViewModel::completionRunsInOrder()
{
    Application app;
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral("anna@example.com"));
    model.setPassword(QStringLiteral("secret"));
    model.performLogin();
    release(backend.logins.last().answer, direct());
    // After a direct answer the completion fetches the configuration, and this waits until that
    // fetch has been requested.
    QTRY_COMPARE(app.fetches.size(), 1);
    // Still signing in while the configuration loads: the button shows it and takes no press.
    QVERIFY(model.isLoading());
    QVERIFY(!model.isFormComplete());
    model.performLogin();
    // The extra press during the fetch sent nothing to the backend.
    QCOMPARE(backend.logins.size(), 1);
    release(app.fetches.last(), configNamed(QStringLiteral("North")));
    // The order the completion must keep once the fetch answers: configuration, version check,
    // authenticated, engine, permissions, recovery, then periodic refresh.
    QTRY_COMPARE(app.steps, QStringList({"fetch", "config", "version", "authenticated", "engine",
                                         "permissions", "recover", "refresh"}));
    QTRY_VERIFY(!model.isLoading());
    // The user from the direct answer is stored as the profile's user name.
    QCOMPARE(app.settings.string(QString::fromUtf8(UserProfileStorage::userNameKey)),
             QStringLiteral("a@b.co"));
}

void TestLoginViewModel::secondCompanyPickWhileTheFirstIsAppliedChangesNothing()
{
    Application app;
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral("anna@example.com"));
    model.setPassword(QStringLiteral("secret"));
    model.performLogin();
    release(backend.logins.last().answer, companies());
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::CompanySelection);

    model.performCompanySelect(0);
    QVERIFY(model.companyPickBusy());
    model.performCompanySelect(1);
    // The direct path of the completion refuses too: one pick, one fetch, one company.
    const SignInCompletion::Outcome raced = QCoro::waitFor(app.completion->completeWithCompany(
        LoginCompany{QStringLiteral("South"), QStringLiteral("south.example")},
        QStringLiteral("Anna")));
    QCOMPARE(raced, SignInCompletion::Outcome::Refused);
    QCOMPARE(app.fetches.size(), 1);
    // North's endpoint and name are already stored, and its domain key set, before its fetch is
    // answered.
    QCOMPARE(app.settings.string(QString::fromUtf8(LastCompanyStorage::lastEndpointKey)),
             QStringLiteral("north.example"));
    QCOMPARE(app.settings.string(QString::fromUtf8(UserProfileStorage::companyNameKey)),
             QStringLiteral("North"));
    QCOMPARE(app.domains.domainKey(), QStringLiteral("north.example"));

    release(app.fetches.last(), configNamed(QStringLiteral("North")));
    QTRY_VERIFY(!model.companyPickBusy());
    // The switch to North is the first step, and South is never switched to.
    QCOMPARE(app.steps.first(), QStringLiteral("switch North"));
    QCOMPARE(app.steps.count(QStringLiteral("switch South")), 0);
    QCOMPARE(app.applied->companyName, QStringLiteral("North"));
}

void TestLoginViewModel::cachedConfigurationCountsOnlyForTheSameCompany()
{
    Application app;
    // The cache holds South's configuration under South's domain key.
    QVERIFY(RemoteConfigService::writeCacheFile(app.cacheFile(), configNamed("South"),
                                                QStringLiteral("south.example")));
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral("anna@example.com"));
    model.setPassword(QStringLiteral("secret"));
    model.performLogin();
    release(backend.logins.last().answer, companies());
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::CompanySelection);

    model.performCompanySelect(0);
    // North's fetch fails and the South cache does not match its domain, so nothing is applied.
    fail(app.fetches.last());
    QTRY_VERIFY(!model.companyPickBusy());
    QVERIFY(!app.applied);
    QVERIFY(!app.steps.contains(QStringLiteral("authenticated")));
    // Not a finished sign-in, so nothing a launch could restore; another pick may follow.
    QVERIFY(app.steps.contains(QStringLiteral("forget company")));
    QVERIFY(!app.domains.getBaseURL());

    // The company the cache was fetched for may use it.
    model.performCompanySelect(1);
    // South's fetch fails as well, but this time its own cache fills in and the sign-in finishes.
    fail(app.fetches.last());
    QTRY_VERIFY(app.steps.contains(QStringLiteral("authenticated")));
    QCOMPARE(app.applied->companyName, QStringLiteral("South"));
}

void TestLoginViewModel::refreshFetchedBeforeSignOutIsNeverApplied()
{
    Application app;
    // The company pick runs straight on the completion, without a screen; the task is held in pick
    // while the test drives it.
    const auto pick = app.completion->completeWithCompany(
        LoginCompany{QStringLiteral("North"), QStringLiteral("north.example")},
        QStringLiteral("Anna"));
    release(app.fetches.last(), configNamed(QStringLiteral("North")));
    QTRY_VERIFY(app.refresh);

    // A refresh while signed in replaces the applied configuration.
    app.refresh(configNamed(QStringLiteral("North, refreshed")));
    QTRY_COMPARE(app.applied->companyName, QStringLiteral("North, refreshed"));

    // This refresh is handed over before signedOut. 20 ms later, the earlier refresh is still the
    // applied one.
    app.refresh(configNamed(QStringLiteral("fetched before sign-out")));
    app.completion->signedOut();
    QTest::qWait(20);
    QCOMPARE(app.applied->companyName, QStringLiteral("North, refreshed"));
}

// The screen is destroyed right after the press, yet the login answer still drives the completion
// through to recovery.
void TestLoginViewModel::destroyedScreenStillCompletesTheSignIn()
{
    Application app;
    FakeBackend backend;
    auto model = std::make_unique<LoginViewModel>(backend, *app.completion);
    model->setEmail(QStringLiteral("anna@example.com"));
    model->setPassword(QStringLiteral("secret"));
    model->performLogin();
    model.reset();
    release(backend.logins.last().answer, direct());
    QTRY_COMPARE(app.fetches.size(), 1);
    release(app.fetches.last(), configNamed(QStringLiteral("North")));
    QTRY_VERIFY(app.steps.contains(QStringLiteral("recover")));

    // Gone while the configuration loads, the usual case: being signed in removes the screen.
    Application second;
    model = std::make_unique<LoginViewModel>(backend, *second.completion);
    model->setEmail(QStringLiteral("anna@example.com"));
    model->setPassword(QStringLiteral("secret"));
    QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
    model->performLogin();
    release(backend.logins.last().answer, direct());
    QTRY_COMPARE(second.fetches.size(), 1);
    model.reset();
    // A failed fetch with no screen left ends in "drop" and never marks the user authenticated.
    fail(second.fetches.last());
    QTRY_VERIFY(second.steps.contains(QStringLiteral("drop")));
    QVERIFY(!second.steps.contains(QStringLiteral("authenticated")));
}

void TestLoginViewModel::configurationOfAnEndedSignInIsDropped()
{
    Application app;
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral("anna@example.com"));
    model.setPassword(QStringLiteral("secret"));
    model.performLogin();
    release(backend.logins.last().answer, otpRequired());
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::Otp);
    model.performVerifyOtp(QStringLiteral("123456"));
    // The counter moves as the service accepts the code, before the answer reaches the completion.
    ++app.signIn;
    release(backend.codeChecks.last().answer, direct());
    QTRY_COMPARE(app.fetches.size(), 1);

    // Back, and another employee signs in while the first one's configuration is still out.
    model.backToForm();
    QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
    model.setEmail(QStringLiteral("ben@example.com"));
    model.performLogin();
    // Ben's accepted sign-in moves the counter again, so Anna's fetch now belongs to an ended
    // sign-in.
    ++app.signIn;
    release(backend.logins.last().answer, direct());
    QTRY_COMPARE(app.fetches.size(), 2);
    // Anna's configuration arrives first and is dropped; Ben's, answered later, is the one
    // applied.
    release(app.fetches.first(), configNamed(QStringLiteral("Anna's company")));
    QTest::qWait(20);
    QVERIFY(!app.applied);
    release(app.fetches.last(), configNamed(QStringLiteral("Ben's company")));
    QTRY_COMPARE(app.applied->companyName, QStringLiteral("Ben's company"));
    QTRY_VERIFY(!model.isLoading());
    QCOMPARE(model.errorMessage(), QString());

    // Signed out while a sign-in's configuration loads: neither it nor a cache is applied.
    QVERIFY(RemoteConfigService::writeCacheFile(app.cacheFile(), configNamed("Cached"),
                                                app.domains.domainKey()));
    // Two rounds, one with the fetch answered and one with it failed. In both, a completion begun
    // before signedOut ends Superseded and leaves nothing applied.
    for (const bool answered : {true, false}) {
        app.applied.reset();
        auto late = app.completion->completeDirect(std::nullopt);
        app.completion->signedOut();
        if (answered)
            release(app.fetches.last(), configNamed(QStringLiteral("Late")));
        else
            fail(app.fetches.last());
        QCOMPARE(QCoro::waitFor(std::move(late)), SignInCompletion::Outcome::Superseded);
        QVERIFY(!app.applied);
    }
}

void TestLoginViewModel::refusedCompanyAddressEndsTheSignIn()
{
    Application app;
    FakeBackend backend;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral("anna@example.com"));
    model.setPassword(QStringLiteral("secret"));
    model.performLogin();
    // North's endpoint is changed to an http address, which switchCompany turns down.
    SingleLoginResult answer = companies();
    std::get<SingleLoginResult::CompanySelection>(answer.outcome).companies[0].endpoint =
        QStringLiteral("http://north.example");
    release(backend.logins.last().answer, answer);
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::CompanySelection);

    // The service dropped the sign-in with the address: nothing is loaded, and the form says so.
    model.performCompanySelect(0);
    QTRY_COMPARE(model.phase(), LoginViewModel::Phase::Form);
    QCOMPARE(model.errorMessage(),
             QStringLiteral("Login failed. Check your credentials and connection."));
    QVERIFY(!model.companyPickBusy());
    // The refusal comes before any fetch, so no configuration is requested.
    QVERIFY(app.fetches.isEmpty());
    QVERIFY(!app.steps.contains(QStringLiteral("authenticated")));
}

// Each row names a request and the sentence the screen must show when that request fails.
void TestLoginViewModel::failedRequestIsNeverSilentAndKeepsItsSecrets_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("shown");
    QTest::newRow("login") << "Login"
                           << "Login failed. Check your credentials and connection.";
    QTest::newRow("code check") << "One-time code check"
                                << "Verification failed. Check the code and try again.";
    QTest::newRow("code resend") << "One-time code request"
                                 << "Failed to resend the code.";
}

void TestLoginViewModel::failedRequestIsNeverSilentAndKeepsItsSecrets()
{
    QFETCH(QString, request);
    QFETCH(QString, shown);
    Application app;
    // The service cannot be reached: every request fails.
    FakeBackend backend;
    // Resends fail too, so the resend row has no promise to answer.
    backend.resendFails = true;
    LoginViewModel model(backend, *app.completion);
    model.setEmail(QStringLiteral("anna@example.com"));
    model.setPassword(QStringLiteral("hush-hush-secret"));

    const LogCapture log;
    // Only the request under test is made. Login and code check fail through their recorded
    // promise, while the resend fails inside the backend.
    if (request == QLatin1String("Login")) {
        model.performLogin();
        fail(backend.logins.last().answer);
    } else if (request == QLatin1String("One-time code check")) {
        model.performVerifyOtp(QStringLiteral("918273"));
        fail(backend.codeChecks.last().answer);
    } else {
        model.performResendOtp();
    }
    // Login failures show in the form's message, code failures in the code message.
    const auto screenMessage = [&] {
        return request == QLatin1String("Login") ? model.errorMessage() : model.otpErrorMessage();
    };
    QTRY_COMPARE(screenMessage(), shown);
    // Neither the password nor the code may appear anywhere in the captured log.
    for (const QString &secret : {QStringLiteral("hush-hush-secret"), QStringLiteral("918273")})
        QVERIFY2(!log.contains(secret), qPrintable(secret));
}

QTEST_GUILESS_MAIN(TestLoginViewModel)
#include "TestLoginViewModel.moc"
