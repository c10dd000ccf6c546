#include "ui/design/WDPulse.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstring>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)

namespace {

const QByteArray scene = R"(
import QtQuick
import Zuvevivezid.Design

Rectangle {
    width: 120
    height: 60
    color: "#f6f6f6"
    Item {
        objectName: "holder"
        width: 60; height: 40
        WDPulse {
            objectName: "pulse"
            x: 16; y: 15; width: 8; height: 8
            Rectangle { objectName: "dot"; anchors.fill: parent; radius: 4; color: "#008000" }
        }
    }
}
)";

// The red of the dot's middle as the X server holds it, native windows over it included.
int redOnServer(QQuickView &view, int x = 20)
{
    return QColor(view.screen()->grabWindow(view.winId(), x, 19, 1, 1).toImage().pixel(0, 0)).red();
}

// Full opacity leaves no red of the #f6f6f6 behind; the dim end lets 70 % of it through.
constexpr int fullRed = 0;
constexpr int dimRed = 172;
// The colours of a 16-bit display are a few steps off.
constexpr int backgroundTolerance = 10;

// The same pixel read over a connection of its own, which answers while this thread sleeps.
class ServerPixelReader
{
public:
    ServerPixelReader()
        : m_connection(xcb_connect(nullptr, nullptr))
    {}
    ~ServerPixelReader() { xcb_disconnect(m_connection); }

    int red(xcb_window_t window, int x, int y) const
    {
        xcb_get_image_reply_t *const reply =
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                              qint16(x), qint16(y), 1, 1, ~0U),
                                nullptr);
        if (!reply)
            return -1;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(reply),
                    std::min<std::size_t>(sizeof pixel, xcb_get_image_data_length(reply)));
        const std::uint8_t depth = reply->depth;
        std::free(reply);
        // 5-6-5 on a 16-bit display, 8-8-8 otherwise.
        return depth == 16 ? int((pixel >> 11) & 0x1f) * 255 / 31 : int((pixel >> 16) & 0xff);
    }

private:
    xcb_connection_t *const m_connection;
};

} // namespace

// On a real X server the pulse shows its steps on a native window over the dot: the server's
// pixels follow the fade while the window's own scene is not repainted.
class TestWDPulseX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void stepsReachTheServerWithoutRepaintingTheWindow();
    void theSceneShowsTheStepsWhileSomethingLiesOver_data();
    void theSceneShowsTheStepsWhileSomethingLiesOver();
    void aNewAppearanceIsTakenAgain();
    void aDotMovedWithItsParentIsFollowed();
    void theServerShowsQueuedStepsWhileTheThreadSleeps();

private:
    void startOnSurface();
    // The range of the dot's red over a whole fade and back, and the frames the window drew.
    std::pair<int, int> redRangeOverOnePulse(int *frames = nullptr, int x = 20);

    std::unique_ptr<QQuickView> m_view;
    WDPulse *m_pulse = nullptr;
    int m_backgroundRed = 246;
    // A 16-bit display's pixels cannot be handed to the server as the pulse's pictures: there
    // each step is painted as it comes.
    const bool m_serverQueues = qgetenv("ZUV_TEST_DISPLAY_DEPTH") != "16";
};

void TestWDPulseX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void TestWDPulseX11::init()
{
    m_view = std::make_unique<QQuickView>();
    QQmlComponent component(m_view->engine());
    component.setData(scene, QUrl::fromLocalFile(QStringLiteral("/virtual/PulseScene.qml")));
    QQuickItem *const root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    m_view->setContent(QUrl(), nullptr, root);
    m_pulse = root->findChild<WDPulse *>(QStringLiteral("pulse"));
    QVERIFY(m_pulse);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_VERIFY(redOnServer(*m_view, 100) > 200);
    m_backgroundRed = redOnServer(*m_view, 100);
}

void TestWDPulseX11::cleanup()
{
    m_view.reset();
}

void TestWDPulseX11::startOnSurface()
{
    m_pulse->setRunning(true);
    QTRY_VERIFY(m_pulse->showsOnSurface());
    QCOMPARE(m_pulse->queuesStepsOnServer(), m_serverQueues);
}

std::pair<int, int> TestWDPulseX11::redRangeOverOnePulse(int *frames, int x)
{
    int drawn = 0;
    const auto counter = connect(m_view.get(), &QQuickWindow::frameSwapped, this, [&] { ++drawn; });
    int least = 255;
    int most = 0;
    QElapsedTimer sampling;
    sampling.start();
    while (sampling.elapsed() < 2200) {
        QTest::qWait(40);
        const int red = redOnServer(*m_view, x);
        least = std::min(least, red);
        most = std::max(most, red);
    }
    disconnect(counter);
    if (frames)
        *frames = drawn;
    return {least, most};
}

void TestWDPulseX11::stepsReachTheServerWithoutRepaintingTheWindow()
{
    startOnSurface();
    int frames = -1;
    const auto [least, most] = redRangeOverOnePulse(&frames);
    QVERIFY2(least <= fullRed + 8, qPrintable(QString::number(least)));
    QVERIFY2(most >= dimRed - 12, qPrintable(QString::number(most)));
    QCOMPARE(frames, 0);
    QCOMPARE(m_pulse->opacity(), 1.0);

    // Stopping shows the dot at full opacity at once, from the scene again.
    m_pulse->setRunning(false);
    QVERIFY(!m_pulse->showsOnSurface());
    QTRY_VERIFY(redOnServer(*m_view) <= fullRed + 8);
    QTest::qWait(300);
    QVERIFY(!m_pulse->showsOnSurface());
    QVERIFY(redOnServer(*m_view) <= fullRed + 8);
}

