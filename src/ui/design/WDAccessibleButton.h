#pragma once

#include "ui/design/WDAccessibleItem.h"

// What a screen reader reads of every button of the interface (each Qt Quick AbstractButton,
// tabs and segments included) and what its "press" does. Qt Quick's own reading of a button in
// this Qt version answers "press" without clicking and reports a disabled button as enabled; this
// one clicks, reports the button's enabled state and announces its changes, and otherwise reads
// what the QML says through Accessible (role, name, description, checked, selected). Qt Quick
// puts back a control's own role over the one its QML gives when a screen reader connects, so a
// button of another role says so in a property of its own, `accessibleRole`.
class WDAccessibleButton : public WDAccessibleItem, public QAccessibleActionInterface
{
public:
    explicit WDAccessibleButton(QQuickItem *button);

    // For QAccessible::installFactory: serves the buttons, leaves everything else to Qt.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};
