/*
 * Turns the QML-facing settings into window geometry. Each setter and each screen, visibility or
 * expose change recomputes heightLimit and queues one fit. fit() either grows the window, saving
 * what it had in m_before, or puts that saved state back. m_grown, the last geometry set while
 * grown, is how later steps tell the program's own sizing from the person's.
 */
#include "ui/root/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

WindowFit::WindowFit(QObject *parent)
    : QObject(parent)
{
    // A zero-interval single-shot timer: several setters called in one pass of the event loop
    // restart it and produce a single fit.
    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(0);
    connect(&m_fitTimer, &QTimer::timeout, this, &WindowFit::fit);
    // No window yet, so the primary screen's area gives heightLimit a first value.
    followScreen();
}

void WindowFit::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window) {
        // Drops the screenChanged and visibleChanged connections to the old window.
        m_window->disconnect(this);
        m_window->removeEventFilter(this);
    }
    m_window = window;
    // Saved state belongs to the old window; kept, it would resize the new one to the old one's
    // height.
    m_before.reset();
    m_shownHeight.reset();
    if (m_window) {
        connect(m_window, &QWindow::screenChanged, this, &WindowFit::followScreen);
        // Shown, it has its frame, which the area must hold too.
        connect(m_window, &QWindow::visibleChanged, this, &WindowFit::windowShownOrHidden);
        m_window->installEventFilter(this);
    }
    followScreen();
    scheduleFit();
    Q_EMIT windowChanged();
}

void WindowFit::setNeededHeight(int height)
{
    if (height == m_neededHeight)
        return;
    m_neededHeight = height;
    scheduleFit();
    Q_EMIT neededHeightChanged();
}

void WindowFit::setUsualHeight(int height)
{
    if (height == m_usualHeight)
        return;
    m_usualHeight = height;
    scheduleFit();
    Q_EMIT usualHeightChanged();
}

void WindowFit::setGrowsWindow(bool grows)
{
    if (grows == m_growsWindow)
        return;
    m_growsWindow = grows;
    scheduleFit();
    Q_EMIT growsWindowChanged();
}

int WindowFit::topInside(const QRect &frameGeometry, const QRect &area)
{
    // Example: area 0..999, frame height 400, top 700 gives lowest 600, so the top becomes 600. A
    // frame taller than the area is pinned to area.top().
    const int lowest = area.bottom() + 1 - frameGeometry.height();
    return std::max(area.top(), std::min(frameGeometry.top(), lowest));
}

bool WindowFit::canMoveWindows()
{
    return QGuiApplication::platformName() != QLatin1String("wayland");
}

QRect WindowFit::availableArea() const
{
    // With no screen the area is empty, so heightLimit becomes zero less the frame.
    return m_screen ? m_screen->availableGeometry() : QRect();
}

void WindowFit::followScreen()
{
    QScreen *screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen != m_screen) {
        if (m_screen)
            m_screen->disconnect(this);
        m_screen = screen;
        if (m_screen)
            connect(m_screen, &QScreen::availableGeometryChanged, this,
                    &WindowFit::updateHeightLimit);
    }
    updateHeightLimit();
}

void WindowFit::windowShownOrHidden()
{
    // Hidden, it is placed anew when shown again.
    if (!m_window->isVisible())
        m_shownHeight.reset();
    updateHeightLimit();
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window grown here: the popover follows its root, placed by the shell.
    if (event->type() == QEvent::Expose && watched == m_window && m_window->isExposed() &&
        m_growsWindow && !m_shownHeight && !canMoveWindows()) {
        m_shownHeight = m_window->height();
        updateHeightLimit();
    }
    return QObject::eventFilter(watched, event);
}

void WindowFit::updateHeightLimit()
{
    const QMargins frame = m_window ? m_window->frameMargins() : QMargins();
    // Example: available height 1040 with frame margins 30 and 0 gives 1010; with a shown height
    // of 700 the limit is 700.
    const int areaLimit = availableArea().height() - frame.top() - frame.bottom();
    const int limit = m_shownHeight ? std::min(*m_shownHeight, areaLimit) : areaLimit;
    if (limit == m_heightLimit)
        return;
    m_heightLimit = limit;
    scheduleFit();
    Q_EMIT heightLimitChanged();
}

void WindowFit::scheduleFit()
{
    if (m_growsWindow && m_window)
        m_fitTimer.start();
}

void WindowFit::fit()
{
    if (!m_growsWindow || !m_window)
        return;
    // The frame is known once a window manager has framed the window.
    updateHeightLimit();
    const int wanted = std::min(m_neededHeight, m_heightLimit);
    // While grown, compares against the height before growing, so the window's own growth never
    // counts as what it had.
    const int had = m_before ? m_before->geometry.height() : m_window->height();
    // Example: needed 900, limit 1010, had 600, usual 700 grows to 900; needed 650 restores a
    // grown window.
    if (wanted > std::max(had, m_usualHeight))
        grow(wanted);
    else if (m_before)
        restore();
}

void WindowFit::grow(int height)
{
    // Only the first grow saves; later grows keep the original to return to.
    if (!m_before)
        m_before = Before{m_window->geometry(), m_window->minimumHeight()};
    // Made higher by the person while grown: theirs, as long as it holds what is needed.
    if (m_window->height() > height && m_window->height() != m_grown.height()) {
        m_window->setMinimumHeight(height);
        return;
    }
    QRect geometry = m_window->geometry();
    geometry.setHeight(height);
    const QMargins frame = m_window->frameMargins();
    // topInside works on the frame, so the frame's top margin is added back for the client
    // geometry.
    geometry.moveTop(topInside(geometry.marginsAdded(frame), availableArea()) + frame.top());
    // Lowered first so the old minimum cannot stop setGeometry from shrinking the window.
    if (height < m_window->minimumHeight())
        m_window->setMinimumHeight(height);
    m_window->setGeometry(geometry);
    m_window->setMinimumHeight(height);
    m_grown = geometry;
}

void WindowFit::restore()
{
    // Copied before the reset, which would destroy it.
    const Before before = *m_before;
    m_before.reset();
    // The minimum goes back even when the person has resized the window.
    m_window->setMinimumHeight(before.minimumHeight);
    // Resized by the person meanwhile: left as they made it.
    if (m_window->height() != m_grown.height())
        return;
    QRect geometry = m_window->geometry();
    geometry.setHeight(before.geometry.height());
    // Moved back only if the person has not moved the window since it grew.
    if (geometry.top() == m_grown.top())
        geometry.moveTop(before.geometry.top());
    m_window->setGeometry(geometry);
}
