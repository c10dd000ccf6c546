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

public:
    explicit WDFocusFrame(QQuickItem *parent = nullptr);

    bool shown() const { return !m_target.isNull(); }
    QRectF targetRect() const { return m_targetRect; }
    qreal targetRadius() const { return m_targetRadius; }
    QQuickItem *target() const { return m_target; }

Q_SIGNALS:
    void frameChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    void refresh();
    QQuickItem *ringedItem() const;
    static qreal cornerRadiusOf(const QQuickItem *item);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    QRectF m_targetRect;
    qreal m_targetRadius = 0;
    bool m_keyboardDriven = false;
};
