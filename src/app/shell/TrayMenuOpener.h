#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QTimer;

// Opens the tray's menu at the pointer for panels that ask the application to show it (the item's
// ContextMenu call, swaybar's right click) instead of drawing the exported menu themselves.
//
// Where windows place themselves (X11) the menu pops up at the point. On Wayland a menu is a popup
// of one of the application's windows: with none open it is never shown, with one open it is drawn
// inside it; and no client may place a window at a point of the desktop. On sway the menu is
// therefore a small window of its own, which sway is told over its IPC socket to float without a
// frame at the pointer, under the bar; it closes once it has lost the focus.
class TrayMenuOpener : public QObject
{
    Q_OBJECT

public:
    // How long the window manager is asked to place the menu before the menu stays where it is.
    static constexpr int placementAttempts = 40;
    static constexpr int placementIntervalMs = 25;
    // sway answers at once; a window manager that hangs must not hold the interface for long.
    static constexpr int answerTimeoutMs = 100;

    explicit TrayMenuOpener(const QList<QAction *> &actions, QObject *parent = nullptr);
    ~TrayMenuOpener() override;

    // Opens the menu at a point of the desktop; a null point is the pointer's position as the
    // platform knows it.
    void openAt(const QPoint &pointer);

    QMenu *menu() const { return m_menu.get(); }
    // The title the menu's window carries, by which the window manager finds it.
    static QString windowTitle();

private:
    // area: where windows may go on the pointer's output, the bar left out.
    void openOnSway(const QString &socketPath, const QPoint &pointer, const QRect &area);
    void askToPlace();
    void followFocus();

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QTimer> m_placement;
    QString m_socketPath;
    QByteArray m_placeCommand;
    int m_attemptsLeft = 0;
    bool m_menuWasActive = false;
};
