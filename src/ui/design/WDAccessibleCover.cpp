/*
 * A hidden item placed inside a card. While active, it walks the window's item tree and sets
 * Accessible.ignored on every readable item wholly within the card's scene rectangle, remembering
 * each one in m_hidden. Each refresh first restores what it hid, so the set is rebuilt from
 * scratch whenever the active state, the parent, the scene or the card's y or height changes.
 */
#include "ui/design/WDAccessibleCover.h"

#include "ui/design/WDAccessibleItem.h"

#include <QQuickWindow>

WDAccessibleCover::WDAccessibleCover(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Nothing to draw, and no place to take in a layout.
    setVisible(false);
}

WDAccessibleCover::~WDAccessibleCover()
{
    showAgain();
}

void WDAccessibleCover::setActive(bool active)
{
    // The same value returns early, with no signal and no rebuild.
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    refresh();
}

void WDAccessibleCover::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // A new parent means a new card, and a new scene means a new window; both change what is
    // covered.
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        refresh();
}

void WDAccessibleCover::refresh()
{
    showAgain();
    // Dropped so a card left behind is no longer followed and connections do not pile up on each
    // refresh.
    disconnect(m_moved);
    disconnect(m_resized);
    QQuickItem *const card = parentItem();
    if (!m_active || !card || !window())
        return;
    // The card grows with its text and follows the window's size: what it covers changes.
    m_moved = connect(card, &QQuickItem::yChanged, this, &WDAccessibleCover::refresh);
    m_resized = connect(card, &QQuickItem::heightChanged, this, &WDAccessibleCover::refresh);
    // Card and items are compared in scene coordinates, whatever their nesting.
    hideCovered(window()->contentItem(), card->mapRectToScene(card->boundingRect()));
}

void WDAccessibleCover::hideCovered(QQuickItem *under, const QRectF &cover)
{
    const QList<QQuickItem *> children = under->childItems();
    for (QQuickItem *item : children) {
        // The card's own subtree, and invisible items with all their descendants, are passed over.
        if (item == parentItem() || !item->isVisible())
            continue;
        QObject *const reading = WDAccessibleItem::declarationOf(item);
        const bool covered = cover.contains(item->mapRectToScene(item->boundingRect()));
        // Items that are already ignored are not recorded, so showAgain never makes readable an
        // item the QML itself ignores.
        if (reading && covered && !reading->property("ignored").toBool()) {
            reading->setProperty("ignored", true);
            m_hidden.append(reading);
        }
        // Descends whether or not this item is covered, since a child may lie within the card
        // while its parent does not.
        hideCovered(item, cover);
    }
}

void WDAccessibleCover::showAgain()
{
    // QPointer turns deleted readings into null, and those are skipped.
    for (const QPointer<QObject> &reading : std::as_const(m_hidden)) {
        if (reading)
            reading->setProperty("ignored", false);
    }
    m_hidden.clear();
}
