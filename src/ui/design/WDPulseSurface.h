#pragma once

#include <QBackingStore>
#include <QImage>
#include <QList>
#include <QWindow>

#include <chrono>
#include <deque>
#include <memory>

class X11FrameQueue;

// A small native window laid over the status dot inside its window, showing the dot at any
// opacity from two pictures of its patch of the window: without the dot and with it at full
// opacity. Since the dot is painted over what lies beneath, the patch at opacity o is exactly
// the one picture blended with the other at o. A step then repaints and sends these few pixels
// alone, not a pass of the whole window's scene graph. It takes no input and no focus; what
// lies beneath it receives the pointer.
//
// Where the X server can show pictures at given times, the patch at each of the pulse's levels
// is handed to it once, and steps are queued ahead: the server then shows them on its own, with
// no wake-up of this process for each.
class WDPulseSurface : public QWindow
{
    Q_OBJECT

public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The pictures are in device pixels, the geometry in the parent's logical coordinates;
    // levels are the opacities steps may be queued at.
    WDPulseSurface(QWindow *parent, const QRect &geometry, const QImage &withoutDot,
                   const QImage &withDot, const QList<double> &levels);
    ~WDPulseSurface() override;

    // Shows the opacity now; steps queued before it still come at their time.
    void showOpacity(double opacity);

    // Whether steps can be queued ahead.
    bool queuesSteps() const { return m_frames != nullptr; }
    // Places the steps queued next on the screen's own refreshes (one round trip).
    void prepareSteps();
    // Queues a step to one of the levels, shown at `at` or the screen's next refresh after it.
    void queueStep(double opacity, TimePoint at);
    // Sends the steps queued since the last call.
    void sendSteps();

protected:
    void exposeEvent(QExposeEvent *event) override;

private:
    QImage patchAt(double opacity) const;
    // Forgets the queued steps whose time has come, keeping the last as the one shown.
    void settleQueuedSteps();
    void paint();

    QBackingStore m_store;
    const QImage m_withoutDot;
    const QImage m_withDot;
    const QList<double> m_levels;
    std::unique_ptr<X11FrameQueue> m_frames;
    // Steps queued on the server and not yet known to be shown: (when, opacity).
    std::deque<std::pair<TimePoint, double>> m_queued;
    double m_opacity = 1.0;
};
