/*
 * Renders the dot's patch by blending the with-dot picture over the without-dot one at an opacity.
 * Without a frame queue, each change is painted through the backing store. With one, the server is
 * handed one frame per level, and steps are queued as frame indices with times in the order
 * prepareSteps, queueStep for each step, then sendSteps. m_queued mirrors the steps sent, so
 * settleQueuedSteps can tell which opacity the server shows before a repaint or a
 * resynchronization.
 */
#include "ui/design/WDPulseSurface.h"

#include "platform/x11/X11FrameQueue.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

xcb_connection_t *x11Connection()
{
    const auto *const x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Matches with qFuzzyCompare, so an opacity computed slightly differently still finds its frame;
// -1 when none matches.
int levelIndex(const QList<double> &levels, double opacity)
{
    for (int index = 0; index < levels.size(); ++index) {
        if (qFuzzyCompare(levels.at(index), opacity))
            return index;
    }
    return -1;
}

} // namespace

WDPulseSurface::WDPulseSurface(QWindow *parent, const QRect &geometry, const QImage &withoutDot,
                               const QImage &withDot, const QList<double> &levels)
    : QWindow(parent)
    , m_store(this)
    , m_withoutDot(withoutDot)
    , m_withDot(withDot)
    , m_levels(levels)
{
    setSurfaceType(QSurface::RasterSurface);
    setFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
             Qt::WindowDoesNotAcceptFocus);
    setGeometry(geometry);
    // With no levels the native window is not created here and m_frames stays null, so steps are
    // only painted.
    if (levels.isEmpty())
        return;
    // The native window must exist so that winId() names a real window for the queue. Frames are
    // made in the order of m_levels, so a level's index is its frame's index.
    create();
    QList<QImage> frames;
    for (const double level : levels)
        frames.append(patchAt(level));
    const QScreen *const shownOn = screen();
    m_frames = X11FrameQueue::create(x11Connection(), std::uint32_t(winId()), frames,
                                     shownOn ? shownOn->refreshRate() : 0.0);
}

WDPulseSurface::~WDPulseSurface() = default;

void WDPulseSurface::showOpacity(double opacity)
{
    // An unchanged opacity costs no repaint.
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    paint();
}

void WDPulseSurface::prepareSteps()
{
    // Settling first keeps m_opacity at what the server shows before the queue is resynchronized.
    settleQueuedSteps();
    if (m_frames)
        m_frames->resynchronize();
}

void WDPulseSurface::settleQueuedSteps()
{
    // What the server shows by now of the queued steps.
    const TimePoint now = std::chrono::steady_clock::now();
    // Stops at the first step still to come, so steps queued out of time order keep later ones
    // from settling.
    while (!m_queued.empty() && m_queued.front().first <= now) {
        m_opacity = m_queued.front().second;
        m_queued.pop_front();
    }
}

void WDPulseSurface::queueStep(double opacity, TimePoint at)
{
    // Only a step the queue accepted is remembered, so m_queued holds no step the server was not
    // given.
    if (m_frames && m_frames->show(levelIndex(m_levels, opacity), at))
        m_queued.emplace_back(at, opacity);
}

void WDPulseSurface::sendSteps()
{
    if (m_frames)
        m_frames->submit();
}

void WDPulseSurface::exposeEvent(QExposeEvent *)
{
    // The repaint after an expose shows the level the server has reached by now, not an older one.
    settleQueuedSteps();
    paint();
}

QImage WDPulseSurface::patchAt(double opacity) const
{
    QImage patch = m_withoutDot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&patch);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, m_withDot);
    return patch;
}

void WDPulseSurface::paint()
{
    // An unexposed window has nothing to flush to; the next expose paints it.
    if (!isExposed())
        return;
    const QRect area(QPoint(), size());
    m_store.resize(area.size());
    m_store.beginPaint(area);
    {
        QPainter painter(m_store.paintDevice());
        painter.drawImage(area, m_withoutDot);
        painter.setOpacity(m_opacity);
        painter.drawImage(area, m_withDot);
    }
    m_store.endPaint();
    m_store.flush(area);
}
