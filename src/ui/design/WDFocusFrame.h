#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQmlIntegration>

// Where the keyboard-focus ring goes in its window: around the control that has the focus
// while the person moves through the window by keyboard, nowhere once they press the pointer
// (a clicked button keeps no ring). It follows the control as it moves or scrolls. Placed once
// over a window's content, it serves every control in it.
class WDFocusFrame : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY frameChanged)
    // The focused control's bounds, in this item's coordinates.
    Q_PROPERTY(QRectF targetRect READ targetRect NOTIFY frameChanged)
    // The corner radius of the focused control's own shape, so the ring hugs it.
    Q_PROPERTY(qreal targetRadius READ targetRadius NOTIFY frameChanged)
    Q_PROPERTY(QQuickItem *target READ target NOTIFY frameChanged)
    // The focused control is in a popup, whose layer lies over the window's content.
    Q_PROPERTY(bool targetInPopup READ targetInPopup NOTIFY frameChanged)
    // How far the ring stands out around the control.
    Q_PROPERTY(qreal ringOutset READ ringOutset WRITE setRingOutset NOTIFY frameChanged)
    // Where the ring goes: around the control, and moved in where the window's edge would cut it
    // (the tab bar lies along the bottom edge).
    Q_PROPERTY(QRectF ringRect READ ringRect NOTIFY frameChanged)
    // Where the focused control can be seen: this item's bounds less what the views holding the
    // control clip away (a band that scrolls, a card). The ring is drawn only there, so it never
    // shows over what lies beside a control scrolled out of sight.
    Q_PROPERTY(QRectF visibleArea READ visibleArea NOTIFY frameChanged)

public:
    explicit WDFocusFrame(QQuickItem *parent = nullptr);

    bool shown() const { return !m_target.isNull(); }
    QRectF targetRect() const { return m_targetRect; }
    qreal targetRadius() const { return m_targetRadius; }
    QQuickItem *target() const { return m_target; }
    bool targetInPopup() const { return m_targetInPopup; }
    qreal ringOutset() const { return m_ringOutset; }
    void setRingOutset(qreal outset);
    QRectF ringRect() const;
    QRectF visibleArea() const { return m_visibleArea; }

    // The ring's bounds around a control's, kept inside the frame's own.
    static QRectF ringWithin(const QRectF &target, qreal outset, const QRectF &bounds);

Q_SIGNALS:
    void frameChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void watch(QQuickWindow *window);
    void refresh();
    QQuickItem *ringedItem() const;
    QRectF visibleAreaOf(const QQuickItem *item) const;
    static qreal cornerRadiusOf(const QQuickItem *item);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    QRectF m_targetRect;
    QRectF m_visibleArea;
    qreal m_targetRadius = 0;
    qreal m_ringOutset = 0;
    bool m_targetInPopup = false;
    bool m_keyboardDriven = false;
};
