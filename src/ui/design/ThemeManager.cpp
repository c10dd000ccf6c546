#include "ui/design/ThemeManager.h"

#include "foundation/SettingsStore.h"
#include "ui/design/WD.h"
#include "ui/design/WDColorMath.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

ThemeManager::ThemeManager(SettingsStore &defaults, QObject *parent)
    : ThemeManager(defaults, &ThemeManager::applyToApplication, parent)
{}

ThemeManager::ThemeManager(SettingsStore &defaults, AppearanceApplier applyAppearance,
                           QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_applyAppearance(std::move(applyAppearance))
{
    // An unknown stored id falls back to pink here but stays stored until the user picks again.
    const QString storedID =
        m_defaults.string(QLatin1String(settingsKey)).value_or(QStringLiteral("pink"));
    const WDPalette palette = WDPalette::byID(storedID);
    m_paletteID = palette.id;
    WD::setPalette(palette);
    if (m_applyAppearance)
        m_applyAppearance(appearanceFor(palette));
}

void ThemeManager::select(const WDPalette &palette)
{
    m_defaults.setString(QLatin1String(settingsKey), palette.id);
    WD::setPalette(palette);
    if (m_paletteID != palette.id) {
        m_paletteID = palette.id;
        Q_EMIT paletteIDChanged();
    }
    if (m_applyAppearance)
        m_applyAppearance(appearanceFor(palette));
}

void ThemeManager::applyToApplication(Appearance appearance)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::setPalette(
        appearance == Appearance::Dark ? systemPaletteFor(WDPalette::black()) : platformPalette());
}

QPalette ThemeManager::platformPalette()
{
    // Remembered before the first switch so that light means the platform's look, not ours.
    static const QPalette platform = QGuiApplication::palette();
    return platform;
}

QPalette ThemeManager::systemPaletteFor(const WDPalette &palette)
{
    QPalette system;
    system.setColor(QPalette::Window, palette.surface);
    system.setColor(QPalette::WindowText, palette.textStrong);
    system.setColor(QPalette::Base, palette.surface);
    system.setColor(QPalette::AlternateBase, palette.surfaceSoft);
    system.setColor(QPalette::ToolTipBase, palette.surface);
    system.setColor(QPalette::ToolTipText, palette.textStrong);
    system.setColor(QPalette::PlaceholderText, palette.textMuted);
    system.setColor(QPalette::Text, palette.textStrong);
    system.setColor(QPalette::Button, palette.surface);
    system.setColor(QPalette::ButtonText, palette.textStrong);
    system.setColor(QPalette::BrightText, palette.danger);
    system.setColor(QPalette::Light, palette.border);
    system.setColor(QPalette::Midlight, palette.border);
    system.setColor(QPalette::Mid, palette.surfaceSoft);
    system.setColor(QPalette::Dark, palette.appBackground);
    system.setColor(QPalette::Shadow, Qt::black);
    // The darkest brand shade, darker still where white text would not read on it: a menu's
    // chosen line stays readable.
    system.setColor(QPalette::Highlight,
                    WDColorMath::darkenedUntilReadable(palette.brand700, Qt::white, 4.5));
    system.setColor(QPalette::HighlightedText, Qt::white);
    system.setColor(QPalette::Link, palette.brand400);
    system.setColor(QPalette::Disabled, QPalette::WindowText, palette.textMuted);
    system.setColor(QPalette::Disabled, QPalette::Text, palette.textMuted);
    system.setColor(QPalette::Disabled, QPalette::ButtonText, palette.textMuted);
    return system;
}

ThemeManager::Appearance ThemeManager::appearanceFor(const WDPalette &palette)
{
    return palette.isDark ? Appearance::Dark : Appearance::Light;
}
