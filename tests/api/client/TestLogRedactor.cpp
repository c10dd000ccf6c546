#include "api/APIClient.h"
#include "api/BackendSnackbarReporter.h"
#include "api/LogRedactor.h"
#include "support/LogCapture.h"

#include <QtTest>

// Masking of secrets and the rendering of bodies for the log.
class TestLogRedactor : public QObject
{
    Q_OBJECT

private slots:
    void everySensitiveKeyIsMasked_data();
    void everySensitiveKeyIsMasked();
    void masking_data();
    void masking();
    void renderedBody_data();
    void renderedBody();
    void cutAtCharacterLimit_data();
    void cutAtCharacterLimit();
    void reporterLevels();
};

void TestLogRedactor::everySensitiveKeyIsMasked_data()
{
    QTest::addColumn<QString>("key");
    for (const QString &key : LogRedactor::sensitiveJSONKeys())
        QTest::newRow(qPrintable(key)) << key;
}

void TestLogRedactor::everySensitiveKeyIsMasked()
{
    QFETCH(QString, key);
    const QString secret = QStringLiteral("s3cr3t-value");
    const QString text = QStringLiteral(R"({"email":"a@b.test","%1" : "%2"})").arg(key, secret);
    const QString masked = LogRedactor::redact(text);
    QVERIFY2(!masked.contains(secret), qPrintable(masked));
    QVERIFY(masked.contains(QStringLiteral(R"("%1":"<redacted>")").arg(key)));
    QVERIFY(masked.contains(QStringLiteral(R"("email":"a@b.test")")));

    const QString upper = key.toUpper();
    const QString maskedUpper =
        LogRedactor::redact(QStringLiteral(R"({"%1":"%2"})").arg(upper, secret));
    QCOMPARE(maskedUpper, QStringLiteral(R"({"%1":"<redacted>"})").arg(upper));
}

void TestLogRedactor::masking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("escaped quote inside the value") << R"({"password":"pa\"ss\\word","x":1})"
                                                    << R"({"password":"<redacted>","x":1})";
    QTest::newRow("white space and line break around the colon") << "{\"token\"\n :\t \"abc\"}"
                                                                 << R"({"token":"<redacted>"})";
    QTest::newRow("empty value") << R"({"otp":""})"
                                 << R"({"otp":"<redacted>"})";
    QTest::newRow("several members")
        << R"({"access_token":"a","refresh_token":"b"})"
        << R"({"access_token":"<redacted>","refresh_token":"<redacted>"})";
    QTest::newRow("number value untouched") << R"({"otp":123456})"
                                            << R"({"otp":123456})";
    QTest::newRow("boolean and null untouched") << R"({"secret":true,"token":null})"
                                                << R"({"secret":true,"token":null})";
    QTest::newRow("object value untouched") << R"({"authorization":{"kind":"x"}})"
                                            << R"({"authorization":{"kind":"x"}})";
    QTest::newRow("name with a prefix untouched") << R"({"new_password":"x","is_otp":"1"})"
                                                  << R"({"new_password":"x","is_otp":"1"})";
    QTest::newRow("bearer token") << "Authorization: Bearer abc.DEF-12_3~+/xyz=="
                                  << "Authorization: Bearer <redacted>";
    QTest::newRow("bearer inside a JSON value") << R"({"header":"Bearer eyJhbGciOi.J9"})"
                                                << R"({"header":"Bearer <redacted>"})";
    QTest::newRow("lower-case bearer untouched") << "bearer abc"
                                                 << "bearer abc";
    QTest::newRow("bearer without a token untouched") << "Bearer "
                                                      << "Bearer ";
    QTest::newRow("user and password of an address")
        << "Error transferring https://deploy:hunter9@acme.example.test/api/v1/x - server replied"
        << "Error transferring https://acme.example.test/api/v1/x - server replied";
    QTest::newRow("user of an address") << "http://deploy@127.0.0.1:8080/"
                                        << "http://127.0.0.1:8080/";
    QTest::newRow("e-mail address untouched") << R"({"email":"a@b.test"})"
                                              << R"({"email":"a@b.test"})";
    QTest::newRow("plain text untouched") << "hello world"
                                          << "hello world";
}

void TestLogRedactor::masking()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LogRedactor::redact(text), expected);
}

void TestLogRedactor::renderedBody_data()
{
    QTest::addColumn<std::optional<QByteArray>>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no body") << std::optional<QByteArray>() << "nil";
    QTest::newRow("empty body") << std::optional<QByteArray>(QByteArray()) << "";
    QTest::newRow("JSON pretty-printed and masked")
        << std::optional<QByteArray>(R"({"password":"hunter2","email":"a@b.test"})")
        << "{\n    \"email\": \"a@b.test\",\n    \"password\":\"<redacted>\"\n}\n";
    QTest::newRow("JSON array") << std::optional<QByteArray>("[1,2]") << "[\n    1,\n    2\n]\n";
    QTest::newRow("text that is not JSON, masked")
        << std::optional<QByteArray>("oops Bearer abc") << "oops Bearer <redacted>";
    QTest::newRow("top-level JSON string is text") << std::optional<QByteArray>("\"x\"") << "\"x\"";
    QTest::newRow("not UTF-8") << std::optional<QByteArray>(QByteArray("\xff\xfe\x00\x41", 4))
                               << "Non-UTF8 binary payload (4 bytes)";
}

void TestLogRedactor::renderedBody()
{
    QFETCH(std::optional<QByteArray>, body);
    QFETCH(QString, expected);
    QCOMPARE(APIClient::stringifyJSONorText(body, 6000), expected);
}

void TestLogRedactor::cutAtCharacterLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString exact(2000, QLatin1Char('a'));
    QTest::newRow("exactly the limit") << exact << exact;
    QTest::newRow("one over the limit")
        << exact + QLatin1Char('b') << exact + QStringLiteral("…(2001 chars total)");
    // An emoji with a skin-tone modifier is one character of four UTF-16 units.
    const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");
    QTest::newRow("counts user-perceived characters")
        << QString(1999, QLatin1Char('a')) + wave + wave
        << QString(1999, QLatin1Char('a')) + wave + QStringLiteral("…(2001 chars total)");
    // The cut applies to the masked text, so a secret is never half shown.
    QTest::newRow("masked before cutting")
        << QStringLiteral("Bearer ") + QString(3000, QLatin1Char('x'))
        << QStringLiteral("Bearer <redacted>");
}

void TestLogRedactor::cutAtCharacterLimit()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(APIClient::stringifyJSONorText(text.toUtf8(), 2000), expected);
}

void TestLogRedactor::reporterLevels()
{
    const LogCapture log;
    BackendSnackbarReporter::show(QStringLiteral("GET -> /api/v1/x • 200"), QStringLiteral("ok"),
                                  false);
    BackendSnackbarReporter::show(QStringLiteral("GET -> /api/v1/x • 401"),
                                  QStringLiteral("denied"), true);
    QVERIFY(log.contains(QStringLiteral("info com.wendoka.zuvevivezid.upload: GET -> /api/v1/x • "
                                        "200\nok")));
    QVERIFY(log.contains(QStringLiteral("error com.wendoka.zuvevivezid.upload: GET -> /api/v1/x • "
                                        "401\ndenied")));
}

QTEST_GUILESS_MAIN(TestLogRedactor)
#include "TestLogRedactor.moc"
