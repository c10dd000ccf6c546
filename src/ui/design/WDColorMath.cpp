/*
 * Colour arithmetic on RGB components from 0 to 1: shifting brightness, replacing alpha and
 * measuring contrast by relative luminance. darkenedUntilReadable combines the first and last,
 * darkening in steps until the contrast with a text colour reaches a target.
 */
#include "ui/design/WDColorMath.h"

#include <algorithm>
#include <cmath>

namespace WDColorMath {

QColor brightened(const QColor &colour, double amount)
{
    // Each channel is clamped on its own, so a shift past either end saturates: 0.95 + 0.1 gives
    // 1, and the other channels still move.
    const auto shift = [amount](float component) {
        return std::clamp(static_cast<double>(component) + amount, 0.0, 1.0);
    };
    const QColor rgb = colour.toRgb();
    return QColor::fromRgbF(static_cast<float>(shift(rgb.redF())),
                            static_cast<float>(shift(rgb.greenF())),
                            static_cast<float>(shift(rgb.blueF())), rgb.alphaF());
}

QColor withOpacity(const QColor &colour, double opacity)
{
    QColor result = colour.toRgb();
    result.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return result;
}

namespace {

double linearChannel(float component)
{
    const double value = component;
    // The standard sRGB curve that undoes gamma, linear below the small threshold and a power
    // curve above it.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
           0.0722 * linearChannel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor darkenedUntilReadable(const QColor &colour, const QColor &text, double ratio)
{
    QColor darker = colour.toRgb();
    // Each pass lowers every channel by 0.01, so after about a hundred passes the colour is black
    // and value() is 0. The loop then stops even if the ratio is never met.
    while (contrastRatio(darker, text) < ratio && darker.value() > 0)
        darker = brightened(darker, -0.01);
    return darker;
}

} // namespace WDColorMath
