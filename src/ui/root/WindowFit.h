#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <QtQmlIntegration>

#include <optional>

// Keeps a root view's window inside the available area of the screen where it stands (the screen
// less the desktop's panels, less the window's own frame). heightLimit is how high the window can
// be there; the root is never asked to be higher.
//
// Where the program cannot move a window it grows (Wayland), the room below the window's top is
// all there is, and Wayland never tells the program where that top lies: the compositor places
// the window whole as its first frame shows, so, shown, it is kept no higher than it was then,
// and its content scrolls.
//
// A window that grows (the main window, which the person sizes) is made as high as the root
// needs while that is more than its usual height and more than it had, moved up where its bottom
// would leave the area (where the desktop lets a program place its windows), and kept at least
// that high while the room is needed. Once it is not, the window returns to the height it had, and
// to its place where it still stands where it was put.
class WindowFit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // What the root would show whole; heightLimit bounds it.
    Q_PROPERTY(int neededHeight READ neededHeight WRITE setNeededHeight NOTIFY neededHeightChanged)
    // Below this the window is never grown: the height it is shown at.
    Q_PROPERTY(int usualHeight READ usualHeight WRITE setUsualHeight NOTIFY usualHeightChanged)
    Q_PROPERTY(bool growsWindow READ growsWindow WRITE setGrowsWindow NOTIFY growsWindowChanged)
    Q_PROPERTY(int heightLimit READ heightLimit NOTIFY heightLimitChanged)

public:
    explicit WindowFit(QObject *parent = nullptr);

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    int neededHeight() const { return m_neededHeight; }
    void setNeededHeight(int height);
    int usualHeight() const { return m_usualHeight; }
    void setUsualHeight(int height);
    bool growsWindow() const { return m_growsWindow; }
    void setGrowsWindow(bool grows);
    int heightLimit() const { return m_heightLimit; }

Q_SIGNALS:
    void windowChanged();
    void neededHeightChanged();
    void usualHeightChanged();
    void growsWindowChanged();
    void heightLimitChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the window had before it grew, to return to.
    struct Before
    {
        QRect geometry;
        int minimumHeight = 0;
    };

    // Where a window of this frame geometry's height stands inside the area: as high as it was,
    // or higher where its bottom would leave the area, never above the area's top.
    static int topInside(const QRect &frameGeometry, const QRect &area);
    static bool canMoveWindows();
    QRect availableArea() const;
    void windowShownOrHidden();
    // Follows the available area of the screen the window is on.
    void followScreen();
    void updateHeightLimit();
    // Later, not at once: whoever shows the window sets its usual size after making the root.
    void scheduleFit();
    void fit();
    void grow(int height);
    void restore();

    QPointer<QWindow> m_window;
    QPointer<QScreen> m_screen;
    int m_neededHeight = 0;
    int m_usualHeight = 0;
    bool m_growsWindow = false;
    int m_heightLimit = 0;
    // The height a window that cannot be moved was placed at; none while hidden.
    std::optional<int> m_shownHeight;
    std::optional<Before> m_before;
    // The geometry the window was last given while grown.
    QRect m_grown;
    QTimer m_fitTimer;
};
