#pragma once

#include <QColor>

// Colour adjustments that stand in for the state effects of the interface.
namespace WDColorMath {

// Adds amount to each of red, green and blue (negative darkens), clamped to the valid range;
// alpha is kept.
QColor brightened(const QColor &colour, double amount);

// The colour with its alpha replaced by opacity (0 to 1).
QColor withOpacity(const QColor &colour, double opacity);

// How much lighter the lighter colour is than the darker one, from 1 (the same) to 21 (black on
// white), by the relative luminance of the web's accessibility guidelines. Alpha is ignored:
// a translucent text colour counts as opaque.
double contrastRatio(const QColor &first, const QColor &second);

// The colour, darkened in small steps until text in the given colour reads on it at the ratio
// (or it is black).
QColor darkenedUntilReadable(const QColor &colour, const QColor &text, double ratio);

} // namespace WDColorMath
