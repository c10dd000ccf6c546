#include "api/APIClient.h"
#include "api/APIEndpoints.h"
#include "api/DomainStorage.h"
#include "api/KeychainService.h"
#include "api/KeychainThread.h"
#include "api/TlsConfiguration.h"
#include "api/auth/AuthService.h"
#include "api/report/ScreenshotReportCache.h"
#include "foundation/Clock.h"
#include "foundation/SettingsStore.h"
#include "support/KeyringItem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <QCoroTask>

#include <memory>

namespace {

// One start of the run command's demo: the stand-in as the run command starts it, around a
// command that stands in for the application and ends when the test closes its input.
class DemoRun
{
public:
    explicit DemoRun(const QString &stateFolder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ZUV_WITH_DEMO_SERVICE),
                        {QStringLiteral(ZUV_STANDIN_PATH), stateFolder, QStringLiteral("sh"),
                         QStringLiteral("-c"),
                         QStringLiteral("echo \"BASE $ZUV_API_BASE_URL\"; cat >/dev/null")});
        while (m_baseUrl.isEmpty() && m_process.waitForReadyRead(20000)) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("BASE ")))
                    m_baseUrl = line.mid(5);
            }
        }
    }

    ~DemoRun() { finish(); }

    QString baseUrl() const { return m_baseUrl; }

    // As when the application quits: the stand-in stops and keeps what it issued.
    bool finish()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitCode() == 0;
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_baseUrl;
};

// The parts of the application that a restored sign-in talks to the service through: the
// company address stored in the data folder, the tokens in the keyring, a refresh on a 401.
struct RestoredApplication
{
    RestoredApplication(const QString &dataFolder, const QString &keyringService,
                        const QString &authority)
        : settings(QDir(dataFolder).filePath(QString::fromLatin1(SettingsStore::defaultFileName)))
        , keychain(keyringService)
        , api(endpoints, keychain, TlsConfiguration::withExtraCertificates(authority))
        , auth(api, keychain, domains, settings, reportCache, systemClock())
    {
        api.setUnauthorizedHandler(&auth);
    }

    // As a launch restores the sign-in: waits for the keyring's answer.
    bool restoreSignIn() { return QCoro::waitFor(keychain.loadAuthTokens()).has_value(); }

    // The answer's status; 0 when the service could not be reached.
    int post(const QString &path, const QJsonObject &body)
    {
        APIClient::Call call;
        call.path = path;
        call.method = QByteArrayLiteral("POST");
        call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        call.includeAuthorization = true;
        call.retryOnUnauthorized = true;
        try {
            QCoro::waitFor(api.send(std::move(call)));
            return 200;
        } catch (const APIError &error) {
            return error.statusCode();
        }
    }

    SettingsStore settings;
    DomainStorage domains{settings};
    APIEndpoints endpoints{domains};
    KeychainService keychain;
    APIClient api;
    ScreenshotReportCache reportCache{30, QTimeZone::systemTimeZone()};
    AuthService auth;
};

QJsonObject sessionStart(const QString &session)
{
    return {{"device_uuid", "3f1f2d57-9a43-4d7e-9c55-2f4f0e1f6a11"},
            {"session_uuid", session},
            {"started_at", "2026-12-12T09:00:00+00:00"},
            {"task_id", "1"}};
}

QJsonObject heartbeat(const QString &session)
{
    QJsonObject body = sessionStart(session);
    body.insert("status", "active");
    body.insert("total_seconds", 600);
    body.insert("mouse_movements", 10);
    body.insert("key_press_count", 20);
    body.insert("activity_rate", 50);
    body.insert("stopped_at", QJsonValue::Null);
    body.insert("intervals", QJsonArray{QJsonObject{{"interval_uuid", QUuid::createUuid().toString(
                                                                          QUuid::WithoutBraces)},
                                                    {"started_at", "2026-12-12T09:00:00+00:00"},
                                                    {"stopped_at", QJsonValue::Null}}});
    return body;
}

// Every access token the service issued so far stops working, as after an hour away.
bool expireAccessTokens(const QString &baseUrl, const QString &authority)
{
    QNetworkAccessManager network;
    QUrl control(baseUrl);
    control.setPath(QStringLiteral("/__control/tokens"));
    QNetworkRequest request(control);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(authority));
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, R"({"revokeAccess": true})"));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    return finished.wait(20000) && reply->error() == QNetworkReply::NoError;
}

} // namespace

// The run command's demo started a second time over what the first left: signed in or not, it
// reaches the service, is known there and can upload the work.
class TestDemoRunsAgain : public QObject
{
    Q_OBJECT

private:
    QString m_keyringService;

    QByteArray signIn(const QString &baseUrl, const QString &dataFolder,
                      const QString &authority) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZUV_API_BASE_URL"), baseUrl);
        environment.insert(QStringLiteral("ZUV_EXTRA_CA_CERTIFICATES"), authority);
        environment.insert(QStringLiteral("ZUV_DATA_DIR"), dataFolder);
        environment.insert(QString::fromLatin1(KeychainService::serviceEnvironmentVariable),
                           m_keyringService);
        QProcess demo;
        demo.setProcessEnvironment(environment);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(QStringLiteral(ZUV_DEMO_SIGN_IN_PATH),
                   {QStringLiteral("demo@zuvevivezid.test"), QStringLiteral("demo-password")});
        if (!demo.waitForFinished(60000))
            return QByteArrayLiteral("did not finish");
        return demo.readAll();
    }

