#pragma once

#include <QAccessibleObject>

class QQuickItem;

// What a screen reader reads of every button of the interface (each Qt Quick AbstractButton,
// tabs and segments included) and what its "press" does. Qt Quick's own reading of a button in
// this Qt version answers "press" without clicking and reports a disabled button as enabled; this
// one clicks, reports the button's enabled state and announces its changes, and otherwise reads
// what the QML says through Accessible (role, name, description, checked, selected). Qt Quick
// puts back a control's own role over the one its QML gives when a screen reader connects, so a
// button of another role says so in a property of its own, `accessibleRole`.
class WDAccessibleButton : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit WDAccessibleButton(QQuickItem *button);

    // For QAccessible::installFactory: serves the buttons, leaves everything else to Qt.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QRect rect() const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QQuickItem *button() const;
    // A property of the Accessible attached to the button in QML; invalid where it has none.
    QVariant declared(const char *property) const;
};
