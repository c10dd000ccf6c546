#include "upload/UploadTestRig.h"

#include "foundation/UuidText.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

std::optional<AuthTokens> signInToStandIn(const StandInService &standIn, const QString &email)
{
    QNetworkAccessManager network;
    QNetworkRequest request(
        standIn.baseUrl().resolved(QUrl(QStringLiteral("authentication/singleLogin"))));
    request.setSslConfiguration(standIn.sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), StandInService::demoPassword()},
                           {QStringLiteral("remember_me"), 1},
                           {QStringLiteral("use_jwt"), 1}};
    std::unique_ptr<QNetworkReply> reply(
        network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    // qWaitFor spins the event loop so the reply can progress; a reply unfinished after ten
    // seconds gives no tokens, and the unique_ptr deletes it on return.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return std::nullopt;
    const QByteArray answer = reply->readAll();
    // A failed request is only logged: the body is still parsed, and an empty access token is what
    // yields nullopt.
    if (reply->error() != QNetworkReply::NoError)
        qWarning() << "sign-in to the stand-in failed:" << reply->errorString() << answer;
    // The tokens sit two "data" levels deep; a missing level gives an empty object, so both tokens
    // read as empty strings.
    const QJsonObject data = QJsonDocument::fromJson(answer)
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("data"))
                                 .toObject();
    AuthTokens tokens;
    tokens.accessToken = data.value(QStringLiteral("access_token")).toString();
    tokens.refreshToken = data.value(QStringLiteral("refresh_token")).toString();
    if (tokens.accessToken.isEmpty())
        return std::nullopt;
    return tokens;
}

QCoro::Task<std::optional<AuthTokens>> CountingRefresher::handleUnauthorized()
{
    // Counted before signing in, so a sign-in that fails still counts as a call.
    ++m_calls;
    auto tokens = signInToStandIn(m_standIn);
    if (tokens)
        m_tokens.saveAuthTokens(*tokens);
    co_return tokens;
}

UploadTestRig::UploadTestRig(const StandInService &standIn)
{
    // Made before the HTTP client, which receives its raw pointer; being declared earlier in the
    // rig, it is also destroyed after that client.
    refresher = std::make_unique<CountingRefresher>(standIn, tokens);
    // The lambda reads the partition key from domainStorage each time it is called, not once here.
    store = std::make_unique<SQLiteStore>(
        folder.filePath(QStringLiteral("zuvevivezid.sqlite")),
        [this] { return domainStorage.partitionKey(); }, clock);
    http = std::make_unique<UploadHttpClient>(
        endpoints, tokens, refresher.get(),
        TlsConfiguration::withExtraCertificates(standIn.caCertificatePath()));
    relaunchService();
}

void UploadTestRig::relaunchService()
{
    // make_unique builds the new service before the assignment destroys the previous one.
    service = std::make_unique<UploadService>(
        UploadService::Dependencies{*store, *http, retry, settings, deviceIds, clock, random,
                                    [this] { return domainStorage.partitionKey(); },
                                    folder.filePath(QStringLiteral("captures")), nullptr});
}

QString UploadTestRig::capturesFolder() const
{
    return folder.filePath(QStringLiteral("captures/") + domainStorage.partitionKey());
}

QString UploadTestRig::writeCapture(const QUuid &sessionId, const QString &token, int display) const
{
    QDir().mkpath(capturesFolder());
    // For display 2 this gives <folder>/captures/<partition>/<session id text>_<token>_2.jpg.
    const QString path = capturesFolder() + QLatin1Char('/') + UuidText::format(sessionId) +
                         QLatin1Char('_') + token + QLatin1Char('_') + QString::number(display) +
                         QStringLiteral(".jpg");
    QFile file(path);
    // If the file cannot be opened, the path is still returned with nothing written.
    if (file.open(QIODevice::WriteOnly))
        file.write("\xff\xd8\xff\xe0 not really a picture");
    return path;
}

void UploadTestRig::runPass()
{
    QCoro::waitFor(service->processQueue());
}

QList<UploadTask> UploadTestRig::queuedTasks()
{
    // Far in the future: every task is due. Tasks come out in queue order, and are put back.
    QList<UploadTask> tasks;
    // A year ahead of the fake clock.
    const Timestamp farFuture = clock.now().addingSeconds(365.0 * 86400);
    while (const auto task = store->nextUploadTask(farFuture)) {
        tasks.append(*task);
        // Marked in progress so the next call moves on to another task; the reset after the loop
        // returns them all to the queue.
        store->markUploadTaskInProgress(task->id);
    }
    store->resetStaleInProgressTasks();
    return tasks;
}
