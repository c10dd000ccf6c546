#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration>

// Holds the keyboard focus inside a card or a confirmation while it is shown. Placed in it, and
// made `active` while it is shown: the focus moves to `initialFocus` (or the card's first
// control), Tab and Backtab walk only the card's controls and start over at its ends, and once
// the card goes the focus returns to the control that had it before, if that control is still
// there to take it. A person on the keyboard alone never types into a field the card covers.
class WDFocusTrap : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(
        QQuickItem *initialFocus READ initialFocus WRITE setInitialFocus NOTIFY initialFocusChanged)

public:
    explicit WDFocusTrap(QQuickItem *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    QQuickItem *initialFocus() const { return m_initialFocus; }
    void setInitialFocus(QQuickItem *item);

    // The control the Tab key reaches next from `from` (backward for Backtab) among those
    // inside `container`, starting over at the ends; none when it holds no such control.
    static QQuickItem *nextControlWithin(QQuickItem *container, QQuickItem *from, bool forward);
    static bool isWithin(const QQuickItem *item, const QQuickItem *container);
    // In a popup's own layer, which holds its focus and walks its own controls already.
    static bool isInPopup(const QQuickItem *item);
    // A control the Tab key walks, shown and enabled now.
    static bool canTakeFocus(const QQuickItem *item);

Q_SIGNALS:
    void activeChanged();
    void initialFocusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    void rememberFocus();
    void enter();
    void leave();

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_initialFocus;
    // The control outside the card that had the focus last, to give it back.
    QPointer<QQuickItem> m_focusBefore;
    bool m_active = false;
    bool m_leaving = false;
};
