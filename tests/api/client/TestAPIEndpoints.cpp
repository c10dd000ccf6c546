#include "api/APIEndpoints.h"
#include "api/DomainStorage.h"
#include "foundation/SettingsStore.h"
#include "support/LogCapture.h"

#include <QProcess>
#include <QtTest>

namespace {

// A start-up of the program with the environment it was given: builds the endpoints and says
// whether the log named the ignored value.
int runChild()
{
    const LogCapture log;
    SettingsStore settings{QString()};
    const DomainStorage domains(settings);
    const APIEndpoints endpoints(domains);
    QTextStream(stdout) << "logged=" << log.count(QStringLiteral("is ignored")) << '\n';
    return 0;
}

} // namespace

class TestAPIEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void configuredAddressChecks_data();
    void configuredAddressChecks();
    void normalizeBaseURLString_data();
    void normalizeBaseURLString();
    void environmentReplacesCompiledAddress();
    void storedAddressWinsOverConfigured();
    void clearedStoredAddressFallsBack();
    void fallbackIsHttpsUnderApiV1();
    void ignoredEnvironmentValueIsReportedAtStartUp_data();
    void ignoredEnvironmentValueIsReportedAtStartUp();
};

void TestAPIEndpoints::initTestCase()
{
    // The configured address is worked out once per process, so this is set before any use.
    qputenv(APIEndpoints::baseURLEnvironmentVariable, "\"https:/env.example.test/api/v1/\"");
}

void TestAPIEndpoints::configuredAddressChecks_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected"); // empty: ignored

    QTest::newRow("plain https") << "https://api.example.test/api/v1/"
                                 << "https://api.example.test/api/v1/";
    QTest::newRow("quoted") << "\"https://api.example.test/api/v1/\""
                            << "https://api.example.test/api/v1/";
    QTest::newRow("several quotes") << "\"\"https://api.example.test/v2/\""
                                    << "https://api.example.test/v2/";
    QTest::newRow("single slash repaired") << "https:/api.example.test/api/v1/"
                                           << "https://api.example.test/api/v1/";
    QTest::newRow("path without slash kept") << "https://api.example.test/api"
                                             << "https://api.example.test/api";
    QTest::newRow("no api path added") << "https://api.example.test"
                                       << "https://api.example.test";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only quotes") << "\"\""
                                 << "";
    QTest::newRow("unexpanded build variable") << "$(API_BASE_URL)"
                                               << "";
    QTest::newRow("plain http") << "http://api.example.test/api/v1/"
                                << "";
    QTest::newRow("upper-case scheme") << "HTTPS://api.example.test/api/v1/"
                                       << "";
    QTest::newRow("no scheme") << "api.example.test/api/v1/"
                               << "";
    QTest::newRow("unparsable") << "https://exa mple.test/"
                                << "";
    QTest::newRow("no host") << "https:///"
                             << "";
    QTest::newRow("only a port") << "https://:443"
                                 << "";
    QTest::newRow("no slashes") << "https:api.example/api/v1/"
                                << "";
    QTest::newRow("file scheme") << "file:///etc/passwd"
                                 << "";
}

void TestAPIEndpoints::configuredAddressChecks()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    const std::optional<QUrl> url = APIEndpoints::checkedConfiguredAddress(raw);
    if (expected.isEmpty()) {
        QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
    } else {
        QVERIFY(url);
        QCOMPARE(url->toString(), expected);
    }
}

void TestAPIEndpoints::normalizeBaseURLString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unchanged") << "https://a.test/"
                               << "https://a.test/";
    QTest::newRow("quotes both ends") << "\"https://a.test/\""
                                      << "https://a.test/";
    QTest::newRow("white space stays") << " \"https://a.test/\" "
                                       << " \"https://a.test/\" ";
    QTest::newRow("inner quote stays") << "https://a\".test/"
                                       << "https://a\".test/";
    QTest::newRow("one slash") << "https:/a.test/"
                               << "https://a.test/";
    QTest::newRow("case-sensitive scheme") << "HTTPS:/a.test/"
                                           << "HTTPS:/a.test/";
    QTest::newRow("other scheme") << "http:/a.test/"
                                  << "http:/a.test/";
}

