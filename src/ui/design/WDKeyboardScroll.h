#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration>

class QQuickWindow;

// The keyboard's side of a view that scrolls: the control that takes the focus is scrolled
// into view (with room for its ring), and Page Up, Page Down and the up and down arrows scroll
// the view, unless the focus is in a text field or a popup, which use those keys themselves.
// A view that scrolls on its own inside this one (a band of banners) is scrolled to the control
// first, then this one to it; the keys scroll this view only.
class WDKeyboardScroll : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The Flickable that scrolls; its contentY moves.
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)

public:
    explicit WDKeyboardScroll(QObject *parent = nullptr);

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);

    // The offset that shows `target` (in the content's coordinates) whole, moving as little as
    // it can from `offset` in a viewport `viewport` tall; the view's ends are `first`/`last`.
    static double offsetShowing(const QRectF &target, double offset, double viewport, double first,
                                double last);

Q_SIGNALS:
    void flickableChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    void showFocusedControl();
    bool scrollBy(int key);
    static void show(QQuickItem *flickable, const QQuickItem *control);
    static double firstOffset(const QQuickItem *flickable);
    static double lastOffset(const QQuickItem *flickable);
    static double number(const QQuickItem *flickable, const char *name);

    QPointer<QQuickItem> m_flickable;
    QPointer<QQuickWindow> m_window;
};
