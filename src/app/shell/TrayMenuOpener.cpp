#include "app/shell/TrayMenuOpener.h"

#include "app/shell/PopoverPlacement.h"
#include "app/shell/PopoverWindowStyle.h"
#include "foundation/Log.h"
#include "platform/tray/SwayIpc.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <QWindow>

TrayMenuOpener::TrayMenuOpener(const QList<QAction *> &actions, QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_placement(std::make_unique<QTimer>())
{
    m_menu->addActions(actions);
    m_placement->setInterval(placementIntervalMs);
    connect(m_placement.get(), &QTimer::timeout, this, &TrayMenuOpener::askToPlace);
}

TrayMenuOpener::~TrayMenuOpener() = default;

QString TrayMenuOpener::windowTitle()
{
    return QStringLiteral("Tray menu of %1").arg(QCoreApplication::applicationPid());
}

void TrayMenuOpener::openAt(const QPoint &pointer)
{
    const QPoint at = pointer.isNull() ? QCursor::pos() : pointer;
    if (!PopoverWindowStyle::canPlaceItself()) {
        // A socket left behind by an earlier sway session does not answer.
        const QString socketPath = SwayIpc::socketPath();
        const std::optional<QByteArray> workspaces =
            SwayIpc::request(socketPath, SwayIpc::getWorkspaces, {}, answerTimeoutMs);
        if (workspaces) {
            openOnSway(socketPath, at, SwayIpc::workspaceAreaAt(*workspaces, at));
            return;
        }
    }
    m_menu->popup(at);
}

void TrayMenuOpener::openOnSway(const QString &socketPath, const QPoint &pointer, const QRect &area)
{
    if (m_menu->windowType() != Qt::Dialog) {
        // A window of its own, not a popup of another; of a fixed size, which sway floats.
        m_menu->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        m_menu->setWindowTitle(windowTitle());
        m_menu->winId();
        connect(m_menu->windowHandle(), &QWindow::activeChanged, this,
                &TrayMenuOpener::followFocus);
        // A menu closes itself on a choice only while it is a popup.
        connect(m_menu.get(), &QMenu::triggered, m_menu.get(), &QWidget::hide);
    }
    const QSize size = m_menu->sizeHint();
    m_menu->setFixedSize(size);
    const QPoint topLeft = PopoverPlacement::topLeft(QRect(), pointer, area, size);
    m_socketPath = socketPath;
    // Qt adds the application's name to the title the window manager sees.
    m_placeCommand =
        QStringLiteral(
            R"([pid=%1 title="^%2"] floating enable, border none, move absolute position %3 %4)")
            .arg(QCoreApplication::applicationPid())
            .arg(windowTitle())
            .arg(topLeft.x())
            .arg(topLeft.y())
            .toUtf8();
    m_menuWasActive = false;
    m_menu->popup(topLeft);
    // sway finds the window only once it has mapped it, after its first picture.
    m_attemptsLeft = placementAttempts;
    m_placement->start();
}

void TrayMenuOpener::askToPlace()
{
    const std::optional<QByteArray> answer =
        SwayIpc::request(m_socketPath, SwayIpc::runCommand, m_placeCommand, answerTimeoutMs);
    if ((answer && SwayIpc::commandsSucceeded(*answer)) || !m_menu->isVisible()) {
        m_placement->stop();
        return;
    }
    if (--m_attemptsLeft <= 0) {
        zuvInfo(lcLegacyShell) << "sway did not place the tray menu at the pointer";
        m_placement->stop();
    }
}

void TrayMenuOpener::followFocus()
{
    // As a popup does: a click elsewhere, which takes the focus, closes it.
    if (m_menu->windowHandle()->isActive())
        m_menuWasActive = true;
    else if (m_menuWasActive)
        m_menu->hide();
}
