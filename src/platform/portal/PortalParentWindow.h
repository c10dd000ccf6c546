#pragma once

#include <QString>

class QWindow;

// The window the portal's dialogs (the screen-sharing chooser, a screenshot's question) are to
// stand over, in the form the portal's "parent_window" argument takes: "x11:" and the window's id
// in hexadecimal. Without it the desktop cannot tie the dialog to the application and shows it
// on its own, wherever it likes.
//
// On Wayland the identifier is a handle the compositor hands out for a window exported through
// xdg-foreign; Qt 6.4 offers no public way to export a window, so there the argument stays empty.
class PortalParentWindow
{
public:
    // The application's window a person is looking at: the focused one, else the first one shown.
    // Empty when none is shown or not on X11. Only on the GUI thread.
    static QString ofApplication();
    // The identifier of one window; empty for none, or one not on X11.
    static QString of(const QWindow *window);
};
