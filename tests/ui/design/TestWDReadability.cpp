/*
 * Checks WDColorMath::contrastRatio against known colour pairs, then applies it to the QPalette
 * that ThemeManager::systemPaletteFor builds for each WDPalette. The measure test reads colour
 * pairs with an expected ratio from a data table and accepts any result within one percent of it.
 * The palette test crosses every palette from WDPalette::all() with six text-on-background role
 * pairs. Each pair must reach its minimum, and under a dark palette each background must also be
 * nearer black than white.
 */
#include "ui/design/ThemeManager.h"
#include "ui/design/WDColorMath.h"
#include "ui/design/WDPalette.h"

#include <QPalette>
#include <QtTest>

// Whether text stays readable on what it is drawn on: the contrast measure itself and the
// system controls' colours under each palette (the fields are read live on the screens).
class TestWDReadability : public QObject
{
    Q_OBJECT

private:
    // Entered text and the text of controls; a placeholder or hint may be fainter.
    static constexpr double textContrast = 4.5;
    // Applied only to the placeholder row below; every other role pair must reach textContrast.
    static constexpr double placeholderContrast = 3.0;

    // Builds the failure message from both colours' #rrggbb names and the measured ratio to two
    // decimals, so a failing row shows what was measured and not only that it failed.
    static QString ratioText(const QColor &text, const QColor &background)
    {
        return QStringLiteral("%1 on %2: %3")
            .arg(text.name(), background.name())
            .arg(WDColorMath::contrastRatio(text, background), 0, 'f', 2);
    }

private Q_SLOTS:
    void contrastFollowsRelativeLuminance_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        // Identical colours must measure 1.
        QTest::newRow("a colour on itself")
            << QColor(0x80, 0x40, 0x20) << QColor(0x80, 0x40, 0x20) << 1.0;
        QTest::newRow("mid grey on white")
            << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
        // Green weighs most in what the eye reads as light.
        QTest::newRow("pure green on black") << QColor(Qt::green) << QColor(Qt::black) << 15.3;
        // Neither alpha is opaque, yet the expected ratio equals black on white, so the measure
        // must use the RGB channels only.
        QTest::newRow("alpha is not counted")
            << QColor(0, 0, 0, 10) << QColor(255, 255, 255, 200) << 21.0;
        // Expected near 1, far below even placeholderContrast.
        QTest::newRow("the unreadable dark placeholder")
            << QColor(0x2E, 0x2F, 0x31) << QColor(0x26, 0x26, 0x2B) << 1.12;
    }

    void contrastFollowsRelativeLuminance()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        // The tolerance is relative, one percent of the expected ratio: for 4.478 a result
        // strictly between about 4.433 and 4.523 passes, and for 21 a result between 20.79 and
        // 21.21.
        QVERIFY2(qAbs(WDColorMath::contrastRatio(first, second) - ratio) < 0.01 * ratio,
                 qPrintable(ratioText(first, second)));
    }

    // Menus, tool tips and any control left to the system: readable under every palette, and
    // dark under a dark one.
    void systemControlsReadInEveryPalette_data()
    {
        QTest::addColumn<WDPalette>("palette");
        QTest::addColumn<int>("textRole");
        QTest::addColumn<int>("backgroundRole");
        QTest::addColumn<double>("minimum");
        const struct
        {
            const char *name;
            QPalette::ColorRole text, background;
            double minimum;
        } pairs[] = {
            {"entered text", QPalette::Text, QPalette::Base, textContrast},
            {"placeholder", QPalette::PlaceholderText, QPalette::Base, placeholderContrast},
            {"window text", QPalette::WindowText, QPalette::Window, textContrast},
            {"button text", QPalette::ButtonText, QPalette::Button, textContrast},
            {"chosen menu line", QPalette::HighlightedText, QPalette::Highlight, textContrast},
            {"tool tip", QPalette::ToolTipText, QPalette::ToolTipBase, textContrast},
        };
        // Rows are named by palette id and then pair name, one row for each palette and pair; the
        // roles travel as int columns and are cast back to QPalette::ColorRole in the test.
        for (const WDPalette &palette : WDPalette::all())
            for (const auto &pair : pairs)
                QTest::addRow("%s %s", qPrintable(palette.id), pair.name)
                    << palette << int(pair.text) << int(pair.background) << pair.minimum;
    }

    void systemControlsReadInEveryPalette()
    {
        QFETCH(WDPalette, palette);
        QFETCH(int, textRole);
        QFETCH(int, backgroundRole);
        QFETCH(double, minimum);
        const QPalette system = ThemeManager::systemPaletteFor(palette);
        const QColor text = system.color(QPalette::ColorRole(textRole));
        const QColor background = system.color(QPalette::ColorRole(backgroundRole));
        QVERIFY2(WDColorMath::contrastRatio(text, background) >= minimum,
                 qPrintable(ratioText(text, background)));
        // A background counts as dark when it contrasts less with black than with white; a black
        // background, for instance, gives 1 against black and 21 against white.
        if (palette.isDark) {
            QVERIFY2(WDColorMath::contrastRatio(background, Qt::black) <
                         WDColorMath::contrastRatio(background, Qt::white),
                     qPrintable(background.name() + QStringLiteral(" is not dark")));
        }
    }
};

QTEST_MAIN(TestWDReadability)
#include "TestWDReadability.moc"
