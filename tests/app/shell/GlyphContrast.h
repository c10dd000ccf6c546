#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

// How well a tray picture reads on a panel: the contrast ratio of relative luminances (1 for the
// same colour, 21 for black on white) that accessibility guidelines ask 3:1 of for graphics.
namespace GlyphContrast {

inline double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

inline double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double ratio(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The picture as the panel shows it, drawn over the panel's colour.
inline QImage onPanel(const QImage &picture, const QColor &panel)
{
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    return shown;
}

// The pixels of a picture of the panel that stand out from it at 3:1 or better.
inline int readablePixels(const QImage &shown, const QColor &panel)
{
    int readable = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (ratio(shown.pixelColor(x, y), panel) >= 3.0)
                ++readable;
        }
    }
    return readable;
}

// The colour most pixels of a picture have: the panel's, in a picture of an icon on it.
inline QColor commonestColour(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb commonest = 0;
    int most = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > most) {
            most = count.value();
            commonest = count.key();
        }
    }
    return QColor::fromRgb(commonest);
}

} // namespace GlyphContrast
