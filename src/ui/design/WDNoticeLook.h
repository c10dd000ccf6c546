#pragma once

#include "ui/design/WDPalette.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration>

// How the product's own warning notices look under a palette (the full-disk, keyring and
// lost-capture banners): the warning's hue, but shaded as far as it must be for every text to
// read at 4.5:1 on the banner and its filled action at 3:1 against it. Nothing of the palette
// itself is changed; only the colours these banners add are.
struct WDNoticeLook
{
    Q_GADGET
    QML_VALUE_TYPE(wdNoticeLook)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor border MEMBER border)
    Q_PROPERTY(QColor title MEMBER title)
    Q_PROPERTY(QColor message MEMBER message)
    Q_PROPERTY(QColor action MEMBER action)
    Q_PROPERTY(QColor actionLabel MEMBER actionLabel)

public:
    static constexpr double textContrast = 4.5;
    static constexpr double controlContrast = 3.0;

    QColor background; // opaque: the warning's tint over the window's background
    QColor border;
    QColor title; // also the title's symbol
    QColor message;
    QColor action;      // the fill of a filled button
    QColor actionLabel; // the filled button's label

    static WDNoticeLook warning(const WDPalette &palette);

    // The colour moved toward black or white, whichever the background is farther from, as little
    // as makes it read on the background at the ratio.
    static QColor readableOn(const QColor &colour, const QColor &background, double ratio);

    friend bool operator==(const WDNoticeLook &, const WDNoticeLook &) = default;
};