void TestWDPulseX11::theSceneShowsTheStepsWhileSomethingLiesOver_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::newRow("covered by a popup") << QByteArray("covered");
    QTest::newRow("hidden item") << QByteArray("hidden");
}

// While something of the scene lies over the dot, or the dot is hidden, the native window
// would show a dot that the scene does not: it goes, and comes back once the change is undone.
void TestWDPulseX11::theSceneShowsTheStepsWhileSomethingLiesOver()
{
    QFETCH(QByteArray, change);
    startOnSurface();
    const auto apply = [&](bool on) {
        if (change == "covered")
            m_pulse->setCovered(on);
        else
            m_pulse->setVisible(!on);
    };

    apply(true);
    QVERIFY(!m_pulse->showsOnSurface());
    int frames = 0;
    const auto [least, most] = redRangeOverOnePulse(&frames);
    QVERIFY(!m_pulse->showsOnSurface());
    if (change == "covered") {
        QVERIFY2(most >= dimRed - 12, qPrintable(QString::number(most)));
        QVERIFY(frames > 0);
    } else {
        QCOMPARE(least, m_backgroundRed);
    }

    apply(false);
    QTRY_VERIFY(m_pulse->showsOnSurface());
    const auto [leastAfter, mostAfter] = redRangeOverOnePulse();
    QVERIFY(leastAfter <= fullRed + 8);
    QVERIFY(mostAfter >= dimRed - 12);
}

void TestWDPulseX11::aNewAppearanceIsTakenAgain()
{
    startOnSurface();
    auto *const dot = m_pulse->findChild<QQuickItem *>(QStringLiteral("dot"));
    QVERIFY(dot);
    dot->setProperty("color", QColor(0xff, 0, 0));
    m_pulse->setAppearance(QStringLiteral("red"));
    QTRY_VERIFY(m_pulse->showsOnSurface());
    // Red at full opacity over the light grey: the red stays full whatever the step.
    const auto [least, most] = redRangeOverOnePulse();
    QVERIFY2(least >= m_backgroundRed - backgroundTolerance, qPrintable(QString::number(least)));
    Q_UNUSED(most);
}

// A layout that moves an ancestor changes nothing of the item's own geometry.
void TestWDPulseX11::aDotMovedWithItsParentIsFollowed()
{
    startOnSurface();
    auto *const holder = m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("holder"));
    QVERIFY(holder);
    holder->setX(40);
    QTRY_VERIFY(m_pulse->showsOnSurface() && redOnServer(*m_view) == m_backgroundRed);
    const auto [least, most] = redRangeOverOnePulse(nullptr, 60);
    QVERIFY2(least <= fullRed + 8 && most >= dimRed - 12,
             qPrintable(QStringLiteral("%1 %2").arg(least).arg(most)));
    QCOMPARE(redOnServer(*m_view), m_backgroundRed);
}

// Queued steps need nothing of this process: the fade goes on while its thread sleeps, at its
// pace, and no step comes before its time. Once the thread runs again it queues more.
void TestWDPulseX11::theServerShowsQueuedStepsWhileTheThreadSleeps()
{
    if (!m_serverQueues)
        QSKIP("each step is painted as it comes on this display");
    QElapsedTimer sinceStart;
    sinceStart.start();
    startOnSurface();
    const ServerPixelReader reader;
    const auto window = xcb_window_t(m_view->winId());
    struct Sampled
    {
        int least = 255;
        int most = 0;
        qint64 dimSeenAtMs = -1;
    };
    const auto sampleAsleepUntil = [&](qint64 untilMs) {
        Sampled sampled;
        while (sinceStart.elapsed() < untilMs) {
            QThread::msleep(20);
            const int red = reader.red(window, 20, 19);
            sampled.least = std::min(sampled.least, red);
            sampled.most = std::max(sampled.most, red);
            if (red >= dimRed - 12 && sampled.dimSeenAtMs < 0)
                sampled.dimSeenAtMs = sinceStart.elapsed();
        }
        return sampled;
    };
    const Sampled first = sampleAsleepUntil(1600);
    QVERIFY2(first.least <= fullRed + 8, qPrintable(QString::number(first.least)));
    // The dim end shows once the curve is past 0.9 of its leg: 700 ms into the 900.
    QVERIFY2(first.dimSeenAtMs >= 690 && first.dimSeenAtMs <= 1400,
             qPrintable(QString::number(first.dimSeenAtMs)));

    // The first steps reach 3.6 s; more are queued by 3.1 s, when 0.5 s of them are left at
    // the latest, and reach at least 5.7 s.
    QTest::qWait(int(3300 - sinceStart.elapsed()));
    const Sampled later = sampleAsleepUntil(5300);
    QVERIFY2(later.least <= fullRed + 8 && later.most >= dimRed - 12,
             qPrintable(QStringLiteral("%1 %2").arg(later.least).arg(later.most)));
}

QTEST_MAIN(TestWDPulseX11)
#include "TestWDPulseX11.moc"
