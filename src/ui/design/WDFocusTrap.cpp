#include "ui/design/WDFocusTrap.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTimer>

WDFocusTrap::WDFocusTrap(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Nothing to draw, and no place to take in a layout.
    setVisible(false);
}

void WDFocusTrap::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Until then the focus that the card's going moves is not where it was.
    m_leaving = !active;
    Q_EMIT activeChanged();
    // Later, not at once: the card's own visibility may change after this in the same update,
    // and the control to return to may only be shown again once the card has gone.
    QTimer::singleShot(0, this, m_active ? &WDFocusTrap::enter : &WDFocusTrap::leave);
}

void WDFocusTrap::setInitialFocus(QQuickItem *item)
{
    if (m_initialFocus == item)
        return;
    m_initialFocus = item;
    Q_EMIT initialFocusChanged();
}

bool WDFocusTrap::isInPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem"))
            return true;
    return false;
}

bool WDFocusTrap::isWithin(const QQuickItem *item, const QQuickItem *container)
{
    return container && (item == container || container->isAncestorOf(item));
}

bool WDFocusTrap::canTakeFocus(const QQuickItem *item)
{
    return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled();
}

QQuickItem *WDFocusTrap::nextControlWithin(QQuickItem *container, QQuickItem *from, bool forward)
{
    if (!container)
        return nullptr;
    QQuickItem *start = isWithin(from, container) ? from : container;
    QQuickItem *item = start;
    // The window's chain is a ring: once round it without meeting one, the card holds none.
    for (int step = 0; step < 10000; ++step) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == start)
            break;
        if (item != container && isWithin(item, container) && canTakeFocus(item))
            return item;
    }
    return canTakeFocus(start) && start != container ? start : nullptr;
}

void WDFocusTrap::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange)
        watch(data.window);
}

void WDFocusTrap::watch(QQuickWindow *window)
{
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &WDFocusTrap::rememberFocus);
    rememberFocus();
}

void WDFocusTrap::rememberFocus()
{
    if (m_active || m_leaving || !m_window)
        return;
    QQuickItem *focused = m_window->activeFocusItem();
    // The focus passing through a popup's frame or the card itself is not where it was.
    if (isInPopup(focused) || isWithin(focused, parentItem()))
        return;
    m_focusBefore = canTakeFocus(focused) ? focused : nullptr;
}

void WDFocusTrap::enter()
{
    if (!m_active || !m_window)
        return;
    QQuickItem *first = canTakeFocus(m_initialFocus)
                            ? m_initialFocus.get()
                            : nextControlWithin(parentItem(), nullptr, true);
    if (first)
        first->forceActiveFocus(Qt::TabFocusReason);
}

void WDFocusTrap::leave()
{
    m_leaving = false;
    // A popup's layer leaves the window as it closes: the window is the control's to go back to.
    if (m_active || !canTakeFocus(m_focusBefore))
        return;
    QQuickItem *focused = m_focusBefore->window()->activeFocusItem();
    // Only a focus the card still holds (or one the card's going dropped) goes back.
    const bool focusLeftWithTheCard =
        !focused || !canTakeFocus(focused) || isWithin(focused, parentItem());
    if (focusLeftWithTheCard)
        m_focusBefore->forceActiveFocus(Qt::OtherFocusReason);
}

bool WDFocusTrap::eventFilter(QObject *watched, QEvent *event)
{
    if (m_active && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backtab = key->key() == Qt::Key_Backtab ||
                             (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if ((tab || backtab) && parentItem() && parentItem()->isVisible() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QQuickItem *next = nextControlWithin(parentItem(), m_window->activeFocusItem(), tab);
            if (next) {
                next->forceActiveFocus(tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QQuickItem::eventFilter(watched, event);
}
