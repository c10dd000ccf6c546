/*
 * Uploads a list of window-sized images to the X server as pixmaps, then queues them for display
 * at steady-clock times through the Present extension. create checks the connection, the
 * extension, the window's size and its pixel layout, uploads the frames, and reads the server's
 * refresh count and time once. That reading anchors every later conversion from a time to a
 * refresh. show turns a time into a refresh number from the latest reading and the estimated
 * microseconds per refresh, and submit flushes the queued requests. resynchronize takes a fresh
 * reading and refines the pace, and readClock listens for completion events only while it waits
 * for its own request.
 */
#include "platform/x11/X11FrameQueue.h"

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using std::chrono::microseconds;

// Eight bits set: shifted by 16 and 8 it gives the only red and green masks accepted, 0xff0000 and
// 0xff00.
constexpr std::uint32_t fullMask = 0xff;
// The server's clock may lag ours by one refresh at most; anything further is another clock.
constexpr std::int64_t largestClockGapMicroseconds = 1'000'000;
// Readings this many refreshes apart measure the screen's pace well enough.
constexpr std::uint64_t refreshesForPace = 120;
// Screens refresh between 10 and 1,000 times a second.
constexpr double fastestRefreshMicroseconds = 1e3;
constexpr double slowestRefreshMicroseconds = 1e5;
constexpr auto longestClockWait = std::chrono::milliseconds(250);

// xcb replies are allocated with malloc and the caller must free them, so Reply releases them on
// every return path.
struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// These microseconds can be compared with the server's ust only because create rejected a gap
// wider than a second.
std::uint64_t steadyMicroseconds(std::chrono::steady_clock::time_point at)
{
    return std::uint64_t(std::chrono::duration_cast<microseconds>(at.time_since_epoch()).count());
}

// Walks every screen, depth and visual in the setup; null when no visual has the id.
const xcb_visualtype_t *findVisual(const xcb_setup_t *setup, xcb_visualid_t id)
{
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id)
                    return visuals.data;
            }
        }
    }
    return nullptr;
}

// The first pixmap-format entry for the depth decides: only 32 bits per pixel with 32-bit row
// padding passes, so rows are packed words.
bool holdsThirtyTwoBitsAPixel(const xcb_setup_t *setup, std::uint8_t depth)
{
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    }
    return false;
}

// The QImage layout of the window's pixels, or Format_Invalid where there is none.
QImage::Format imageFormatOf(xcb_connection_t *connection, xcb_window_t window, std::uint8_t depth)
{
    const xcb_setup_t *const setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        !holdsThirtyTwoBitsAPixel(setup, depth))
        return QImage::Format_Invalid;
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    const xcb_visualtype_t *const visual =
        attributes ? findVisual(setup, attributes->visual) : nullptr;
    if (!visual || visual->red_mask != fullMask << 16 || visual->green_mask != fullMask << 8 ||
        visual->blue_mask != fullMask)
        return QImage::Format_Invalid;
    // Depth 24 has no alpha, so the top byte is ignored. Depth 32 carries alpha, which is taken as
    // premultiplied.
    if (depth == 24)
        return QImage::Format_RGB32;
    if (depth == 32)
        return QImage::Format_ARGB32_Premultiplied;
    return QImage::Format_Invalid;
}

} // namespace

X11FrameQueue::X11FrameQueue(xcb_connection_t *connection, std::uint32_t window)
    : m_connection(connection)
    , m_window(window)
{}

std::unique_ptr<X11FrameQueue> X11FrameQueue::create(xcb_connection_t *connection,
                                                     std::uint32_t window,
                                                     const QList<QImage> &frames,
                                                     double refreshRate)
{
    // An empty list is refused, so a queue always holds at least one pixmap.
    if (!connection || xcb_connection_has_error(connection) || frames.isEmpty())
        return nullptr;
    const xcb_query_extension_reply_t *const present =
        xcb_get_extension_data(connection, &xcb_present_id);
    if (!present || !present->present)
        return nullptr;
    const Reply<xcb_present_query_version_reply_t> version(xcb_present_query_version_reply(
        connection, xcb_present_query_version(connection, 1, 0), nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // The 1.0 version query must be answered before any Present request is sent.
    if (!version || !geometry)
        return nullptr;
    // Frames are presented at offset 0,0, so each one must match the window's width and height
    // exactly.
    for (const QImage &frame : frames) {
        if (frame.width() != geometry->width || frame.height() != geometry->height)
            return nullptr;
    }

    std::unique_ptr<X11FrameQueue> queue(new X11FrameQueue(connection, window));
    // Registering the id gives Present events their own queue, apart from the connection's
    // ordinary event queue.
    queue->m_eventId = xcb_generate_id(connection);
    queue->m_events =
        xcb_register_for_special_xge(connection, &xcb_present_id, queue->m_eventId, nullptr);
    if (!queue->m_events || !queue->uploadFrames(frames, geometry->depth) ||
        !queue->readClock(queue->m_latest))
        return nullptr;
    // For example, local 5,000,000 µs against server 5,016,000 µs gives a gap of −16,000, which is
    // accepted. A server clock from another epoch lands far past the limit.
    const std::int64_t gap = std::int64_t(steadyMicroseconds(std::chrono::steady_clock::now())) -
                             std::int64_t(queue->m_latest.microseconds);
    if (std::abs(gap) > largestClockGapMicroseconds)
        return nullptr;
    queue->m_paceFrom = queue->m_latest;
    // Any rate below 1, including zero, falls back to 60, which gives 16,666.7 µs per refresh.
    queue->m_microsecondsPerRefresh = 1e6 / (refreshRate >= 1.0 ? refreshRate : 60.0);
    return queue;
}

X11FrameQueue::~X11FrameQueue()
{
    for (const std::uint32_t pixmap : std::as_const(m_pixmaps))
        xcb_free_pixmap(m_connection, pixmap);
    if (m_events)
        xcb_unregister_for_special_event(m_connection, m_events);
    // The free requests are only buffered, so they are flushed here because no later request may
    // follow.
    xcb_flush(m_connection);
}

bool X11FrameQueue::uploadFrames(const QList<QImage> &frames, std::uint8_t depth)
{
    const QImage::Format format = imageFormatOf(m_connection, m_window, depth);
    if (format == QImage::Format_Invalid)
        return false;
    // One graphics context serves every upload. It is created on the first pixmap because it needs
    // a drawable of the same depth.
    const xcb_gcontext_t context = xcb_generate_id(m_connection);
    for (const QImage &frame : frames) {
        const QImage pixels = frame.convertToFormat(format);
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, depth, pixmap, m_window, pixels.width(), pixels.height());
        if (m_pixmaps.isEmpty())
            xcb_create_gc(m_connection, context, pixmap, 0, nullptr);
        m_pixmaps.append(pixmap);
        // Rows of 32-bit pixels are never padded, in the image or on the wire.
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, context, pixels.width(),
                      pixels.height(), 0, 0, 0, depth, std::uint32_t(pixels.sizeInBytes()),
                      pixels.constBits());
    }
    xcb_free_gc(m_connection, context);
    xcb_flush(m_connection);
    // False only when the connection broke; errors on individual requests are not collected here.
    return !xcb_connection_has_error(m_connection);
}

