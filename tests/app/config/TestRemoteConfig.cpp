/*
 * Qt Test cases for decoding and encoding RemoteConfig as JSON, and for the range check in
 * RemoteConfigLimits. Two builders supply the input: one object with the five required keys and
 * one that adds the nine optional keys. Each test decodes one of them, possibly altered, with
 * RemoteConfig::fromJson, then compares fields or re-encodes with toJson or toJsonBytes. Refusal
 * cases construct a LogCapture just before the call whose log is checked and look for a
 * "Configuration refused:" line naming the key or the answer. The range cases skip JSON and set
 * fields directly before calling RemoteConfigLimits::check.
 */
#include "app/config/RemoteConfig.h"
#include "app/config/RemoteConfigLimits.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Exactly the keys fromJson cannot do without; removing any one makes the whole decode fail, as
// the missing rows of malformedObjectsFailWhole check.
QJsonObject requiredOnly()
{
    return QJsonObject{
        {"device_id", "D-1"},
        {"projects", QJsonArray{QJsonObject{{"project_id", "p1"}, {"project_name", "Payroll"}}}},
        {"screenshot_interval_minutes", 10},
        {"idle_minutes_threshold", 3},
        {"discard_idle_time", true},
    };
}

// Adds one value for each optional field, so that round trips and the null-key rows exercise every
// optional key at once.
QJsonObject complete()
{
    QJsonObject object = requiredOnly();
    object.insert("upload_batch_size", 25);
    object.insert("idle_action", "pause");
    object.insert("name", "Dewi");
    object.insert("company_name", "Kopi Nusantara");
    object.insert("latest_client_version", "1.4.2");
    object.insert("client_download_url", "https://example.test/download");
    object.insert("app_timezone", "Asia/Jakarta");
    object.insert("today_total_seconds", 5400);
    object.insert("today_date", "2026-12-09");
    return object;
}

} // namespace

class TestRemoteConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Absent optional keys must decode to empty optionals, not defaults, and must produce no key
    // at all on encoding, not a null.
    void decodesRequiredKeysOnlyAndWritesThemBack()
    {
        const auto config = RemoteConfig::fromJson(requiredOnly());
        QVERIFY(config);
        QCOMPARE(config->deviceId, QStringLiteral("D-1"));
        QCOMPARE(config->projects, (QList<RemoteProject>{{"p1", "Payroll"}}));
        QCOMPARE(config->screenshotIntervalMinutes, 10);
        QCOMPARE(config->idleMinutesThreshold, 3);
        QVERIFY(config->discardIdleTime);
        QVERIFY(!config->uploadBatchSize && !config->idleAction && !config->name &&
                !config->companyName && !config->latestClientVersion &&
                !config->clientDownloadURL && !config->appTimezone && !config->todayTotalSeconds &&
                !config->todayDate);

        const QJsonObject encoded = config->toJson();
        // QJsonObject keeps its keys sorted, so this compares the key sets regardless of insertion
        // order.
        QCOMPARE(encoded.keys(), requiredOnly().keys());
    }

    void decodesEveryOptionalField()
    {
        const auto config = RemoteConfig::fromJson(complete());
        QVERIFY(config);
        QCOMPARE(config->uploadBatchSize, 25);
        QCOMPARE(config->idleAction, QStringLiteral("pause"));
        QCOMPARE(config->name, QStringLiteral("Dewi"));
        QCOMPARE(config->companyName, QStringLiteral("Kopi Nusantara"));
        QCOMPARE(config->latestClientVersion, QStringLiteral("1.4.2"));
        QCOMPARE(config->clientDownloadURL, QStringLiteral("https://example.test/download"));
        QCOMPARE(config->appTimezone, QStringLiteral("Asia/Jakarta"));
        QCOMPARE(config->todayTotalSeconds, 5400);
        QCOMPARE(config->todayDate, QStringLiteral("2026-12-09"));
    }

    void roundTripsThroughItsOwnText()
    {
        const auto config = RemoteConfig::fromJson(complete());
        QVERIFY(config);
        // Feeds the byte form back through the byte overload of fromJson, so it also checks that
        // the text encoding loses nothing that operator== compares.
        const auto again = RemoteConfig::fromJson(config->toJsonBytes());
        QVERIFY(again);
        QCOMPARE(*again, *config);
    }

    void unknownKeysAreIgnoredAndNotWrittenBack()
    {
        QJsonObject object = requiredOnly();
        object.insert("feature_flags", QJsonArray{1, 2});
        const auto config = RemoteConfig::fromJson(object);
        QVERIFY(config);
        // Extra keys neither refuse the object nor survive in the re-encoded output.
        QVERIFY(!config->toJson().contains("feature_flags"));
    }

    // One row per optional key; each row nulls only that key in the complete object.
    void nullOptionalKeysAreAbsent_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key :
             {"upload_batch_size", "idle_action", "name", "company_name", "latest_client_version",
              "client_download_url", "app_timezone", "today_total_seconds", "today_date"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    // A null optional key counts as absent and is accepted, unlike a null required key, which the
    // "required null" row refuses.
    void nullOptionalKeysAreAbsent()
    {
        QFETCH(QString, key);
        QJsonObject object = complete();
        object.insert(key, QJsonValue::Null);
        const auto config = RemoteConfig::fromJson(object);
        QVERIFY(config);
        QVERIFY(!config->toJson().contains(key));
    }

    // An empty array is an accepted project list; only a non-array or a malformed entry refuses
    // it.
    void emptyProjectListIsValid()
    {
        QJsonObject object = requiredOnly();
        object.insert("projects", QJsonArray());
        const auto config = RemoteConfig::fromJson(object);
        QVERIFY(config);
        QVERIFY(config->projects.isEmpty());
    }

    // When removeKey is true the value column is ignored and the key is deleted; otherwise the
    // value replaces the key's value in the complete object.
    void malformedObjectsFailWhole_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("removeKey");
        QTest::addColumn<QString>("reason"); // what the log says of the key, when it says it

        // The two integer keys use this wording when absent, and "is not a number" when present
        // with the wrong type.
        const QString missing = QStringLiteral("is missing");
        QTest::newRow("device id missing")
            << "device_id" << QJsonValue() << true << "is missing or not a text";
        QTest::newRow("projects missing")
            << "projects" << QJsonValue() << true << "is missing or holds a malformed task";
        QTest::newRow("interval missing")
            << "screenshot_interval_minutes" << QJsonValue() << true << missing;
        QTest::newRow("threshold missing")
            << "idle_minutes_threshold" << QJsonValue() << true << missing;
        QTest::newRow("discard missing")
            << "discard_idle_time" << QJsonValue() << true << "is missing or not true or false";
        QTest::newRow("required null")
            << "device_id" << QJsonValue(QJsonValue::Null) << false << "is missing or not a text";
        QTest::newRow("interval as digit text")
            << "screenshot_interval_minutes" << QJsonValue("10") << false << "is not a number";
        // Fractional values are quoted in the log with six significant digits: 1.0 / 60 =
        // 0.016666… prints as 0.0166667.
        QTest::newRow("interval fractional") << "screenshot_interval_minutes" << QJsonValue(2.5)
                                             << false << "is 2.5, not a whole number";
        QTest::newRow("interval of a second")
            << "screenshot_interval_minutes" << QJsonValue(1.0 / 60) << false
            << "is 0.0166667, not a whole number";
        QTest::newRow("threshold of 0.01") << "idle_minutes_threshold" << QJsonValue(0.01) << false
                                           << "is 0.01, not a whole number";
        // 1e300 has no fractional part as a double, but it lies outside the integer range, so it
        // gets its own message.
        QTest::newRow("threshold past exact integers")
            << "idle_minutes_threshold" << QJsonValue(1e300) << false
            << "is 1e+300, beyond the whole numbers it can hold";
        // A number is not taken as a boolean, even 1.
        QTest::newRow("discard as number")
            << "discard_idle_time" << QJsonValue(1) << false << "is missing or not true or false";
        QTest::newRow("projects as object") << "projects" << QJsonValue(QJsonObject()) << false
                                            << "is missing or holds a malformed task";
        QTest::newRow("project id as number")
            << "projects"
            << QJsonValue(QJsonArray{QJsonObject{{"project_id", 7}, {"project_name", "A"}}})
            << false << "is missing or holds a malformed task";
        // One bad entry refuses the whole object; the good entry before it is not kept.
        QTest::newRow("one bad project among good ones")
            << "projects"
            << QJsonValue(QJsonArray{QJsonObject{{"project_id", "a"}, {"project_name", "A"}},
                                     QJsonObject{{"project_id", "b"}}})
            << false << "is missing or holds a malformed task";
        QTest::newRow("project not an object") << "projects" << QJsonValue(QJsonArray{"a"}) << false
                                               << "is missing or holds a malformed task";
        // A wrongly typed optional key refuses the object, while a null one is only dropped.
        QTest::newRow("optional text mistyped")
            << "app_timezone" << QJsonValue(7) << false << "is not a text";
        QTest::newRow("optional integer as text")
            << "upload_batch_size" << QJsonValue("5") << false << "is not a number";
        QTest::newRow("optional total fractional") << "today_total_seconds" << QJsonValue(12.25)
                                                   << false << "is 12.25, not a whole number";
    }

    // Starting from the complete object ensures the altered key is the only fault, so the log line
    // must name that key.
    void malformedObjectsFailWhole()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, removeKey);
        QFETCH(QString, reason);
        QJsonObject object = complete();
        if (removeKey)
            object.remove(key);
        else
            object.insert(key, value);
        // Created after the object is built and just before the decode, so the refusal line falls
        // within the capture.
        const LogCapture log;
        QVERIFY(!RemoteConfig::fromJson(object));
        // On failure the whole captured log is printed for diagnosis.
        QVERIFY2(log.contains(QStringLiteral("Configuration refused: ") + key + QLatin1Char(' ') +
                              reason),
                 qPrintable(log.text()));
    }

    void nonObjectTextFails_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("array") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("not json") << QByteArray("{\"device_id\":") << "not JSON";
        QTest::newRow("empty") << QByteArray() << "not JSON";
        // 200,000 unclosed brackets are expected to be refused as "not JSON", the same as any
        // other unparsable text.
        QTest::newRow("nested 200,000 deep") << QByteArray(200'000, '[') << "not JSON";
    }

    void nonObjectTextFails()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        // The byte overload of fromJson is only required to fail; its log is not checked because
        // the capture starts afterwards.
        QVERIFY(!RemoteConfig::fromJson(text));
        const LogCapture log;
        QVERIFY(!RemoteConfig::fromAnswer(text));
        QVERIFY(log.contains(QStringLiteral("Configuration refused: the answer is ") + reason));
    }

    // Inputs, the values expected after check, and how many keys it reports as refused. Required
    // minutes are clamped into 1 through the bound, while an out-of-range optional total or batch
    // size becomes absent.
    void numbersOutOfRangeAreTakenAsMissing_data()
    {
        QTest::addColumn<qint64>("idleMinutes");
        QTest::addColumn<qint64>("intervalMinutes");
        QTest::addColumn<std::optional<qint64>>("todayTotal");
        QTest::addColumn<std::optional<qint64>>("batchSize");
        QTest::addColumn<qint64>("expectedIdle");
        QTest::addColumn<qint64>("expectedInterval");
        QTest::addColumn<std::optional<qint64>>("expectedTotal");
        QTest::addColumn<std::optional<qint64>>("expectedBatch");
        QTest::addColumn<int>("refused");
        using N = std::optional<qint64>;
        // Upper limit for both minute settings and the batch size; the bound itself is still
        // accepted.
        const qint64 bound = 1'000'000;
        // 2^53 is where a double stops representing every integer, a size JSON numbers can carry.
        const qint64 twoToThe53 = qint64(1) << 53;
        QTest::newRow("all sound") << 1LL << 1LL << N(0) << N(1) << 1LL << 1LL << N(0) << N(1) << 0;
        QTest::newRow("the bound is still a setting")
            << bound << bound << N() << N(10'000) << bound << bound << N() << N(10'000) << 0;
        // Under a minute the idle threshold is a minute, not the default five.
        QTest::newRow("idle zero") << 0LL << 10LL << N() << N() << 1LL << 10LL << N() << N() << 1;
        QTest::newRow("idle negative")
            << -1LL << 10LL << N() << N() << 1LL << 10LL << N() << N() << 1;
        QTest::newRow("idle past the bound")
            << bound + 1 << 10LL << N() << N() << bound << 10LL << N() << N() << 1;
        QTest::newRow("interval zero") << 3LL << 0LL << N() << N() << 3LL << 1LL << N() << N() << 1;
        QTest::newRow("interval of 2e8 minutes")
            << 3LL << 200'000'000LL << N() << N() << 3LL << bound << N() << N() << 1;
        QTest::newRow("interval of 2^53 minutes")
            << 3LL << twoToThe53 << N() << N() << 3LL << bound << N() << N() << 1;
        // Both required values are clamped, so two keys are counted as refused.
        QTest::newRow("both past the bound")
            << twoToThe53 << bound + 1 << N() << N() << bound << bound << N() << N() << 2;
        QTest::newRow("total negative")
            << 3LL << 10LL << N(-1) << N() << 3LL << 10LL << N() << N() << 1;
        // 90,000 seconds, which is 25 hours, is the largest total accepted; 90,001 is dropped.
        QTest::newRow("total of a long day")
            << 3LL << 10LL << N(90000) << N() << 3LL << 10LL << N(90000) << N() << 0;
        QTest::newRow("total past any day")
            << 3LL << 10LL << N(90001) << N() << 3LL << 10LL << N() << N() << 1;
        // A batch size of 0 is dropped to absent rather than clamped up to 1.
        QTest::newRow("batch of none")
            << 3LL << 10LL << N() << N(0) << 3LL << 10LL << N() << N() << 1;
        QTest::newRow("batch past the bound")
            << 3LL << 10LL << N() << N(twoToThe53) << 3LL << 10LL << N() << N() << 1;
    }

    void numbersOutOfRangeAreTakenAsMissing()
    {
        QFETCH(qint64, idleMinutes);
        QFETCH(qint64, intervalMinutes);
        QFETCH(std::optional<qint64>, todayTotal);
        QFETCH(std::optional<qint64>, batchSize);
        // Decoding succeeds for these keys, so dereferencing is valid; the fields are then
        // overwritten to reach values fromJson itself would refuse.
        RemoteConfig config = *RemoteConfig::fromJson(requiredOnly());
        config.idleMinutesThreshold = idleMinutes;
        config.screenshotIntervalMinutes = intervalMinutes;
        config.todayTotalSeconds = todayTotal;
        config.uploadBatchSize = batchSize;

        const RemoteConfigLimits::Checked checked = RemoteConfigLimits::check(config);
        QTEST(checked.config.idleMinutesThreshold, "expectedIdle");
        QTEST(checked.config.screenshotIntervalMinutes, "expectedInterval");
        QTEST(checked.config.todayTotalSeconds, "expectedTotal");
        QTEST(checked.config.uploadBatchSize, "expectedBatch");
        // refusedKeys counts both clamped and dropped keys, as the "idle zero" and "batch of none"
        // rows each expect 1.
        QTEST(int(checked.refusedKeys.size()), "refused");
    }
};

// The test uses no GUI types, so a core application runs it; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestRemoteConfig)
#include "TestRemoteConfig.moc"
