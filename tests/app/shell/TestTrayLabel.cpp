#include "app/shell/GlyphContrast.h"
#include "app/shell/MenuBarIcon.h"
#include "app/shell/PanelShade.h"
#include "app/shell/TrayLabel.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

// The tray's text and tint, and the tinted glyph they are drawn with.
class TestTrayLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void elapsedText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << QString();
        QTest::newRow("under one second") << 0.9 << QString();
        QTest::newRow("negative") << -5.0 << QString();
        QTest::newRow("one second") << 1.0 << QStringLiteral("00:00:01");
        QTest::newRow("fraction truncated") << 59.9 << QStringLiteral("00:00:59");
        QTest::newRow("59 seconds") << 59.0 << QStringLiteral("00:00:59");
        QTest::newRow("3661") << 3661.0 << QStringLiteral("01:01:01");
        QTest::newRow("3725") << 3725.0 << QStringLiteral("01:02:05");
        QTest::newRow("hours not capped") << 360000.0 << QStringLiteral("100:00:00");
        // Values the engine never produces must not reach an undefined conversion.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QString();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << QString();
        QTest::newRow("beyond 64 bits")
            << 1e300 << QStringLiteral("2562047788015215:30:07"); // clamped to 2^63 - 1 seconds
    }

    void elapsedText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(TrayLabel::elapsedText(seconds), expected);
    }

    void panelText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("guide");
        QTest::newRow("none") << 0.5 << QString() << QString();
        QTest::newRow("under a minute")
            << 59.0 << QStringLiteral("00:00") << QStringLiteral("00:00");
        QTest::newRow("3725") << 3725.0 << QStringLiteral("01:02") << QStringLiteral("00:00");
        QTest::newRow("100 hours")
            << 360059.0 << QStringLiteral("100:00") << QStringLiteral("000:00");
    }

    void panelText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QFETCH(QString, guide);
        QCOMPARE(TrayLabel::panelText(seconds), text);
        QCOMPARE(TrayLabel::panelTextGuide(text), guide);
    }

    void panelShade_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("paletteDark");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("recolours");
        QTest::newRow("GNOME on a light theme") << QStringLiteral("GNOME") << false << true << true;
        QTest::newRow("Ubuntu's GNOME") << QStringLiteral("ubuntu:GNOME") << false << true << true;
        QTest::newRow("GNOME Classic")
            << QStringLiteral("GNOME-Classic:GNOME") << false << false << true;
        QTest::newRow("sway") << QStringLiteral("sway") << false << true << false;
        QTest::newRow("sway, named after another")
            << QStringLiteral("Sway:wlroots") << false << true << false;
        QTest::newRow("i3 on a light desktop") << QStringLiteral("i3") << false << true << false;
        // Panels that may draw a named icon as its file is get the outlined pictures.
        QTest::newRow("KDE light") << QStringLiteral("KDE") << false << false << false;
        QTest::newRow("XFCE dark") << QStringLiteral("XFCE") << true << true << false;
        QTest::newRow("unknown") << QString() << false << false << false;
    }

    void panelShade()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, paletteDark);
        QFETCH(bool, dark);
        QFETCH(bool, recolours);
        QCOMPARE(PanelShade::looksDark(desktop, paletteDark), dark);
        QCOMPARE(PanelShade::recoloursSymbolicIcons(desktop), recolours);
    }

    // Panels do not tell their colour, and a guess of it can be wrong: every picture of every
    // state reads at 3:1 on dark and light panels alike, at every size.
    void everyGlyphReadsOnAnyPanel_data()
    {
        QTest::addColumn<QColor>("panel");
        QTest::newRow("black") << QColor(Qt::black);
        QTest::newRow("trayer") << QColor(0x20, 0x20, 0x20);
        QTest::newRow("XFCE dark") << QColor(0x35, 0x35, 0x35);
        QTest::newRow("dim grey") << QColor(0x5a, 0x5a, 0x5a);
        QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80);
        QTest::newRow("silver") << QColor(0xc0, 0xc0, 0xc0);
        QTest::newRow("light bar") << QColor(0xf2, 0xf2, 0xf2);
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("blue") << QColor(0x33, 0x66, 0xcc);
    }

    void everyGlyphReadsOnAnyPanel()
    {
        QFETCH(QColor, panel);
        double worst = 1.0;
        QString worstGlyph;
        for (const MenuBarIconTint tint : MenuBarIconTints::all()) {
            for (const QImage &glyph : MenuBarIconDrawing::trayGlyphs(tint)) {
                // The bare glyph's area at that size, which the readable part is measured by.
                const std::optional<QImage> bare = MenuBarIconDrawing::tintedTemplate(
                    Qt::black, static_cast<double>(glyph.width()));
                QVERIFY(bare.has_value());
                int area = 0;
                for (int y = 0; y < bare->height(); ++y)
                    for (int x = 0; x < bare->width(); ++x)
                        area += qAlpha(bare->pixel(x, y)) > 128 ? 1 : 0;
                const int readable =
                    GlyphContrast::readablePixels(GlyphContrast::onPanel(glyph, panel), panel);
                const double share = static_cast<double>(readable) / area;
                if (share < worst) {
                    worst = share;
                    worstGlyph = QStringLiteral("%1 at %2 px: %3 of %4 pixels read")
                                     .arg(MenuBarIconTints::rawValue(tint))
                                     .arg(glyph.width())
                                     .arg(readable)
                                     .arg(area);
                }
            }
        }
        QVERIFY2(worst >= 0.4, qPrintable(worstGlyph));
    }

    // Each size a panel may ask for is the glyph filling its square, not a shrunken picture.
    void trayGlyphsFillTheirSquares()
    {
        const QList<QImage> glyphs = MenuBarIconDrawing::trayGlyphs(MenuBarIconTint::MonoLight);
        QList<int> sizes;
        for (const QImage &glyph : glyphs) {
            sizes.append(glyph.width());
            QCOMPARE(glyph.height(), glyph.width());
            // The stopwatch's ring touches the bottom rows of the square.
            bool opaqueNearBottom = false;
            for (int x = 0; x < glyph.width(); ++x)
                opaqueNearBottom |= qAlpha(glyph.pixel(x, glyph.height() * 9 / 10)) > 128;
            QVERIFY(opaqueNearBottom);
        }
        QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 48}));
        QVERIFY(MenuBarIconDrawing::trayGlyphs(MenuBarIconTint::MonoLight,
                                               QStringLiteral("/nonexistent.svg"))
                    .isEmpty());
    }

    void wholeSecondsClamps()
    {
        QCOMPARE(TrayLabel::wholeSeconds(9.2233720368547758e18),
                 std::numeric_limits<qint64>::max());
        QCOMPARE(TrayLabel::wholeSeconds(-1e300), 0);
        QCOMPARE(TrayLabel::wholeSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
        QCOMPARE(TrayLabel::wholeSeconds(4e18), static_cast<qint64>(4e18));
    }

    void iconTint_data()
    {
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("darkPanel");
        QTest::addColumn<QString>("tint");
        QTest::newRow("tracking") << true << false << false << false << "green";
        QTest::newRow("tracking, dark panel") << true << false << false << true << "green";
        QTest::newRow("paused, not idle") << true << true << false << false << "orange";
        QTest::newRow("idle, not paused") << true << false << true << false << "orange";
        QTest::newRow("paused and idle") << true << true << true << true << "orange";
        QTest::newRow("not tracking, light panel") << false << false << false << false << "black";
        QTest::newRow("not tracking, dark panel") << false << false << false << true << "white";
        QTest::newRow("stale flags ignored, light") << false << true << true << false << "black";
        QTest::newRow("stale flags ignored, dark") << false << true << true << true << "white";
    }

    void iconTint()
    {
        QFETCH(bool, tracking);
        QFETCH(bool, paused);
        QFETCH(bool, idle);
        QFETCH(bool, darkPanel);
        QFETCH(QString, tint);
        QCOMPARE(MenuBarIconTints::rawValue(TrayLabel::iconTint(tracking, paused, idle, darkPanel)),
                 tint);
    }

    void tintRawValues()
    {
        for (const MenuBarIconTint tint : MenuBarIconTints::all())
            QCOMPARE(MenuBarIconTints::fromRawValue(MenuBarIconTints::rawValue(tint)), tint);
        QCOMPARE(MenuBarIconTints::fromRawValue(QStringLiteral("Green")), std::nullopt);
        QCOMPARE(MenuBarIconTints::fromRawValue(QStringLiteral("GREEN")), std::nullopt);
        QCOMPARE(MenuBarIconTints::fromRawValue(QString()), std::nullopt);
    }

    void toolTipCarriesTheTotal()
    {
        QCOMPARE(TrayLabel::toolTip(0.5), QStringLiteral("Zudevav EvozUvarevu"));
        QVERIFY(TrayLabel::toolTip(3661.0).endsWith(QStringLiteral("01:01:01")));
    }

    void tintedTemplateHasTheGlyphsShapeInTheColour()
    {
        const std::optional<QImage> image = MenuBarIconDrawing::tintedTemplate(Qt::red, 64.0);
        QVERIFY(image.has_value());
        QCOMPARE(image->size(), QSize(64, 64));
        int opaque = 0;
        int transparent = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QColor pixel = image->pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++opaque;
                    QCOMPARE(pixel.rgb(), QColor(Qt::red).rgb());
                } else if (pixel.alpha() == 0) {
                    ++transparent;
                }
            }
        }
        // A glyph, not a filled square and not nothing.
        QVERIFY2(opaque > 64 * 64 / 10, qPrintable(QString::number(opaque)));
        QVERIFY2(transparent > 64 * 64 / 4, qPrintable(QString::number(transparent)));
        // The corners lie outside the stopwatch.
        QCOMPARE(image->pixelColor(0, 63).alpha(), 0);
    }

    void missingArtworkGivesNothing()
    {
        QCOMPARE(MenuBarIconDrawing::tintedTemplate(Qt::red, 64.0, 1.0,
                                                    QStringLiteral(":/no/such/artwork.svg")),
                 std::nullopt);
        QVERIFY(MenuBarIconDrawing::tintedTemplate(Qt::red, 64.0).has_value());
    }
};

QTEST_MAIN(TestTrayLabel)
#include "TestTrayLabel.moc"
