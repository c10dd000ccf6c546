#pragma once

#include <QColor>

// Colour adjustments that stand in for the state effects of the interface.
namespace WDColorMath {

// Adds amount to each of red, green and blue (negative darkens), clamped to the valid range;
// alpha is kept.
QColor brightened(const QColor &colour, double amount);

// The colour with its alpha replaced by opacity (0 to 1).
QColor withOpacity(const QColor &colour, double opacity);

// The contrast ratio of two opaque colours as the accessibility guidelines measure it, from 1
// (the same) to 21 (black on white); the order of the two does not matter.
double contrastRatio(const QColor &first, const QColor &second);

} // namespace WDColorMath
