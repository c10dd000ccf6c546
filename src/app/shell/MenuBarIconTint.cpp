/*
 * Maps each tray tint to its stored text and to its fill and halo colours. fromRawValue() finds a
 * tint by comparing the text with rawValue() of each tint in all(), so the two stay consistent
 * only while all() lists every enumerator.
 */
#include "app/shell/MenuBarIconTint.h"

namespace MenuBarIconTints {

QList<MenuBarIconTint> all()
{
    return {MenuBarIconTint::Tracking, MenuBarIconTint::PausedOrIdle, MenuBarIconTint::MonoLight,
            MenuBarIconTint::MonoDark};
}

QString rawValue(MenuBarIconTint tint)
{
    switch (tint) {
    case MenuBarIconTint::Tracking:
        return QStringLiteral("green");
    case MenuBarIconTint::PausedOrIdle:
        return QStringLiteral("orange");
    case MenuBarIconTint::MonoLight:
        return QStringLiteral("white");
    case MenuBarIconTint::MonoDark:
        return QStringLiteral("black");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

std::optional<MenuBarIconTint> fromRawValue(const QString &text)
{
    for (const MenuBarIconTint tint : all()) {
        // The comparison is case-sensitive: "Green" gives none.
        if (rawValue(tint) == text)
            return tint;
    }
    return std::nullopt;
}

QColor color(MenuBarIconTint tint)
{
    // The system green and orange of the reference palette, as opaque sRGB.
    switch (tint) {
    case MenuBarIconTint::Tracking:
        return QColor(52, 199, 89);
    case MenuBarIconTint::PausedOrIdle:
        return QColor(255, 149, 0);
    case MenuBarIconTint::MonoLight:
        return QColor(Qt::white);
    case MenuBarIconTint::MonoDark:
        return QColor(Qt::black);
    }
    // Reached only for a value outside the four enumerators.
    return QColor(Qt::black);
}

QColor haloColor(MenuBarIconTint tint)
{
    // Only MonoDark gets a white halo; the three other tints get black.
    return tint == MenuBarIconTint::MonoDark ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace MenuBarIconTints
