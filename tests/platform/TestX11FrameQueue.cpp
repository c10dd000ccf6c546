/*
 * Tests X11FrameQueue on an X server started for each case, with $DISPLAY pointed at it before a
 * small window is created there. A pixel of the window is read back by an image request, so one
 * case can poll it and see queued frames appear in order and no earlier than their times. The
 * other case builds queues that must be refused, then checks that the connection still answers.
 */
#include "platform/x11/X11FrameQueue.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "PrivateXServer.h"

namespace {

// Side length in pixels of both the window and the solid test pictures.
constexpr int side = 4;

// A mapped window of its own on the display $DISPLAY names, and its pixel read back.
class TestWindow
{
public:
    // xcb_connect with a null display name reads $DISPLAY, so a DisplayOverride must already be in
    // place when this runs.
    TestWindow()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        // On a failed connection the window id and depth stay 0.
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t *const screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_depth = screen->root_depth;
        m_window = xcb_generate_id(m_connection);
        // A black background matches none of the three test colours, so a window with no frame
        // shown reads as index -1.
        const std::uint32_t background = screen->black_pixel;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, side,
                          side, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, &background);
        xcb_map_window(m_connection, m_window);
        // A get-input-focus round trip makes the server handle the create and map requests before
        // the constructor returns; the reply is freed unread.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~TestWindow() { xcb_disconnect(m_connection); }

    xcb_connection_t *connection() const { return m_connection; }
    std::uint32_t window() const { return m_window; }
    int depth() const { return m_depth; }

    // The pixel's 8-8-8 colour, or 0xffffffff where the server did not answer.
    std::uint32_t pixel() const
    {
        // A 1×1 image at (1,1), with every plane asked for.
        xcb_get_image_reply_t *const reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, 1, 1, 1, 1, ~0U),
            nullptr);
        if (!reply)
            return 0xffffffff;
        std::uint32_t value = 0;
        std::memcpy(&value, xcb_get_image_data(reply), sizeof value);
        std::free(reply);
        // Masking to 24 bits keeps every real answer at or below 0xffffff, so it can never equal
        // the 0xffffffff used for no reply.
        return value & 0xffffff;
    }

private:
    xcb_connection_t *const m_connection;
    std::uint32_t m_window = 0;
    int m_depth = 0;
};

QImage solid(Qt::GlobalColor colour, int width = side, int height = side)
{
    // Premultiplied ARGB filled with one opaque colour.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

class TestX11FrameQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesAreShownInOrderAndNeverEarly();
    void refusedWhereTheServerCannotShowThePictures_data();
    void refusedWhereTheServerCannotShowThePictures();
};

// Three pictures queued at once for three times ahead: each shows no earlier than its time, in
// the order queued, and the last one stays.
void TestX11FrameQueue::framesAreShownInOrderAndNeverEarly()
{
    ZUV_REQUIRE_X11();
    // A display of its own: on the shared one another suite's window may be mapped over this.
    PrivateXServer server;
    const QByteArray name = server.start(64, 64);
    QVERIFY2(!name.isEmpty(), "the suite's own Xvfb did not start");
    const DisplayOverride useIt(name);
    const TestWindow window;
    const QList<QImage> frames{solid(Qt::red), solid(Qt::green), solid(Qt::blue)};
    const auto queue = X11FrameQueue::create(window.connection(), window.window(), frames, 60.0);
    QVERIFY(queue);
    // An index equal to the frame count is past the end and must be refused.
    QVERIFY(!queue->show(frames.size(), std::chrono::steady_clock::now()));

    const QList<qint64> dueMs{150, 350, 550};
    const QList<std::uint32_t> colours{0xff0000, 0x00ff00, 0x0000ff};
    QElapsedTimer sinceQueued;
    // start is taken before the timer starts, so elapsed times are never longer than the real time
    // since start, and a frame measured at or after its due time truly came no earlier.
    const auto start = std::chrono::steady_clock::now();
    sinceQueued.start();
    for (int frame = 0; frame < frames.size(); ++frame)
        QVERIFY(queue->show(frame, start + std::chrono::milliseconds(dueMs.at(frame))));
    // The three show() calls only queue; submit() hands them on together.
    queue->submit();

    QList<qint64> firstSeenMs(frames.size(), -1);
    int latestSeen = -1;
    while (sinceQueued.elapsed() < 1200) {
        // indexOf maps the pixel to a frame index, or to -1 for the black background or any other
        // colour.
        const int seen = int(colours.indexOf(window.pixel()));
        const qint64 atMs = sinceQueued.elapsed();
        if (seen >= 0 && firstSeenMs.at(seen) < 0)
            firstSeenMs[seen] = atMs;
        // latestSeen starts at -1, so reading black after a frame has shown also fails: a shown
        // picture must stay until a later one replaces it.
        QVERIFY2(seen >= latestSeen, "a picture came back after a later one");
        latestSeen = std::max(latestSeen, seen);
        QThread::msleep(5);
    }
    for (int frame = 0; frame < frames.size(); ++frame) {
        const QByteArray seen = QByteArray::number(firstSeenMs.at(frame));
        // A frame never seen keeps -1 and fails here too.
        QVERIFY2(firstSeenMs.at(frame) >= dueMs.at(frame), seen.constData());
    }
    // The last frame must have been seen, and by the ordering check it stayed once shown.
    QCOMPARE(latestSeen, frames.size() - 1);
}

void TestX11FrameQueue::refusedWhereTheServerCannotShowThePictures_data()
{
    QTest::addColumn<int>("displayDepth");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<int>("frameCount");
    // Each row is one way the queue must refuse: pictures one pixel wider than the window, no
    // pictures at all, or a 16-bit display.
    QTest::newRow("pictures of another size") << 24 << QSize(side + 1, side) << 2;
    QTest::newRow("no pictures") << 24 << QSize(side, side) << 0;
    QTest::newRow("16-bit display") << 16 << QSize(side, side) << 2;
}

void TestX11FrameQueue::refusedWhereTheServerCannotShowThePictures()
{
    ZUV_REQUIRE_X11();
    QFETCH(int, displayDepth);
    QFETCH(QSize, frameSize);
    QFETCH(int, frameCount);
    PrivateXServer server;
    const QByteArray name = server.start(64, 64, displayDepth);
    QVERIFY2(!name.isEmpty(), "the suite's own Xvfb did not start");
    const DisplayOverride useIt(name);
    const TestWindow window;
    // Confirms the server really runs at the asked depth, so the 16-bit row tests what it names.
    QCOMPARE(window.depth(), displayDepth);

    const QList<QImage> frames(frameCount, solid(Qt::red, frameSize.width(), frameSize.height()));
    QVERIFY(!X11FrameQueue::create(window.connection(), window.window(), frames, 60.0));
    // The connection is left fit for the window's other users.
    QVERIFY(!xcb_connection_has_error(window.connection()));
    // A pixel read that still answers shows the window and connection survived the refused
    // creation.
    QVERIFY(window.pixel() != 0xffffffff);
}

QTEST_MAIN(TestX11FrameQueue)
#include "TestX11FrameQueue.moc"
