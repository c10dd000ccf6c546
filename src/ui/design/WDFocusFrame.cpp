/*
 * Follows the window's active focus item and publishes where a focus ring should be drawn around
 * it, in this item's coordinates. itemChange hands the frame's window to watch, which filters the
 * window's events and calls refresh on every focus change and every animation tick. refresh asks
 * ringedItem whether a ring is due, then works out the target's rectangle, corner radius and
 * clipped visible area, and emits frameChanged only when one of them differs. The event filter
 * flips the keyboard-driven flag: a key other than a lone modifier turns the ring on, and a mouse
 * press or touch turns it off.
 */
#include "ui/design/WDFocusFrame.h"

#include "ui/design/WDFocusTrap.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

WDFocusFrame::WDFocusFrame(QQuickItem *parent)
    : QQuickItem(parent)
{}

void WDFocusFrame::setRingOutset(qreal outset)
{
    // Adding 1 to both sides lets qFuzzyCompare work near zero, where comparing 0 with a tiny
    // value never counts as equal.
    if (qFuzzyCompare(outset + 1, m_ringOutset + 1))
        return;
    m_ringOutset = outset;
    Q_EMIT frameChanged();
}

QRectF WDFocusFrame::ringRect() const
{
    return ringWithin(m_targetRect, m_ringOutset, QRectF(0, 0, width(), height()));
}

QRectF WDFocusFrame::ringWithin(const QRectF &target, qreal outset, const QRectF &bounds)
{
    QRectF ring = target.adjusted(-outset, -outset, outset, outset);
    // A frame of zero width or height gives empty bounds, and the ring is then left unclamped.
    if (bounds.isEmpty())
        return ring;
    // Shrunk to the bounds where it is larger, then moved in from whichever edge it crosses.
    ring.setWidth(std::min(ring.width(), bounds.width()));
    ring.setHeight(std::min(ring.height(), bounds.height()));
    // Example: bounds 0 to 100 wide, target 90 to 100, outset 4 gives a ring 86 to 104, 18 wide;
    // left is clamped to the range 0 to 82, so the ring becomes 82 to 100.
    ring.moveLeft(std::clamp(ring.left(), bounds.left(), bounds.right() - ring.width()));
    ring.moveTop(std::clamp(ring.top(), bounds.top(), bounds.bottom() - ring.height()));
    return ring;
}

void WDFocusFrame::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // A new window rewires the filter and signals; a new parent changes the mapping into this
    // item, so the rectangle is worked out again.
    if (change == ItemSceneChange)
        watch(data.window);
    else if (change == ItemParentHasChanged)
        refresh();
}

void WDFocusFrame::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The unclipped area is this item's own bounds, so a resize changes it; ringRect also depends
    // on width and height, hence the signal even when the area is the same.
    m_visibleArea = visibleAreaOf(m_target);
    Q_EMIT frameChanged();
}

void WDFocusFrame::watch(QQuickWindow *window)
{
    // The previous window is unhooked first, so a frame moved between windows reacts to only one
    // of them.
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &WDFocusFrame::refresh);
        // The focused control may move (scrolling, a layout that changes) without the focus
        // changing: each drawn frame looks again.
        connect(window, &QQuickWindow::afterAnimating, this, &WDFocusFrame::refresh);
    }
    refresh();
}

bool WDFocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool modifierAlone = key == Qt::Key_Shift || key == Qt::Key_Control ||
                                   key == Qt::Key_Alt || key == Qt::Key_Meta;
        // A modifier pressed on its own does not switch the ring on; the flag changes only on a
        // transition, so repeated keys do not refresh again.
        if (!modifierAlone && !m_keyboardDriven) {
            m_keyboardDriven = true;
            refresh();
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (m_keyboardDriven) {
            m_keyboardDriven = false;
            refresh();
        }
        break;
    default:
        break;
    }
    // The filter only watches and does not consume the event here.
    return QQuickItem::eventFilter(watched, event);
}

QQuickItem *WDFocusFrame::ringedItem() const
{
    // No ring until a key has been pressed since the last pointer press or touch.
    if (!m_keyboardDriven || !m_window)
        return nullptr;
    QQuickItem *item = m_window->activeFocusItem();
    // Only the controls that the Tab key walks get a ring, not the scopes that hold them.
    if (!item || !item->activeFocusOnTab() || !item->isVisible() || !isVisible())
        return nullptr;
    return item;
}

void WDFocusFrame::refresh()
{
    QQuickItem *item = ringedItem();
    const QRectF rect =
        item ? item->mapRectToItem(this, QRectF(0, 0, item->width(), item->height())) : QRectF();
    const qreal radius = item ? cornerRadiusOf(item) : 0;
    const QRectF area = visibleAreaOf(item);
    // afterAnimating calls this every frame, so unchanged state returns early instead of notifying
    // the ring's bindings each time.
    if (item == m_target && rect == m_targetRect && area == m_visibleArea &&
        qFuzzyCompare(radius + 1, m_targetRadius + 1))
        return;
    m_target = item;
    // Not part of the comparison above: it follows from the target, which is compared.
    m_targetInPopup = WDFocusTrap::isInPopup(item);
    m_targetRect = rect;
    m_visibleArea = area;
    m_targetRadius = radius;
    Q_EMIT frameChanged();
}

QRectF WDFocusFrame::visibleAreaOf(const QQuickItem *item) const
{
    QRectF area(0, 0, width(), height());
    if (!item)
        return area;
    // Intersects the area with every clipping ancestor up to the root. Without any, the whole
    // frame stays; clips that do not overlap leave it empty.
    for (const QQuickItem *holder = item->parentItem(); holder; holder = holder->parentItem()) {
        if (holder->clip())
            area &= holder->mapRectToItem(this, QRectF(0, 0, holder->width(), holder->height()));
    }
    return area;
}

qreal WDFocusFrame::cornerRadiusOf(const QQuickItem *item)
{
    // A rectangle says its radius itself; a design-system button keeps its shape in `body`, a
    // styled control in `background`.
    const QVariant own = item->property("radius");
    // An item's own radius property wins, even when it is zero.
    if (own.isValid())
        return own.toReal();
    for (const char *part : {"body", "background"}) {
        const auto *shape = item->property(part).value<QQuickItem *>();
        if (shape && shape->property("radius").isValid())
            return shape->property("radius").toReal();
    }
    // The fallback when neither the item nor its body or background has a radius property.
    return 4;
}
