/*
 * Forwards QML's design calls to the look, geometry and colour helpers, passing the palette and
 * flags through unchanged. Only the focus ring's colour is decided here.
 */
#include "ui/design/WDStyle.h"

#include "ui/design/WDColorMath.h"
#include "ui/design/WDHeroCropGeometry.h"
#include "ui/design/WDProgressBarGeometry.h"

#include <algorithm>
#include <initializer_list>

WDStyle::WDStyle(QObject *parent)
    : QObject(parent)
{}

WDHeaderLook WDStyle::headerLook(const WDPalette &palette, const QColor &statusColor, bool glow,
                                 double pulseLevel, bool windowButtonHovered, bool logoHovered)
{
    return WDHeaderLook::compute({statusColor, glow, pulseLevel, windowButtonHovered, logoHovered},
                                 palette);
}

WDTabItemLook WDStyle::tabItemLook(const WDPalette &palette, bool active, bool hovered)
{
    return WDTabItemLook::compute(active, hovered, palette);
}

double WDStyle::progressFillWidth(double value, double width, double height)
{
    return WDProgressBarGeometry::fillWidth(value, width, height);
}

QRectF WDStyle::heroImageRect(double viewWidth, double viewHeight, double imageAspect,
                              double window, double charCenterX, double topBias)
{
    return WDHeroCropGeometry::imageRect(QSizeF(viewWidth, viewHeight), imageAspect, window,
                                         charCenterX, topBias);
}

WDStatCardMetrics WDStyle::statCardMetrics(bool compact)
{
    return WDStatCardMetrics::forLayout(compact);
}

bool WDStyle::showsTooltip(const QString &tooltip, bool hovered)
{
    return WDStatCardMetrics::showsTooltip(tooltip, hovered);
}

QColor WDStyle::withOpacity(const QColor &colour, double opacity)
{
    return WDColorMath::withOpacity(colour, opacity);
}

QColor WDStyle::focusRingColor(const WDPalette &palette)
{
    const auto weakestContrast = [&palette](const QColor &ring) {
        // 21 is the highest contrast ratio there is, black against white, so any real ratio lowers
        // it.
        double weakest = 21;
        for (const QColor &background :
             {palette.appBackground, palette.surface, palette.surfaceSoft})
            weakest = std::min(weakest, WDColorMath::contrastRatio(ring, background));
        return weakest;
    };
    QColor best = palette.brand500;
    // Tried from the brand colour toward stronger ones; the first that reaches 3:1 on all three
    // backgrounds is returned at once.
    for (const QColor &candidate :
         {palette.brand500, palette.brand600, palette.brand700, palette.textStrong}) {
        if (weakestContrast(candidate) >= 3)
            return candidate;
        if (weakestContrast(candidate) > weakestContrast(best))
            best = candidate;
    }
    // When none reaches 3:1, the best worst-case contrast wins, and brand500 wins ties because
    // only a strictly higher ratio replaces the current best. For example, worst ratios of 2.1,
    // 2.6, 2.4 and 2.9 end with textStrong.
    return best;
}
