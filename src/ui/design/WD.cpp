/*
 * Holds the design system's process-wide state: one palette object kept behind a function-local
 * static, and one WD object whose paletteChanged signal tells QML bindings that the palette moved.
 * setPalette writes through mutablePalette and signals only on a real change, and create hands
 * every QML engine that same object. At application start-up it also installs the three
 * accessibility factories, before any screen is read. The remaining functions give fixed colours
 * and turn asset names into resource paths and qrc URLs.
 */
#include "ui/design/WD.h"

#include "ui/design/WDAccessibleApplication.h"
#include "ui/design/WDAccessibleButton.h"
#include "ui/design/WDAccessibleTextField.h"

#include <QDesktopServices>
#include <QFile>
#include <QQmlEngine>
#include <QtCore/qcoreapplication.h>

namespace {

// A function-local static is built on its first call, so any caller gets a constructed palette,
// whatever order static initialisation takes.
WDPalette &mutablePalette()
{
    static WDPalette current = WDPalette::pink();
    return current;
}

// Before any screen is built: Qt keeps the first reading it makes of each object.
void installAccessibility()
{
    QAccessible::installFactory(&WDAccessibleButton::create);
    QAccessible::installFactory(&WDAccessibleApplication::create);
    QAccessible::installFactory(&WDAccessibleTextField::create);
}

} // namespace

// Runs installAccessibility as soon as the QCoreApplication is constructed.
Q_COREAPP_STARTUP_FUNCTION(installAccessibility)

WD *WD::instance()
{
    static WD theInstance;
    return &theInstance;
}

WD *WD::create(QQmlEngine *, QJSEngine *)
{
    WD *const shared = instance();
    // Every engine shares the one object; none of them may delete it.
    QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
    return shared;
}

const WDPalette &WD::palette()
{
    return mutablePalette();
}

void WD::setPalette(const WDPalette &palette)
{
    // An equal palette returns early with no signal, so reapplying the same choice re-evaluates no
    // bindings.
    if (mutablePalette() == palette)
        return;
    mutablePalette() = palette;
    // setPalette is static, so it signals on the one object from instance(), which is the same
    // object create gives QML.
    Q_EMIT instance()->paletteChanged();
}

QColor WD::success()
{
    static const QColor colour = QColor::fromRgb(23, 184, 63);
    return colour;
}

QColor WD::warning()
{
    static const QColor colour = QColor::fromRgb(255, 107, 0);
    return colour;
}

QColor WD::info()
{
    static const QColor colour = QColor::fromRgb(8, 125, 255);
    return colour;
}

QColor WD::purple()
{
    static const QColor colour = QColor::fromRgb(145, 73, 232);
    return colour;
}

QString WD::fontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QString WD::assetFilePath(const QString &name)
{
    return QStringLiteral(":/qt-project.org/imports/Zuvevivezid/Design/assets/%1.svg").arg(name);
}

QUrl WD::assetUrl(const QString &name)
{
    // A missing asset yields an empty QUrl rather than an address of a file that does not exist.
    if (!hasAsset(name))
        return {};
    // The resource path starts with ":/", so prefixing "qrc" gives the "qrc:/…" form, e.g. name
    // "x" becomes "qrc:/…/x.svg".
    return QUrl(QLatin1String("qrc") + assetFilePath(name));
}

bool WD::hasAsset(const QString &name)
{
    // An empty name is refused before the resource system is asked, since it would otherwise test
    // a path ending in "/.svg".
    return !name.isEmpty() && QFile::exists(assetFilePath(name));
}

QVariantList WD::paletteList() const
{
    QVariantList palettes;
    // One QVariant per palette, in the order WDPalette::all() gives them.
    for (const WDPalette &palette : WDPalette::all())
        palettes.append(QVariant::fromValue(palette));
    return palettes;
}

QString WD::productSiteAddress()
{
    return QStringLiteral("https://www.") + productSiteDomain() + QLatin1Char('/');
}

QString WD::productSiteDomain()
{
    return QStringLiteral("zuvevivezid.example");
}

bool WD::openProductSite()
{
    // StrictMode makes malformed text fail isValid instead of being read leniently.
    const QUrl address(productSiteAddress(), QUrl::StrictMode);
    const bool isWebAddress =
        address.isValid() && !address.host().isEmpty() &&
        (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"));
    // Anything without an http or https scheme and a host never reaches the system.
    if (!isWebAddress)
        return false;
    return QDesktopServices::openUrl(address);
}
