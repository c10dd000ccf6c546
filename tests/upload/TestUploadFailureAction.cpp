/*
 * Checks how UploadFailureAction::forError turns a failed upload, given as a std::exception_ptr,
 * and its task type into an action, and how mayHaveTakenEffect judges whether a failed request
 * could still have changed something on the service. HTTP answers are wrapped as
 * APIError::serverError, so each table row pairs a status with a task type and the expected
 * action. Transport errors and the other APIError kinds carry no status and are checked under two
 * task types. Each *_data function fills QTest rows, and the test function of the same name
 * fetches them by column name.
 */
#include "api/APIError.h"
#include "upload/TransportError.h"
#include "upload/UploadFailureAction.h"

#include <QtTest>

// Lets UploadTaskType live in a QVariant, which QTest::addColumn and QFETCH need for the "type"
// column.
Q_DECLARE_METATYPE(UploadTaskType)

namespace {

using Action = UploadFailureAction;

// Wraps a status the way forError receives a server answer; the tables also pass -1, an answer
// that is not HTTP.
std::exception_ptr serverError(int status)
{
    return std::make_exception_ptr(APIError::serverError(status));
}

} // namespace

class TestUploadFailureAction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusTable_data();
    void statusTable();
    void errorsWithoutStatus_data();
    void errorsWithoutStatus();
    void onlyARefusalOrARequestThatNeverLeftTookNoEffect();
};

void TestUploadFailureAction::statusTable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<UploadTaskType>("type");
    QTest::addColumn<UploadFailureAction>("expected");

    using T = UploadTaskType;
    // A local table keeps each case on one line as status, type and expected action; the loop
    // below copies every row into QTest. The same status leads to different actions by type: 404
    // is a takeover for a heartbeat but a drop for a start, 409 on a start is alreadyHeld, and 422
    // drops every type, with true only for Screenshot.
    const struct
    {
        int status;
        T type;
        Action action;
    } table[] = {
        {400, T::Heartbeat, Action::drop(400, false)},
        {400, T::StartSession, Action::retry(400)},
        {400, T::ActivitySegment, Action::drop(400, false)},
        {400, T::Screenshot, Action::retry(400)},
        {400, T::Metadata, Action::retry(400)},
        {404, T::Heartbeat, Action::takenOver(404)},
        {404, T::StartSession, Action::drop(404, false)},
        {404, T::ActivitySegment, Action::retry(404)},
        {404, T::Screenshot, Action::retry(404)},
        {409, T::Heartbeat, Action::takenOver(409)},
        {409, T::StartSession, Action::alreadyHeld(409)},
        {409, T::Screenshot, Action::retry(409)},
        {413, T::Heartbeat, Action::retry(413)},
        {413, T::Screenshot, Action::drop(413, true)},
        {413, T::StartSession, Action::retry(413)},
        {422, T::Heartbeat, Action::drop(422, false)},
        {422, T::StartSession, Action::drop(422, false)},
        {422, T::ActivitySegment, Action::drop(422, false)},
        {422, T::Screenshot, Action::drop(422, true)},
        {422, T::Metadata, Action::drop(422, false)},
        {500, T::Heartbeat, Action::retry(500)},
        {503, T::Screenshot, Action::retry(503)},
        {-1, T::StartSession, Action::retry(-1)},
        {302, T::Heartbeat, Action::retry(302)},
    };
    for (const auto &row : table) {
        // Each row is named after its status and the type's raw value, so a failing case names the
        // status and type it belongs to.
        QTest::addRow("%d %s", row.status, qPrintable(uploadTaskTypeRawValue(row.type)))
            << row.status << row.type << row.action;
    }
}

void TestUploadFailureAction::statusTable()
{
    QFETCH(int, status);
    QFETCH(UploadTaskType, type);
    QFETCH(UploadFailureAction, expected);
    // Relies on UploadFailureAction's equality, so the status each action carries must match as
    // well as its kind.
    QCOMPARE(Action::forError(serverError(status), type), expected);
}

void TestUploadFailureAction::errorsWithoutStatus_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<UploadFailureAction>("expected");

    // The rows differ only in the QNetworkReply code; every message is the same text.
    const auto transport = [](QNetworkReply::NetworkError code) {
        return std::make_exception_ptr(TransportError(code, QStringLiteral("x")));
    };
    // A refused connection, an unknown host and a closed connection are all offline, while a
    // time-out and a failed TLS handshake are retried with no status.
    QTest::newRow("refused is offline")
        << transport(QNetworkReply::ConnectionRefusedError) << Action::offline();
    QTest::newRow("no host is offline")
        << transport(QNetworkReply::HostNotFoundError) << Action::offline();
    QTest::newRow("connection lost is offline")
        << transport(QNetworkReply::RemoteHostClosedError) << Action::offline();
    QTest::newRow("time-out is retried")
        << transport(QNetworkReply::TimeoutError) << Action::retry(std::nullopt);
    QTest::newRow("TLS failure is retried")
        << transport(QNetworkReply::SslHandshakeFailedError) << Action::retry(std::nullopt);
    QTest::newRow("unauthorized") << std::make_exception_ptr(APIError::unauthorized())
                                  << Action::retry(std::nullopt);
    QTest::newRow("decoding failed")
        << std::make_exception_ptr(APIError::decodingFailed()) << Action::retry(std::nullopt);
    QTest::newRow("invalid URL") << std::make_exception_ptr(APIError::invalidURL())
                                 << Action::retry(std::nullopt);
    QTest::newRow("any other error")
        << std::make_exception_ptr(std::runtime_error("disk")) << Action::retry(std::nullopt);
}

void TestUploadFailureAction::errorsWithoutStatus()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(UploadFailureAction, expected);
    // The task type matters only for HTTP answers.
    QCOMPARE(Action::forError(error, UploadTaskType::Heartbeat), expected);
    // Screenshot is the second type because the status table treats it differently from Heartbeat,
    // for example at 400 and 413.
    QCOMPARE(Action::forError(error, UploadTaskType::Screenshot), expected);
}

void TestUploadFailureAction::onlyARefusalOrARequestThatNeverLeftTookNoEffect()
{
    const auto transport = [](QNetworkReply::NetworkError code) {
        return std::make_exception_ptr(TransportError(code, QStringLiteral("x")));
    };
    // A connection lost mid-request, a 5xx, a 429 and a non-HTTP answer may have reached the
    // service; a 422, an unauthorized answer and a refused connection did not.
    const QList<std::pair<std::exception_ptr, bool>> table = {
        {serverError(504), true},
        {serverError(429), true},
        {serverError(-1), true}, // an answer that is not HTTP
        {transport(QNetworkReply::RemoteHostClosedError), true},
        {serverError(422), false},
        {std::make_exception_ptr(APIError::unauthorized()), false},
        {transport(QNetworkReply::ConnectionRefusedError), false},
    };
    for (qsizetype row = 0; row < table.size(); ++row) {
        const auto &[error, tookEffect] = table.at(row);
        // The failure message is the row index, since the pairs have no names.
        QVERIFY2(Action::mayHaveTakenEffect(error) == tookEffect, qPrintable(QString::number(row)));
    }
}

QTEST_GUILESS_MAIN(TestUploadFailureAction)
#include "TestUploadFailureAction.moc"