private Q_SLOTS:
    void initTestCase() { ZUV_REQUIRE_KEYRING(); }

    void init()
    {
        m_keyringService = QLatin1String(KeychainService::serviceName) + QStringLiteral(".demo-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void cleanup() { removeKeyringItem(m_keyringService); }

    void theSecondRunTracksAndUploads_data()
    {
        QTest::addColumn<bool>("signOutFirst");
        QTest::addColumn<bool>("accessTokenLapses");
        QTest::newRow("quit signed in") << false << false;
        QTest::newRow("quit signed in, back after the access token lapsed") << false << true;
        QTest::newRow("signed out before quitting") << true << false;
    }

    void theSecondRunTracksAndUploads()
    {
        QFETCH(bool, signOutFirst);
        QFETCH(bool, accessTokenLapses);
        QTemporaryDir state;
        const QString standInFolder = state.filePath(QStringLiteral("standin"));
        const QString dataFolder = state.filePath(QStringLiteral("data"));
        const QString authority = standInFolder + QStringLiteral("/ca.pem");
        const QString firstSession = QUuid::createUuid().toString(QUuid::WithoutBraces);

        {
            DemoRun first(standInFolder);
            QVERIFY(!first.baseUrl().isEmpty());
            const QByteArray output = signIn(first.baseUrl(), dataFolder, authority);
            QVERIFY2(output.contains("Signed in as"), output.constData());
            RestoredApplication application(dataFolder, m_keyringService, authority);
            QVERIFY(application.restoreSignIn());
            QCOMPARE(application.post(QStringLiteral("hr/zuvevivezid/employees/sessions/start"),
                                      sessionStart(firstSession)),
                     200);
            if (signOutFirst)
                QCoro::waitFor(application.auth.logout());
            KeychainThread::instance().waitUntilIdle(std::chrono::minutes(1));
            if (accessTokenLapses)
                QVERIFY(expireAccessTokens(first.baseUrl(), authority));
            QVERIFY(first.finish());
        }

        DemoRun second(standInFolder);
        QVERIFY(!second.baseUrl().isEmpty());
        if (signOutFirst) {
            const QByteArray output = signIn(second.baseUrl(), dataFolder, authority);
            QVERIFY2(output.contains("Signed in as"), output.constData());
        }
        RestoredApplication application(dataFolder, m_keyringService, authority);
        QVERIFY(application.restoreSignIn());
        // The stored company address wins over the one the run command names: it must be the
        // service of this run.
        QCOMPARE(application.domains.getBaseURL().value_or(QUrl()).toString(), second.baseUrl());
        // The session tracked in the first run goes on, and a new one starts and uploads.
        QCOMPARE(application.post(QStringLiteral("hr/zuvevivezid/employees/sessions/heartbeat"),
                                  heartbeat(firstSession)),
                 200);
        const QString secondSession = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(application.post(QStringLiteral("hr/zuvevivezid/employees/sessions/start"),
                                  sessionStart(secondSession)),
                 200);
        QCOMPARE(application.post(QStringLiteral("hr/zuvevivezid/employees/sessions/heartbeat"),
                                  heartbeat(secondSession)),
                 200);
        QVERIFY(second.finish());
    }

    // A second run over the same folders while the first runs says so and stops, leaving the
    // first run's log alone.
    void aSecondRunWhileOneRunsStops()
    {
        QTemporaryDir state;
        const QString standInFolder = state.filePath(QStringLiteral("standin"));
        DemoRun first(standInFolder);
        QVERIFY(!first.baseUrl().isEmpty());
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(ZUV_WITH_DEMO_SERVICE),
                     {QStringLiteral(ZUV_STANDIN_PATH), standInFolder, QStringLiteral("true")});
        QVERIFY(second.waitForFinished(20000));
        const QByteArray said = second.readAll();
        QVERIFY2(second.exitCode() != 0 && said.contains("already running") &&
                     said.contains(first.baseUrl().toUtf8()),
                 said.constData());
        QFile log(standInFolder + QStringLiteral("/standin.log"));
        QVERIFY(log.open(QIODevice::ReadOnly) && log.readAll().contains(first.baseUrl().toUtf8()));
        QVERIFY(first.finish());
    }

    // A state file cut short (the disk filled, the machine went off) must not keep the demo from
    // starting: the service starts afresh where the demo points.
    void aDamagedStateStartsAfresh()
    {
        QTemporaryDir state;
        const QString standInFolder = state.filePath(QStringLiteral("standin"));
        QString firstUrl;
        {
            DemoRun first(standInFolder);
            firstUrl = first.baseUrl();
            QVERIFY(!firstUrl.isEmpty());
            QVERIFY(first.finish());
        }
        QFile stateFile(standInFolder + QStringLiteral("/state.json"));
        QVERIFY(stateFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stateFile.write(R"({"tokens": {"refresh": [{"token": )");
        stateFile.close();

        DemoRun second(standInFolder);
        QCOMPARE(second.baseUrl(), firstUrl);
        const QByteArray output = signIn(second.baseUrl(), state.filePath(QStringLiteral("data")),
                                         standInFolder + QStringLiteral("/ca.pem"));
        QVERIFY2(output.contains("Signed in as"), output.constData());
        QVERIFY(second.finish());
    }
};

QTEST_GUILESS_MAIN(TestDemoRunsAgain)
#include "TestDemoRunsAgain.moc"
