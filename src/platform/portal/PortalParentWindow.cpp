#include "platform/portal/PortalParentWindow.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

// A menu, tooltip or the like closes by itself and cannot hold a dialog.
bool canParentDialog(const QWindow *window)
{
    if (window == nullptr || !window->isVisible())
        return false;
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

QString PortalParentWindow::ofApplication()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return {};
    if (QWindow *focused = QGuiApplication::focusWindow(); canParentDialog(focused))
        return of(focused);
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        if (canParentDialog(window))
            return of(window);
    }
    return {};
}

QString PortalParentWindow::of(const QWindow *window)
{
    if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
}
