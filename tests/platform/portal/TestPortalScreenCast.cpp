// The portal client against a fake portal on a private bus: what it asks, and what it makes of
// granted, cancelled, failed and unanswered requests, stream lists, restore tokens and a session
// the desktop ends.
#include "FakePortalService.h"
#include "PrivateSessionBus.h"

#include "foundation/SettingsStore.h"
#include "platform/portal/PortalDisplayCaptureBackend.h"
#include "platform/portal/PortalScreenCast.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <atomic>

#include <sys/socket.h>
#include <unistd.h>

using Answer = FakePortalService::Answer;
using Phase = PortalScreenCast::Phase;
// Lets Answer serve as a column type in the data-driven rows.
Q_DECLARE_METATYPE(FakePortalService::Answer)

namespace {

// The settings key under which the client keeps its restore token.
const QString tokenKey = QString::fromLatin1(PortalScreenCast::restoreTokenKey);

// Both ends of a socket that never speaks: a PipeWire remote that delivers nothing.
struct SilentRemote
{
    int fds[2] = {-1, -1};
    // SOCK_CLOEXEC keeps both ends out of child processes; if socketpair fails, QVERIFY records
    // the failure and leaves the constructor with both ends at -1.
    SilentRemote() { QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0); }
    ~SilentRemote()
    {
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

} // namespace

class TestPortalScreenCast : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init for each test function, so no portal or client state carries over.
    std::unique_ptr<PrivateSessionBus> m_bus;
    // One socket pair serves every test function of this object.
    SilentRemote m_remote;
    // Counts connections, so each client connection gets a name of its own.
    int m_connections = 0;

    PortalScreenCast::Options
    options(std::chrono::milliseconds chooserTimeout = std::chrono::seconds(5))
    {
        PortalScreenCast::Options result;
        // Each call needs a new name, because connecting again under an existing name would return
        // the earlier connection.
        result.connection = m_bus->connect(QStringLiteral("client-%1").arg(++m_connections));
        result.replyTimeout = std::chrono::seconds(5);
        result.chooserTimeout = chooserTimeout;
        // The reply and settle waits are generous, but the first-frame wait is short, so a capture
        // that expects no frame ends after 100 ms.
        result.settleWait = std::chrono::seconds(8);
        result.firstFrameWait = std::chrono::milliseconds(100);
        return result;
    }

    FakePortalService::Script grantingScript() const
    {
        FakePortalService::Script script;
        // One 1920x1080 stream at the origin with node 41; every Answer left at its default of
        // response 0.
        script.streams = {{41, QPoint(0, 0), QSize(1920, 1080)}};
        script.remoteFd = m_remote.fds[0];
        return script;
    }

