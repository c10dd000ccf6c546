#include "app/shell/MenuBarIcon.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

QImage transparentImage(int width, int height, double scale)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

int pixelsFor(double points, double scale)
{
    return std::max(1, static_cast<int>(std::lround(points * scale)));
}

} // namespace

namespace MenuBarIconDrawing {

std::optional<QImage> tintedTemplate(const QColor &color, double size, double scale,
                                     const QString &artworkFile)
{
    if (!(size > 0.0) || !(scale > 0.0))
        return std::nullopt;
    QSvgRenderer artwork(artworkFile);
    if (!artwork.isValid())
        return std::nullopt;
    const int pixels = pixelsFor(size, scale);

    // The artwork is drawn on its own first: the SVG renderer sets its own composition modes.
    QImage shape = transparentImage(pixels, pixels, 1.0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        artwork.render(&painter, QRectF(shape.rect()));
    }
    QImage image = transparentImage(pixels, pixels, 1.0);
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), color);
        // Keep the colour only where the glyph is opaque, with the glyph's own alpha.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, shape);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

std::optional<QImage> outlinedGlyph(MenuBarIconTint tint, int pixels, const QString &artwork)
{
    // A pixel of ring at 16 pixels, growing with the square so it stays as visible.
    const int ring = std::max(1, static_cast<int>(std::lround(pixels / 16.0)));
    const double inner = static_cast<double>(pixels - 2 * ring);
    const std::optional<QImage> fill =
        tintedTemplate(MenuBarIconTints::color(tint), inner, 1.0, artwork);
    const std::optional<QImage> halo =
        tintedTemplate(MenuBarIconTints::haloColor(tint), inner, 1.0, artwork);
    if (!fill || !halo)
        return std::nullopt;
    QImage picture = transparentImage(pixels, pixels, 1.0);
    QPainter painter(&picture);
    // The shape stamped around its place within the ring's radius widens it into the ring.
    for (int dy = -ring; dy <= ring; ++dy) {
        for (int dx = -ring; dx <= ring; ++dx) {
            if (dx * dx + dy * dy <= ring * ring + ring)
                painter.drawImage(ring + dx, ring + dy, *halo);
        }
    }
    painter.drawImage(ring, ring, *fill);
    return picture;
}

QList<QImage> trayGlyphs(MenuBarIconTint tint, const QString &artwork)
{
    QList<QImage> glyphs;
    for (const int pixels : {16, 22, 24, 32, 48}) {
        std::optional<QImage> glyph = outlinedGlyph(tint, pixels, artwork);
        if (!glyph)
            return {};
        glyphs.append(*glyph);
    }
    return glyphs;
}

} // namespace MenuBarIconDrawing
