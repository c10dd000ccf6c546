/*
 * Adds keyboard scrolling to one Flickable. setFlickable passes the Flickable's window to watch,
 * which installs an event filter and a focus-change hook, and hooks again when the Flickable moves
 * to another window. On each focus change, showFocusedControl scrolls every Flickable between the
 * focused control and this one, innermost first, then this one. Each moves by the least offset
 * that shows the control with room for its ring. The filter turns unmodified page and arrow keys
 * into contentY steps clamped to the view's ends, and consumes the key only when the view actually
 * moved.
 */
#include "ui/design/WDKeyboardScroll.h"

#include "ui/design/WDFocusTrap.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Room kept above and below the focused control for its ring.
constexpr double ringRoom = 8.0;
// An arrow key scrolls this far; a page keeps this much of the last page in sight.
constexpr double arrowStep = 40.0;
// For example, Page Down on a view 600 tall moves 560.
constexpr double pageOverlap = 40.0;

bool usesScrollKeysItself(const QQuickItem *item)
{
    // Items that accept input-method text, and anything inside a popup, keep the arrow and page
    // keys for themselves.
    return (item && (item->flags() & QQuickItem::ItemAcceptsInputMethod)) ||
           WDFocusTrap::isInPopup(item);
}

} // namespace

WDKeyboardScroll::WDKeyboardScroll(QObject *parent)
    : QObject(parent)
{}

void WDKeyboardScroll::setFlickable(QQuickItem *flickable)
{
    if (m_flickable == flickable)
        return;
    // Drops the old Flickable's windowChanged hook; watch then swaps the window hook.
    if (m_flickable)
        disconnect(m_flickable, nullptr, this, nullptr);
    m_flickable = flickable;
    if (flickable) {
        connect(flickable, &QQuickItem::windowChanged, this, &WDKeyboardScroll::watch);
        watch(flickable->window());
    } else {
        watch(nullptr);
    }
    Q_EMIT flickableChanged();
}

double WDKeyboardScroll::offsetShowing(const QRectF &target, double offset, double viewport,
                                       double first, double last)
{
    // Example: target 500 to 540, offset 0, viewport 400. The bottom, 548, passes 400, so wanted
    // is 148, and the top, 492, stays. For a target 100 to 600 wanted becomes 208, then the top,
    // 92, wins.
    const double top = target.top() - ringRoom;
    const double bottom = target.bottom() + ringRoom;
    double wanted = offset;
    if (bottom > offset + viewport)
        wanted = bottom - viewport;
    // A control taller than the view shows its top.
    if (top < wanted)
        wanted = top;
    // Content shorter than the view gives a last offset below first; the max pins the offset to
    // first.
    return std::clamp(wanted, first, std::max(first, last));
}

void WDKeyboardScroll::watch(QQuickWindow *window)
{
    // The same window again changes nothing; otherwise the old window's filter and signals are
    // removed first.
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this,
            &WDKeyboardScroll::showFocusedControl);
}

double WDKeyboardScroll::number(const QQuickItem *flickable, const char *name)
{
    return flickable->property(name).toDouble();
}

double WDKeyboardScroll::firstOffset(const QQuickItem *flickable)
{
    // originY is where the content begins; the top margin lets the view scroll that far above it.
    return number(flickable, "originY") - number(flickable, "topMargin");
}

double WDKeyboardScroll::lastOffset(const QQuickItem *flickable)
{
    // The offset that puts the content's bottom, plus its bottom margin, at the view's bottom
    // edge.
    return number(flickable, "originY") + number(flickable, "contentHeight") +
           number(flickable, "bottomMargin") - flickable->height();
}

void WDKeyboardScroll::show(QQuickItem *flickable, const QQuickItem *control)
{
    const auto *content = flickable->property("contentItem").value<QQuickItem *>();
    // The Flickable is read through properties; without a content item there is nothing to map
    // into.
    if (!content)
        return;
    const QRectF target =
        control->mapRectToItem(content, QRectF(0, 0, control->width(), control->height()));
    const double offset = number(flickable, "contentY");
    const double wanted = offsetShowing(target, offset, flickable->height(), firstOffset(flickable),
                                        lastOffset(flickable));
    // contentY is written only when the offset really changes.
    if (wanted != offset)
        flickable->setProperty("contentY", wanted);
}

void WDKeyboardScroll::showFocusedControl()
{
    if (!m_flickable || !m_window || !m_flickable->isVisible())
        return;
    const auto *content = m_flickable->property("contentItem").value<QQuickItem *>();
    QQuickItem *focused = m_window->activeFocusItem();
    // Only a focus inside this view's content is scrolled into sight.
    if (!content || !focused || !content->isAncestorOf(focused))
        return;
    // The innermost view first: where it scrolls to decides where the control lies in the next.
    for (QQuickItem *item = focused->parentItem(); item && item != content;
         item = item->parentItem()) {
        // Matches Flickable and every view type derived from it by class name.
        if (item->inherits("QQuickFlickable"))
            show(item, focused);
    }
    show(m_flickable, focused);
}

bool WDKeyboardScroll::scrollBy(int key)
{
    double step = 0;
    switch (key) {
    case Qt::Key_PageDown:
        step = m_flickable->height() - pageOverlap;
        break;
    case Qt::Key_PageUp:
        step = -(m_flickable->height() - pageOverlap);
        break;
    case Qt::Key_Down:
        step = arrowStep;
        break;
    case Qt::Key_Up:
        step = -arrowStep;
        break;
    // Any other key reports false, so the filter lets the event through.
    default:
        return false;
    }
    const double offset = number(m_flickable, "contentY");
    const double first = firstOffset(m_flickable);
    const double wanted =
        std::clamp(offset + step, first, std::max(first, lastOffset(m_flickable)));
    // Already at that end: returning false lets the key pass on instead of swallowing it.
    if (wanted == offset)
        return false;
    m_flickable->setProperty("contentY", wanted);
    return true;
}

bool WDKeyboardScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_flickable && m_flickable->isVisible() && m_window) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys held with Shift, Control or Alt pass untouched; the keypad modifier is allowed, so
        // number-pad arrows and page keys scroll too.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (!usesScrollKeysItself(m_window->activeFocusItem()) && scrollBy(key->key()))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