    // A granting script whose Screenshot answers with a picture written into the folder.
    FakePortalService::Script grantingScriptWithScreenshot(const QTemporaryDir &folder) const
    {
        const QString file = folder.filePath(QStringLiteral("Screenshot.png"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::green);
        picture.save(file);
        FakePortalService::Script script = grantingScript();
        script.screenshotUri = QUrl::fromLocalFile(file).toString();
        return script;
    }

    static void waitWhileStarting(const PortalScreenCast &portal)
    {
        // Polls for up to 10 s until the start sequence has left Starting, whatever phase it ends
        // in.
        QTRY_VERIFY_WITH_TIMEOUT(portal.snapshot().phase != Phase::Starting, 10000);
    }

private Q_SLOTS:
    void init()
    {
        // A fresh private bus for each test function, so every portal and client starts on an
        // empty bus.
        m_bus = std::make_unique<PrivateSessionBus>();
        ZUV_REQUIRE_ENVIRONMENT(m_bus->problem());
    }

    // Locals of the test function are already gone when the bus is dropped.
    void cleanup() { m_bus.reset(); }

    void startAnswers_data()
    {
        QTest::addColumn<Answer>("createSession");
        QTest::addColumn<Answer>("selectSources");
        QTest::addColumn<Answer>("start");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("closedRequests");

        // A default Answer means response 0 and an accepted call. Answer{1u} is a cancel,
        // Answer{2u} a failure and Answer{std::nullopt} no response ever. A true second field
        // refuses the call itself.
        const Answer ok;
        QTest::newRow("granted") << ok << ok << ok << true << 0;
        QTest::newRow("chooser cancelled") << ok << ok << Answer{1u} << false << 0;
        QTest::newRow("chooser failed") << ok << ok << Answer{2u} << false << 0;
        // With Start never answered, the client closes the pending request after the 500 ms
        // chooser timeout, and the fake records one closed request.
        QTest::newRow("chooser never answered") << ok << ok << Answer{std::nullopt} << false << 1;
        QTest::newRow("session refused") << Answer{0u, true} << ok << ok << false << 0;
        QTest::newRow("session failed") << Answer{2u} << ok << ok << false << 0;
        QTest::newRow("sources refused") << ok << Answer{0u, true} << ok << false << 0;
    }

    void startAnswers()
    {
        QFETCH(Answer, createSession);
        QFETCH(Answer, selectSources);
        QFETCH(Answer, start);
        QFETCH(bool, granted);
        QFETCH(int, closedRequests);

        FakePortalService::Script script = grantingScript();
        // Without a Screenshot portal to fall back to, the cast's own answer decides.
        script.offerScreenshot = false;
        script.createSession = createSession;
        script.selectSources = selectSources;
        script.start = start;
        FakePortalService portal(m_bus->address(), script);
        QVERIFY(portal.isRegistered());
        // The 500 ms chooser timeout keeps the unanswered row short.
        PortalScreenCast screenCast(options(std::chrono::milliseconds(500)));

        // Nothing granted yet: the request answers at once and asks the desktop in the
        // background.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!screenCast.canCaptureScreen());
        QVERIFY(screenCast.requestGrant());
        // requestGrant must return within 200 ms, so it does not wait for the desktop's answer.
        QVERIFY(timer.elapsed() < 200);
        waitWhileStarting(screenCast);

        QCOMPARE(screenCast.snapshot().phase, granted ? Phase::Active : Phase::Denied);
        QCOMPARE(portal.closedRequests().size(), closedRequests);
        // The capture thread's view agrees, and a denied grant never makes it wait.
        PortalDisplayCaptureBackend backend(
            std::shared_ptr<PortalScreenCast>(&screenCast, [](PortalScreenCast *) {}), {});
        timer.restart();
        const DisplayList list = backend.listDisplays();
        QCOMPARE(list.status,
                 granted ? DisplayCaptureStatus::Ok : DisplayCaptureStatus::AccessDenied);
        // Within 2 s: a denied grant does not sit out the 8 s settle wait.
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(screenCast.canCaptureScreen(), granted);
    }

    void grantedSessionListsItsStreams()
    {
        FakePortalService::Script script = grantingScript();
        // Three streams, the last without a position, to test how the displays are laid out.
        script.streams = {{41, QPoint(0, 0), QSize(1920, 1080)},
                          {42, QPoint(1920, 0), QSize(1280, 1024)},
                          {43, std::nullopt, QSize(800, 600)}};
        script.newRestoreToken = QStringLiteral("token-1");
        FakePortalService portal(m_bus->address(), script);
        SettingsStore settings{QString()};
        auto screenCast = std::make_shared<PortalScreenCast>(options());
        screenCast->setRestoreTokenStore(&settings);
        screenCast->requestGrant();
        waitWhileStarting(*screenCast);

        // The pattern keeps only the session calls, in order, and leaves out property reads.
        QCOMPARE(portal.calls().filter(
                     QRegularExpression(QStringLiteral("^(Create|Select|Start|Open)"))),
                 QStringList({QStringLiteral("CreateSession"), QStringLiteral("SelectSources"),
                              QStringLiteral("Start"), QStringLiteral("OpenPipeWireRemote")}));
        const QVariantMap sources = portal.optionsOf(QStringLiteral("SelectSources"));
        // The options a first grant must send; with no stored token, restore_token must be absent.
        QCOMPARE(sources.value(QStringLiteral("types")).toUInt(), 1u);
        QCOMPARE(sources.value(QStringLiteral("multiple")).toBool(), true);
        QCOMPARE(sources.value(QStringLiteral("persist_mode")).toUInt(), 2u);
        QCOMPARE(sources.value(QStringLiteral("cursor_mode")).toUInt(), 1u);
        QVERIFY(!sources.contains(QStringLiteral("restore_token")));
        // The token from Start's results is stored for the next launch.
        QCOMPARE(settings.string(tokenKey), QStringLiteral("token-1"));

        PortalDisplayCaptureBackend backend(screenCast, {});
        const DisplayList list = backend.listDisplays();
        QCOMPARE(list.status, DisplayCaptureStatus::Ok);
        QList<QRect> geometries;
        // Worked layout: the positionless 800x600 stream goes to x = 1920 + 1280 = 3200, the right
        // edge of the positioned streams, at y 0.
        for (const DisplayInfo &display : list.displays)
            geometries.append(display.geometry);
        // The stream without a position goes right of the others, so no two share a rectangle.
        QCOMPARE(geometries, QList<QRect>({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024),
                                           QRect(3200, 0, 800, 600)}));
        // A remote that sends nothing gives no frame, after the short wait only.
        QCOMPARE(backend.captureDisplay(list.displays.first()).status,
                 DisplayCaptureStatus::NoFrame);
        // An unknown display id also gives NoFrame rather than some other status.
        QCOMPARE(
            backend.captureDisplay(DisplayInfo{QStringLiteral("gone"), QRect(0, 0, 5, 5)}).status,
            DisplayCaptureStatus::NoFrame);
        // With the session granted, the probe reports true although the remote sends nothing.
        QVERIFY(backend.probeOnePixel());
    }

