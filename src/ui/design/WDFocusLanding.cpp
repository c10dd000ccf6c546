/*
 * Places the keyboard focus inside a newly shown container only when the window's focus is on no
 * control that can take it. It tries the descendant whose objectName equals preferredName first,
 * then the first control in the focus chain inside the container; land reports false when there is
 * no window or no such control.
 */
#include "ui/design/WDFocusLanding.h"

#include "ui/design/WDFocusTrap.h"

#include <QQuickWindow>

WDFocusLanding::WDFocusLanding(QQuickItem *parent)
    : QQuickItem(parent)
{
    setVisible(false);
}

void WDFocusLanding::setPreferredName(const QString &name)
{
    if (m_preferredName == name)
        return;
    m_preferredName = name;
    Q_EMIT preferredNameChanged();
}

bool WDFocusLanding::land(QQuickItem *container)
{
    QQuickWindow *const window = container ? container->window() : nullptr;
    if (!window || WDFocusTrap::canTakeFocus(window->activeFocusItem()))
        return false;
    QQuickItem *target =
        m_preferredName.isEmpty() ? nullptr : controlNamed(container, m_preferredName);
    if (!target)
        target = WDFocusTrap::nextControlWithin(container, nullptr, true);
    if (!target)
        return false;
    target->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

QQuickItem *WDFocusLanding::controlNamed(QQuickItem *container, const QString &name)
{
    for (QQuickItem *child : container->childItems()) {
        // Depth first in child order: a matching parent is checked before its children, and a
        // match that cannot take focus is passed over, so a deeper one may still be found.
        if (child->objectName() == name && WDFocusTrap::canTakeFocus(child))
            return child;
        if (QQuickItem *found = controlNamed(child, name))
            return found;
    }
    return nullptr;
}