bool X11FrameQueue::show(int frame, TimePoint at)
{
    if (frame < 0 || frame >= m_pixmaps.size())
        return false;
    // m_serial also numbers readClock's requests, so no presented frame's serial matches a clock
    // reading. Divisor and remainder are 0, so the target refresh is used as given.
    xcb_present_pixmap(m_connection, m_window, m_pixmaps.at(frame), ++m_serial, XCB_NONE, XCB_NONE,
                       0, 0, XCB_NONE, XCB_NONE, XCB_NONE, XCB_PRESENT_OPTION_NONE,
                       refreshAtOrAfter(at), 0, 0, 0, nullptr);
    return true;
}

void X11FrameQueue::submit()
{
    xcb_flush(m_connection);
}

bool X11FrameQueue::resynchronize()
{
    Reading reading;
    if (!readClock(reading))
        return false;
    m_latest = reading;
    // Measured between readings close in time: across a suspend or a screen switched off the
    // count stands still while the time runs on.
    if (reading.refreshes >= m_paceFrom.refreshes + refreshesForPace &&
        reading.microseconds > m_paceFrom.microseconds) {
        const double pace = double(reading.microseconds - m_paceFrom.microseconds) /
                            double(reading.refreshes - m_paceFrom.refreshes);
        // A pace outside 1,000 to 100,000 µs is dropped, but m_paceFrom still moves on.
        if (pace >= fastestRefreshMicroseconds && pace <= slowestRefreshMicroseconds)
            m_microsecondsPerRefresh = pace;
        m_paceFrom = reading;
    }
    return true;
}

bool X11FrameQueue::readClock(Reading &reading)
{
    // Left over from an earlier reading: pictures shown while it was selected.
    while (xcb_generic_event_t *stale = xcb_poll_for_special_event(m_connection, m_events))
        std::free(stale);

    const std::uint32_t serial = ++m_serial;
    xcb_present_select_input(m_connection, m_eventId, m_window,
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    // A target already passed completes at once, with the latest refresh's count and time.
    xcb_present_notify_msc(m_connection, m_window, serial, 0, 0, 0);
    // The reply comes after any event the server sent while handling the request before it.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));

    bool read = false;
    const auto giveUpAt = std::chrono::steady_clock::now() + longestClockWait;
    // Polls every 200 µs for up to 250 ms, and a broken connection ends the loop at once. On
    // failure, reading is left untouched.
    while (!read && !xcb_connection_has_error(m_connection)) {
        xcb_generic_event_t *const event = xcb_poll_for_special_event(m_connection, m_events);
        if (!event) {
            if (std::chrono::steady_clock::now() >= giveUpAt)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        // Only Present events reach this queue. The type, kind and serial are all checked before
        // the reading is trusted.
        const auto *const complete = reinterpret_cast<xcb_present_complete_notify_event_t *>(event);
        if (complete->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
            complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && complete->serial == serial) {
            reading.microseconds = complete->ust;
            reading.refreshes = complete->msc;
            read = true;
        }
        std::free(event);
    }
    // Each picture shown would otherwise wake the connection's reader.
    xcb_present_select_input(m_connection, m_eventId, m_window, 0);
    xcb_flush(m_connection);
    return read;
}

// For example, a latest reading of refresh 500 at 1,000,000 µs, a pace of 16,666.7 µs and `at` =
// 1,040,000 µs gives 2.4, rounded up to 3, so refresh 503. A time at or before the reading still
// yields the next refresh, 501.
std::uint64_t X11FrameQueue::refreshAtOrAfter(TimePoint at) const
{
    const double ahead = double(steadyMicroseconds(at)) - double(m_latest.microseconds);
    const auto refreshes =
        std::uint64_t(std::max(1.0, std::ceil(ahead / m_microsecondsPerRefresh)));
    return m_latest.refreshes + refreshes;
}