    void restoreToken_data()
    {
        QTest::addColumn<uint>("version");
        QTest::addColumn<Answer>("start");
        QTest::addColumn<QString>("newToken");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("storedAfter");

        // At version 4 the stored token and persist_mode go with SelectSources. At version 3
        // neither goes, and the old token stays stored.
        QTest::newRow("restored, next token kept")
            << 4u << Answer{} << QStringLiteral("new") << true << true << QStringLiteral("new");
        QTest::newRow("restored, no next token")
            << 4u << Answer{} << QString() << true << true << QString();
        // A refused start with a token clears the stored one, so storedAfter is empty.
        QTest::newRow("refused: the spent token goes")
            << 4u << Answer{1u} << QString() << true << false << QString();
        QTest::newRow("portal without tokens keeps it")
            << 3u << Answer{} << QString() << false << true << QStringLiteral("old");
    }

    void restoreToken()
    {
        QFETCH(uint, version);
        QFETCH(Answer, start);
        QFETCH(QString, newToken);
        QFETCH(bool, passed);
        QFETCH(bool, granted);
        QFETCH(QString, storedAfter);

        FakePortalService::Script script = grantingScript();
        // The version that Properties.Get reports for ScreenCast.
        script.screenCastVersion = version;
        script.start = start;
        script.newRestoreToken = newToken;
        FakePortalService portal(m_bus->address(), script);
        SettingsStore settings{QString()};
        // A token as left by an earlier run.
        settings.setString(tokenKey, QStringLiteral("old"));
        auto screenCast = std::make_shared<PortalScreenCast>(options());
        screenCast->setRestoreTokenStore(&settings);

        // An earlier grant counts at once on the GUI thread's check; the capture restores it.
        QCOMPARE(screenCast->canCaptureScreen(), true);
        // ensureActive runs the start sequence and returns whether the session became active.
        QCOMPARE(screenCast->ensureActive(), granted);
        const QVariantMap sources = portal.optionsOf(QStringLiteral("SelectSources"));
        QCOMPARE(sources.value(QStringLiteral("restore_token")).toString(),
                 passed ? QStringLiteral("old") : QString());
        // persist_mode goes along exactly when the portal reports version 4 or later.
        QCOMPARE(sources.contains(QStringLiteral("persist_mode")), version >= 4);
        QCOMPARE(screenCast->snapshot().phase == Phase::Active, granted);
        // value_or turns a missing token into an empty string for the comparison.
        QCOMPARE(settings.string(tokenKey).value_or(QString()), storedAfter);
    }

