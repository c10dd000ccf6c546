#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration>

// Leaves out of the accessibility tree what a card covers while it is shown. Placed in the card
// and made `active` while it shows: every readable item of the window that lies wholly beneath
// the card, and is not part of it, is ignored by screen readers, as the eye cannot see it and
// the keyboard cannot reach it; once the card goes, or no longer covers an item, the item is
// read again.
class WDAccessibleCover : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit WDAccessibleCover(QQuickItem *parent = nullptr);
    // Gone with its card (a screen rebuilt while the card shows), it leaves nothing out.
    ~WDAccessibleCover() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void activeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    // Reads again what it left out, then leaves out what the card covers now.
    void refresh();
    void hideCovered(QQuickItem *under, const QRectF &cover);
    void showAgain();

    // The items this has left out, to read them again.
    QList<QPointer<QObject>> m_hidden;
    QMetaObject::Connection m_moved;
    QMetaObject::Connection m_resized;
    bool m_active = false;
};
