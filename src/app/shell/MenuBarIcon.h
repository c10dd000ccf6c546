#pragma once

#include "app/shell/MenuBarIconTint.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

// The tray glyph in the tint of the tracking state. The artwork is the project's own SVG; only its
// shape (alpha) counts, the colour comes from the tint.
namespace MenuBarIconDrawing {

// The artwork every drawing reads unless given another.
inline constexpr char artworkPath[] = ":/zuvevivezid/shell/MenuBarIcon.svg";

// A size-by-size point image (size times scale pixels) of the glyph's shape in the colour, with
// the glyph's alpha, stretched to the square; none when the artwork cannot be read.
std::optional<QImage> tintedTemplate(const QColor &color, double size, double scale = 1.0,
                                     const QString &artworkFile = QString::fromLatin1(artworkPath));

// The glyph in the tint's colour inside a ring of the tint's halo colour, filling a square of that
// many pixels. A panel's colour is not known to its items: on a dark panel the light or coloured
// glyph stands out, on a light one its dark ring, so the shape reads on either. None when the
// artwork cannot be read.
std::optional<QImage> outlinedGlyph(MenuBarIconTint tint, int pixels,
                                    const QString &artwork = QString::fromLatin1(artworkPath));

// The outlined glyph alone filling its square, at the pixel sizes panels draw tray icons at (16 to
// 48), so each panel takes the one nearest its own and nothing is shrunk into a smear. Empty when
// the artwork cannot be read.
QList<QImage> trayGlyphs(MenuBarIconTint tint,
                         const QString &artwork = QString::fromLatin1(artworkPath));

} // namespace MenuBarIconDrawing