    void captureThreadRestoresFromTheToken()
    {
        FakePortalService::Script script = grantingScript();
        script.newRestoreToken = QStringLiteral("next");
        FakePortalService portal(m_bus->address(), script);
        SettingsStore settings{QString()};
        settings.setString(tokenKey, QStringLiteral("old"));
        auto screenCast = std::make_shared<PortalScreenCast>(options());
        screenCast->setRestoreTokenStore(&settings);
        PortalDisplayCaptureBackend backend(screenCast, {});

        // No GUI-thread check ran: the capture's own probe restores the session and waits for it.
        QVERIFY(backend.probeOnePixel());
        // One display, from the single stream in grantingScript.
        QCOMPARE(backend.listDisplays().displays.size(), 1);
        // The token from this start replaces "old".
        QCOMPARE(settings.string(tokenKey), QStringLiteral("next"));
    }

    void captureThreadNeverShowsTheChooser()
    {
        FakePortalService portal(m_bus->address(), grantingScript());
        auto screenCast = std::make_shared<PortalScreenCast>(options());
        PortalDisplayCaptureBackend backend(screenCast, {});
        // With no stored token the probe fails and never calls CreateSession.
        QVERIFY(!backend.probeOnePixel());
        QCOMPARE(backend.listDisplays().status, DisplayCaptureStatus::AccessDenied);
        QVERIFY(!portal.calls().contains(QStringLiteral("CreateSession")));
    }

    void desktopEndingTheSessionEndsTheGrant()
    {
        FakePortalService portal(m_bus->address(), grantingScript());
        auto screenCast = std::make_shared<PortalScreenCast>(options());
        screenCast->requestGrant();
        waitWhileStarting(*screenCast);
        QCOMPARE(screenCast->snapshot().phase, Phase::Active);

        // Emits Closed on the session path that the client's CreateSession created.
        portal.closeSessionFromDesktop();
        // The client goes back to Idle, not Denied, when the desktop ends the session.
        QTRY_COMPARE(screenCast->snapshot().phase, Phase::Idle);
        PortalDisplayCaptureBackend backend(screenCast, {});
        QCOMPARE(backend.listDisplays().status, DisplayCaptureStatus::AccessDenied);
    }

