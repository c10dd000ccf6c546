/*
 * Guesses from a colon-separated list of desktop names whether the panel is dark, and whether the
 * desktop recolours symbolic icons.
 */
#include "app/shell/PanelShade.h"

#include <QStringList>

namespace {

QStringList desktopsOf(const QString &currentDesktop)
{
    // For example "ubuntu:GNOME" gives "ubuntu" and "gnome".
    return currentDesktop.toLower().split(QLatin1Char(':'));
}

} // namespace

namespace PanelShade {

bool looksDark(const QString &currentDesktop, bool desktopPaletteLooksDark)
{
    static const QStringList alwaysDarkPanels{QStringLiteral("gnome"), QStringLiteral("unity"),
                                              QStringLiteral("sway"), QStringLiteral("i3")};
    // "gnome-classic" is checked before the loop, so a list naming both it and "gnome" keeps the
    // palette's answer.
    const QStringList desktops = desktopsOf(currentDesktop);
    // GNOME's classic session keeps a light panel.
    if (desktops.contains(QStringLiteral("gnome-classic")))
        return desktopPaletteLooksDark;
    // Any one desktop from the always-dark set decides; otherwise the palette's guess stands.
    for (const QString &desktop : desktops) {
        if (alwaysDarkPanels.contains(desktop))
            return true;
    }
    return desktopPaletteLooksDark;
}

bool recoloursSymbolicIcons(const QString &currentDesktop)
{
    const QStringList desktops = desktopsOf(currentDesktop);
    return desktops.contains(QStringLiteral("gnome")) || desktops.contains(QStringLiteral("unity"));
}

} // namespace PanelShade