void TestAPIEndpoints::normalizeBaseURLString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(APIEndpoints::normalizeBaseURLString(text), expected);
}

void TestAPIEndpoints::environmentReplacesCompiledAddress()
{
    const std::optional<QUrl> configured = APIEndpoints::bundleDefault();
    QVERIFY(configured);
    QCOMPARE(configured->toString(), QStringLiteral("https://env.example.test/api/v1/"));

    SettingsStore settings{QString()};
    DomainStorage domains(settings);
    QCOMPARE(APIEndpoints(domains).baseURL(), *configured);
}

void TestAPIEndpoints::storedAddressWinsOverConfigured()
{
    SettingsStore settings{QString()};
    DomainStorage domains(settings);
    const APIEndpoints endpoints(domains);

    // Only the configured address must be https; a company address is used whatever its scheme.
    domains.setBaseURL(QUrl(QStringLiteral("http://north.example.test/api/v1/")));
    QCOMPARE(endpoints.baseURL().toString(), QStringLiteral("http://north.example.test/api/v1/"));

    // A stored empty text counts as nothing stored.
    settings.setString(QString::fromLatin1(DomainStorage::baseURLKey), QString());
    QCOMPARE(endpoints.baseURL(), *APIEndpoints::bundleDefault());
}

void TestAPIEndpoints::clearedStoredAddressFallsBack()
{
    SettingsStore settings{QString()};
    DomainStorage domains(settings);
    const APIEndpoints endpoints(domains);
    domains.setBaseURL(QUrl(QStringLiteral("https://south.example.test/api/v1/")));
    domains.setBaseURL(std::nullopt);
    QVERIFY(!domains.getBaseURL());
    QCOMPARE(endpoints.baseURL(), *APIEndpoints::bundleDefault());
}

void TestAPIEndpoints::fallbackIsHttpsUnderApiV1()
{
    const QUrl fallback = APIEndpoints::fallbackURL();
    QVERIFY(fallback.isValid());
    QCOMPARE(fallback.scheme(), QStringLiteral("https"));
    QCOMPARE(fallback.path(), QStringLiteral("/api/v1/"));
}

void TestAPIEndpoints::ignoredEnvironmentValueIsReportedAtStartUp_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("reported");
    QTest::newRow("plain http") << "http://plain.example.test/api/v1/" << true;
    QTest::newRow("plain http with a password")
        << "http://deploy:hunter9@plain.example.test/" << true;
    QTest::newRow("no host") << "https:///" << true;
    QTest::newRow("https") << "https://api.example.test/api/v1/" << false;
}

void TestAPIEndpoints::ignoredEnvironmentValueIsReportedAtStartUp()
{
    QFETCH(QString, value);
    QFETCH(bool, reported);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(APIEndpoints::baseURLEnvironmentVariable), value);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    QVERIFY(child.waitForFinished(30'000));
    QCOMPARE(child.exitCode(), 0);
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    const QString output = QString::fromUtf8(child.readAllStandardOutput());

    // A line of its own, not only the log's copy (which goes to standard error as well).
    const QStringList lines = errors.split(QLatin1Char('\n'));
    const auto own = std::count_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("ZUV_API_BASE_URL="));
    });
    QCOMPARE(own, reported ? 1 : 0);
    QCOMPARE(output.trimmed(), reported ? QStringLiteral("logged=1") : QStringLiteral("logged=0"));
    if (reported)
        QVERIFY2(errors.contains(QStringLiteral("is ignored: only an https address")),
                 qPrintable(errors));
    QVERIFY(!errors.contains(QStringLiteral("hunter9")));
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild();
    TestAPIEndpoints test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestAPIEndpoints.moc"
