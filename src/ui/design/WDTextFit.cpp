/*
 * Finds the fitting pixel size by laying the text out with QTextLayout at each whole size, from
 * the font's own size downward, and keeps the first that fits. Each setter that changes a value
 * refits and emits inputChanged, the one signal every property notifies on.
 */
#include "ui/design/WDTextFit.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

WDTextFit::WDTextFit(QObject *parent)
    : QObject(parent)
{
    // A default QFont is sized in points, so its pixelSize() is -1 and the result starts as {0,
    // false}.
    refit();
}

bool WDTextFit::fits(const QString &text, const QFont &font, double width, int maximumLineCount)
{
    QTextLayout layout(text, font);
    // The same breaking as a wrapped text item: at word boundaries, a longer word overflowing.
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    // Text items lay out with the font's design metrics, unhinted.
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    int lines = 0;
    bool withinWidth = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A word longer than the width still takes a line of its own and overflows it, which
        // naturalTextWidth reveals.
        line.setLineWidth(width);
        withinWidth = withinWidth && line.naturalTextWidth() <= width;
        ++lines;
    }
    layout.endLayout();
    // Too many lines, or any line wider than the width, rejects the size.
    return lines <= maximumLineCount && withinWidth;
}

int WDTextFit::smallestPixelSize(int fullPixelSize, double minimumScale)
{
    // A scale outside 0..1 is clamped. For example, 1.5 gives the full size, and a negative scale
    // gives ceil(-1e-9) = 0, which is raised to 1.
    const double scale = std::clamp(minimumScale, 0.0, 1.0);
    // A hair under the product counts as it, so that 0.7 of 20 stays 14 despite rounding.
    return std::max(1, static_cast<int>(std::ceil(fullPixelSize * scale - 1e-9)));
}

WDTextFit::Result WDTextFit::fit(const QString &text, const QFont &font, double width,
                                 int maximumLineCount, double minimumScale)
{
    // A font without a pixel size counts as 1 pixel, so the loop still runs once.
    const int full = std::max(1, font.pixelSize());
    const int smallest = smallestPixelSize(full, minimumScale);
    QFont sized = font;
    // Going downward, the first size that fits is the largest. For example, a full size of 20 at
    // scale 0.7 tries 20 down to 14.
    for (int size = full; size >= smallest; --size) {
        sized.setPixelSize(size);
        if (fits(text, sized, width, maximumLineCount))
            return {size, false};
    }
    // Even the smallest size overflows, so the text keeps that size and is marked as elided.
    return {smallest, true};
}

void WDTextFit::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    refit();
}

void WDTextFit::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    refit();
}

void WDTextFit::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    refit();
}

void WDTextFit::setMaximumLineCount(int count)
{
    if (m_maximumLineCount == count)
        return;
    m_maximumLineCount = count;
    refit();
}

void WDTextFit::setMinimumScale(double scale)
{
    if (m_minimumScale == scale)
        return;
    m_minimumScale = scale;
    refit();
}

void WDTextFit::refit()
{
    // A line count below one is treated as one.
    m_result = m_font.pixelSize() > 0
                   ? fit(m_text, m_font, m_width, std::max(1, m_maximumLineCount), m_minimumScale)
                   : Result{};
    Q_EMIT inputChanged();
}
