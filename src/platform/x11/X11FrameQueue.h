#pragma once

#include <QImage>
#include <QList>

#include <chrono>
#include <cstdint>
#include <memory>

using xcb_connection_t = struct xcb_connection_t;
struct xcb_special_event;

// A few fixed pictures of one window, held by the X server, that it shows at the times it is
// given (the Present extension): the client queues many changes of the window's pixels at once
// and need not wake for each. Times are those of the steady clock; a picture is shown at the
// first refresh of the screen at or after its time, never before.
//
// Queued pictures that have not been shown yet go with the window: destroying it is the way to
// take them back.
class X11FrameQueue
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Null where the server lacks the extension, where the window's pixels are not 32-bit
    // little-endian RGB, or where the server's clock is not the steady clock of this machine.
    // The pictures are the window's size; refreshRate (a second) is the first guess at the
    // screen's pace, corrected from the server's own readings as they come.
    static std::unique_ptr<X11FrameQueue> create(xcb_connection_t *connection, std::uint32_t window,
                                                 const QList<QImage> &frames, double refreshRate);
    ~X11FrameQueue();
    X11FrameQueue(const X11FrameQueue &) = delete;
    X11FrameQueue &operator=(const X11FrameQueue &) = delete;

    int frameCount() const { return int(m_pixmaps.size()); }
    // Queues picture `frame` to be shown at `at`; submit() sends what was queued. False for a
    // frame out of range.
    bool show(int frame, TimePoint at);
    void submit();
    // Reads the screen's refresh count and time again (one round trip to the server), so that
    // later times are placed on the screen's own refreshes. False when the server did not answer.
    bool resynchronize();

private:
    struct Reading
    {
        std::uint64_t microseconds = 0;
        std::uint64_t refreshes = 0;
    };

    X11FrameQueue(xcb_connection_t *connection, std::uint32_t window);
    bool uploadFrames(const QList<QImage> &frames, std::uint8_t depth);
    bool readClock(Reading &reading);
    std::uint64_t refreshAtOrAfter(TimePoint at) const;

    xcb_connection_t *const m_connection;
    const std::uint32_t m_window;
    std::uint32_t m_eventId = 0;
    xcb_special_event *m_events = nullptr;
    QList<std::uint32_t> m_pixmaps;
    std::uint32_t m_serial = 0;
    Reading m_latest;
    // The reading the screen's pace is next measured from.
    Reading m_paceFrom;
    double m_microsecondsPerRefresh = 0.0;
};
