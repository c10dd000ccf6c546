/*
 * Builds the warning banner's colours from the palette and the warning colour. The background and
 * border are tints mixed into the app background, and text colours are pushed toward black or
 * white just far enough to meet textContrast on that tint.
 */
#include "ui/design/WDNoticeLook.h"

#include "ui/design/WD.h"
#include "ui/design/WDColorMath.h"

namespace {

QColor mixed(const QColor &from, const QColor &to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [share](float x, float y) {
        // Linear per channel on the stored components: share 0 gives from, share 1 gives to. Alpha
        // is dropped, so the result is opaque.
        return static_cast<float>(x + (y - x) * share);
    };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()));
}

} // namespace

QColor WDNoticeLook::readableOn(const QColor &colour, const QColor &background, double ratio)
{
    // Black when the background contrasts at least as well with black as with white; a tie goes to
    // black.
    const QColor away = WDColorMath::contrastRatio(background, Qt::black) >=
                                WDColorMath::contrastRatio(background, Qt::white)
                            ? QColor(Qt::black)
                            : QColor(Qt::white);
    // Small steps keep the hue as far as the ratio allows.
    for (int step = 0; step <= 100; ++step) {
        const QColor candidate = mixed(colour, away, step / 100.0);
        // Tries 101 mixes in steps of 1%, returning the first that reaches the ratio, so the
        // colour moves no further than needed.
        if (WDColorMath::contrastRatio(candidate, background) >= ratio)
            return candidate;
    }
    // Reached only when not even the plain black or white meets the ratio.
    return away;
}

WDNoticeLook WDNoticeLook::warning(const WDPalette &palette)
{
    const QColor warning = WD::warning();
    WDNoticeLook look;
    // A 12% warning tint for the fill and a halfway mix for the border.
    look.background = mixed(palette.appBackground, warning, 0.12);
    look.border = mixed(palette.appBackground, warning, 0.5);
    look.title = readableOn(warning, look.background, textContrast);
    look.message = readableOn(palette.textMuted, look.background, textContrast);
    // The label stays white; the fill darkens under it, which also sets it off from a light
    // banner.
    look.actionLabel = QColor(Qt::white);
    look.action = WDColorMath::darkenedUntilReadable(warning, look.actionLabel, textContrast);
    return look;
}
