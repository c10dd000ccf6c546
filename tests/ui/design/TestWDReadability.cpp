#include "ui/design/ThemeManager.h"
#include "ui/design/WDColorMath.h"
#include "ui/design/WDNoticeLook.h"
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
    static constexpr double placeholderContrast = 3.0;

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
        QTest::newRow("a colour on itself")
            << QColor(0x80, 0x40, 0x20) << QColor(0x80, 0x40, 0x20) << 1.0;
        QTest::newRow("mid grey on white")
            << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
        // Green weighs most in what the eye reads as light.
        QTest::newRow("pure green on black") << QColor(Qt::green) << QColor(Qt::black) << 15.3;
        QTest::newRow("alpha is not counted")
            << QColor(0, 0, 0, 10) << QColor(255, 255, 255, 200) << 21.0;
        QTest::newRow("the unreadable dark placeholder")
            << QColor(0x2E, 0x2F, 0x31) << QColor(0x26, 0x26, 0x2B) << 1.12;
    }

    void contrastFollowsRelativeLuminance()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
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
        if (palette.isDark) {
            QVERIFY2(WDColorMath::contrastRatio(background, Qt::black) <
                         WDColorMath::contrastRatio(background, Qt::white),
                     qPrintable(background.name() + QStringLiteral(" is not dark")));
        }
    }

    // The warning banners' own colours (full disk, keyring, lost screen capture) on the banner
    // as it is drawn over each palette's window.
    void warningNoticesReadInEveryPalette_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        for (const WDPalette &palette : WDPalette::all()) {
            const WDNoticeLook look = WDNoticeLook::warning(palette);
            const auto row = [&palette](const char *what) -> QTestData & {
                return QTest::addRow("%s %s", qPrintable(palette.id), what);
            };
            row("title") << look.title << look.background << textContrast;
            row("message") << look.message << look.background << textContrast;
            row("filled action's label") << look.actionLabel << look.action << textContrast;
            row("filled action on the banner") << look.action << look.background << 3.0;
        }
    }

    void warningNoticesReadInEveryPalette()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        QVERIFY2(WDColorMath::contrastRatio(foreground, background) >= minimum,
                 qPrintable(ratioText(foreground, background)));
    }

    // Shaded only as far as the ratio asks: a colour that already reads keeps its hue, and one
    // that does not is moved away from the background, whichever side that lies on.
    void readableOnMovesAsLittleAsItMust_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        QTest::newRow("already readable") << QColor(0x22, 0x22, 0x22) << QColor(Qt::white) << true;
        QTest::newRow("orange on white") << QColor(255, 107, 0) << QColor(Qt::white) << false;
        QTest::newRow("grey on near black")
            << QColor(0x55, 0x55, 0x5F) << QColor(0x20, 0x20, 0x24) << false;
    }

    void readableOnMovesAsLittleAsItMust()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor readable = WDNoticeLook::readableOn(colour, background, textContrast);
        QVERIFY2(WDColorMath::contrastRatio(readable, background) >= textContrast,
                 qPrintable(ratioText(readable, background)));
        QCOMPARE(readable == colour.toRgb(), kept);
        // No further than needed: a step back toward the original falls short.
        if (!kept) {
            const QColor halfway = QColor::fromRgbF((readable.redF() * 19 + colour.redF()) / 20,
                                                    (readable.greenF() * 19 + colour.greenF()) / 20,
                                                    (readable.blueF() * 19 + colour.blueF()) / 20);
            QVERIFY2(WDColorMath::contrastRatio(halfway, background) < textContrast + 0.3,
                     qPrintable(ratioText(halfway, background)));
        }
    }
};

QTEST_MAIN(TestWDReadability)
#include "TestWDReadability.moc"