    void noPortalOnTheBus()
    {
        // No fake portal is registered on this bus.
        auto screenCast = std::make_shared<PortalScreenCast>(options());
        QVERIFY(!screenCast->canCaptureScreen());
        // The method settles at None once the client finds no portal.
        QTRY_COMPARE(screenCast->snapshot().method, PortalScreenCast::Method::None);
        PortalDisplayCaptureBackend backend(screenCast, {});
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!backend.probeOnePixel());
        QCOMPARE(backend.listDisplays().status, DisplayCaptureStatus::AccessDenied);
        // Both refusals come within 2 s, well short of the 5 s reply timeout.
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(!screenCast->canCaptureScreen());
        // Nothing could ask: "Open" says so rather than pretending.
        QVERIFY(!screenCast->requestGrant());
    }

    void checksNeverAskTheDesktop_data()
    {
        QTest::addColumn<bool>("offerScreenCast");
        QTest::addColumn<QString>("grantCall");
        // Screenshots count as allowed until one is refused: nothing tells without taking one.
        QTest::addColumn<bool>("grantedUnasked");
        // With ScreenCast offered, the grant goes through CreateSession and nothing counts as
        // granted unasked. With only Screenshot offered, the grant takes a Screenshot call, and
        // the check counts as granted before that.
        QTest::newRow("screen cast") << true << QStringLiteral("CreateSession") << false;
        QTest::newRow("screenshot only") << false << QStringLiteral("Screenshot") << true;
    }

    // Checks come at launch, from the popover, on "Check Again" and at every tray click: only
    // the person's "Open" may bring up the desktop's dialog, and its answer is announced.
    void checksNeverAskTheDesktop()
    {
        QFETCH(bool, offerScreenCast);
        QFETCH(QString, grantCall);
        QFETCH(bool, grantedUnasked);
        QTemporaryDir folder;
        FakePortalService::Script script = grantingScriptWithScreenshot(folder);
        script.offerScreenCast = offerScreenCast;
        FakePortalService portal(m_bus->address(), script);
        // Atomic because the announcer may run on a thread other than the test's.
        std::atomic<int> announced = 0;
        PortalScreenCast::Options withAnnouncer = options();
        withAnnouncer.grantChanged = [&announced] {
            ++announced;
        };
        PortalScreenCast screenCast(withAnnouncer);

        // Four quick checks in a row must all return false without asking the desktop.
        for (int check = 0; check < 4; ++check)
            QVERIFY(!screenCast.canCaptureScreen());
        // What the portal offers becomes known, and is announced, without asking for anything.
        QTRY_VERIFY(screenCast.snapshot().method != PortalScreenCast::Method::Unknown);
        // Exactly one announcement, when the offer has been found.
        QTRY_COMPARE(announced.load(), 1);
        QCOMPARE(screenCast.canCaptureScreen(), grantedUnasked);
        // On failure the message lists every call the fake saw.
        QVERIFY2(!portal.calls().contains(grantCall), qPrintable(portal.calls().join(u',')));

        // requestGrant makes the one grant call; its answer brings a second announcement.
        QVERIFY(screenCast.requestGrant());
        QTRY_VERIFY(screenCast.canCaptureScreen());
        QTRY_COMPARE(announced.load(), 2);
        QCOMPARE(portal.calls().count(grantCall), 1);
    }

    void theDesktopsDialogStandsOverTheWindowShownAtTheRequest_data()
    {
        QTest::addColumn<bool>("castOffered");
        QTest::addColumn<QString>("shownAtRequest");
        QTest::addColumn<QString>("askingCall");
        QTest::newRow("screen-sharing chooser") << true << "x11:4a00007"
                                                << "Start";
        QTest::newRow("screenshot question") << false << "x11:2c0000b"
                                             << "Screenshot";
        QTest::newRow("no window shown") << true << ""
                                         << "Start";
    }

    // Without the window's identifier the desktop shows its dialog on its own, unrelated to the
    // application that asked.
    void theDesktopsDialogStandsOverTheWindowShownAtTheRequest()
    {
        QFETCH(bool, castOffered);
        QFETCH(QString, shownAtRequest);
        QFETCH(QString, askingCall);
        QTemporaryDir folder;
        FakePortalService::Script script = grantingScriptWithScreenshot(folder);
        script.offerScreenCast = castOffered;
        FakePortalService portal(m_bus->address(), script);
        // The callback reads this shared string at each call, so changing it later changes what
        // the client sends.
        auto shown = std::make_shared<QString>(QStringLiteral("x11:1e00003"));
        PortalScreenCast::Options withWindow = options();
        withWindow.parentWindow = [shown] {
            return *shown;
        };
        PortalScreenCast screenCast(withWindow);

        // The first check starts detection while the first window is current; the identifier sent
        // must be the one current at the request.
        screenCast.canCaptureScreen();
        QTRY_VERIFY(screenCast.snapshot().method != PortalScreenCast::Method::Unknown);
        // Another window is in front by the time the person asks.
        *shown = shownAtRequest;
        QVERIFY(screenCast.requestGrant());
        QTRY_VERIFY2(portal.calls().contains(askingCall), qPrintable(portal.calls().join(u',')));
        // The fake recorded the parent_window argument, which is empty in the row with no window
        // shown.
        QCOMPARE(portal.parentWindowOf(askingCall), shownAtRequest);
    }

    void failingScreenCastFallsBackToScreenshot_data()
    {
        QTest::addColumn<Answer>("start");
        QTest::addColumn<bool>("fallsBack");
        // Response 2 is a failure and leads to Screenshot; response 1 is the person's cancel, and
        // no Screenshot call follows.
        QTest::newRow("cast failed") << Answer{2u} << true;
        QTest::newRow("cast cancelled by the person") << Answer{1u} << false;
    }

    // wlroots' portal without a GPU accepts the cast, then fails it for want of a buffer format;
    // its Screenshot interface works.
    void failingScreenCastFallsBackToScreenshot()
    {
        QFETCH(Answer, start);
        QFETCH(bool, fallsBack);
        QTemporaryDir folder;
        FakePortalService::Script script = grantingScriptWithScreenshot(folder);
        script.start = start;
        FakePortalService portal(m_bus->address(), script);
        PortalScreenCast screenCast(options());

        QVERIFY(screenCast.requestGrant());
        // Waits until Start has been called before judging the outcome.
        QTRY_VERIFY(portal.calls().contains(QStringLiteral("Start")));
        if (!fallsBack) {
            waitWhileStarting(screenCast);
            QCOMPARE(screenCast.snapshot().phase, Phase::Denied);
            QVERIFY(!portal.calls().contains(QStringLiteral("Screenshot")));
            QVERIFY(!screenCast.canCaptureScreen());
            return;
        }
        QTRY_VERIFY(screenCast.canCaptureScreen());
        QCOMPARE(screenCast.snapshot().method, PortalScreenCast::Method::Screenshot);
        // detectOffer reports Screenshot too, so later checks keep to the fallback.
        QCOMPARE(screenCast.detectOffer().method, PortalScreenCast::Method::Screenshot);
        // The fallback takes exactly one screenshot.
        QCOMPARE(portal.calls().count(QStringLiteral("Screenshot")), 1);
    }

    void aFailedScreenCastIsRememberedOnItsDesktop_data()
    {
        QTest::addColumn<QString>("nextDesktop");
        QTest::addColumn<bool>("castTriedAgain");
        QTest::newRow("the same desktop goes to screenshots at once")
            << QStringLiteral("sway") << false;
        QTest::newRow("another desktop tries the cast") << QStringLiteral("GNOME") << true;
    }

    // Without the memory every launch asked for a cast that could not deliver, and showed the
    // screen as refused until the person pressed Open again.
    void aFailedScreenCastIsRememberedOnItsDesktop()
    {
        QFETCH(QString, nextDesktop);
        QFETCH(bool, castTriedAgain);
        QTemporaryDir folder;
        // One settings store shared by both launches carries the memory of the failed cast.
        SettingsStore settings{QString()};
        FakePortalService::Script script = grantingScriptWithScreenshot(folder);
        // Start fails in both launches.
        script.start = Answer{2u};
        {
            // The first launch is in its own scope, so its portal and client are gone before the
            // second launch starts.
            FakePortalService portal(m_bus->address(), script);
            PortalScreenCast::Options first = options();
            // The desktop name under which the failed cast is remembered.
            first.desktopName = QStringLiteral("sway");
            PortalScreenCast screenCast(first);
            screenCast.setRestoreTokenStore(&settings);
            QVERIFY(screenCast.requestGrant());
            // Waits until the failed Start has turned into the Screenshot method.
            QTRY_COMPARE(screenCast.snapshot().method, PortalScreenCast::Method::Screenshot);
        }

        // The portal's picture is the taker's to remove: the next launch gets a new one.
        script.screenshotUri = grantingScriptWithScreenshot(folder).screenshotUri;
        FakePortalService portal(m_bus->address(), script);
        PortalScreenCast::Options next = options();
        next.desktopName = nextDesktop;
        PortalScreenCast screenCast(next);
        screenCast.setRestoreTokenStore(&settings);
        // Under the same desktop name detectOffer gives Screenshot at once; under another name it
        // gives ScreenCast again.
        QCOMPARE(screenCast.detectOffer().method, castTriedAgain
                                                      ? PortalScreenCast::Method::ScreenCast
                                                      : PortalScreenCast::Method::Screenshot);
        if (!castTriedAgain) {
            // Granted until a screenshot is refused, and the first capture takes one.
            QVERIFY(screenCast.canCaptureScreen());
            // The first capture calls Screenshot and never creates a session.
            QVERIFY(!screenCast.takeScreenshot().isNull());
            QVERIFY(!portal.calls().contains(QStringLiteral("CreateSession")));
        }
    }

    void screenshotPortalIsCutPerScreen_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("granted");
        QTest::newRow("taken") << Answer{} << true;
        QTest::newRow("cancelled") << Answer{1u} << false;
        QTest::newRow("failed") << Answer{2u} << false;
    }

    void screenshotPortalIsCutPerScreen()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, granted);

        // Two screens side by side, 100x50 and 60x50, in a composite at twice their size.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Screenshot.png"));
        // The 320x100 composite holds screen A as red over x 0 to 199 and screen B as blue over x
        // 200 to 319, each at twice its 100- or 60-pixel width.
        QImage composite(320, 100, QImage::Format_RGB32);
        QPainter painter(&composite);
        painter.fillRect(0, 0, 200, 100, Qt::red);
        painter.fillRect(200, 0, 120, 100, Qt::blue);
        painter.end();
        QVERIFY(composite.save(file));

        // ScreenCast is withheld, so only Screenshot serves captures, answered as the row says.
        FakePortalService::Script script;
        script.offerScreenCast = false;
        script.screenshot = answer;
        script.screenshotUri = QUrl::fromLocalFile(file).toString();
        FakePortalService portal(m_bus->address(), script);
        auto screenCast = std::make_shared<PortalScreenCast>(options());
        const QList<DisplayInfo> screens{{QStringLiteral("A"), QRect(0, 0, 100, 50)},
                                         {QStringLiteral("B"), QRect(100, 0, 60, 50)}};
        // The screen list comes from the callback here, not from portal streams.
        PortalDisplayCaptureBackend backend(screenCast, [screens] { return screens; });

        QCOMPARE(backend.probeOnePixel(), granted);
        // The client asks for the screenshot with interactive false.
        QCOMPARE(portal.optionsOf(QStringLiteral("Screenshot"))
                     .value(QStringLiteral("interactive"))
                     .toBool(),
                 false);
        const DisplayList list = backend.listDisplays();
        // The displays are the callback's screens, granted or not.
        QCOMPARE(list.displays, screens);
        const DisplayFrame left = backend.captureDisplay(screens[0]);
        const DisplayFrame right = backend.captureDisplay(screens[1]);
        if (!granted) {
            QCOMPARE(left.status, DisplayCaptureStatus::AccessDenied);
            // After a refusal the picture file is left in place.
            QVERIFY(QFile::exists(file));
            // Refused once: the check says so from then on.
            QVERIFY(!screenCast->canCaptureScreen());
            return;
        }
        // Both captures are cut from a single screenshot.
        QCOMPARE(portal.calls().count(QStringLiteral("Screenshot")), 1);
        // The file is removed once the picture has been read.
        QVERIFY(!QFile::exists(file));
        // Each screen is cut at the composite's scale: A as x 0 to 199, so its last pixel is red,
        // and B from x 200, so its first pixel is blue.
        QCOMPARE(left.image.size(), QSize(200, 100));
        QCOMPARE(right.image.size(), QSize(120, 100));
        QCOMPARE(left.image.pixelColor(199, 99), QColor(Qt::red));
        QCOMPARE(right.image.pixelColor(0, 0), QColor(Qt::blue));
        QTRY_VERIFY(screenCast->canCaptureScreen());
    }
};

// Only a QCoreApplication is created; the tests paint on QImage and show no windows.
QTEST_GUILESS_MAIN(TestPortalScreenCast)
#include "TestPortalScreenCast.moc"
