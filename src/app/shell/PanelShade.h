#pragma once

#include <QString>

// Whether the panel that holds the tray icon is dark, and how it draws an icon offered by name.
// Panels do not tell their colour to the items they show, so it is known per desktop: some panels
// are dark whatever the desktop's theme (GNOME's top bar, swaybar and i3bar by default); the
// others follow the desktop's colours. The guess only picks white or black: the tray's glyphs are
// outlined, so they read on a panel of either shade.
namespace PanelShade {

// currentDesktop is XDG_CURRENT_DESKTOP (names separated by colons, any letter case).
bool looksDark(const QString &currentDesktop, bool desktopPaletteLooksDark);

// Whether the panel draws a symbolic icon offered by name in its own foreground colour (GNOME's
// shell does). Other panels may draw the file as it is, dark on a dark panel, so they get only the
// outlined pictures.
bool recoloursSymbolicIcons(const QString &currentDesktop);

} // namespace PanelShade
