/*
 * Exercises WDTextFit through two functions. smallestPixelSize gives the floor that a font may
 * shrink to, and fit picks a pixel size and an elided flag for text in a given width and number of
 * lines; fits then checks that choice. The fit test never names an expected size. It derives the
 * lower bound from smallestPixelSize at a 0.7 share. It then shows that the chosen size is the
 * largest that fits, or, when the text is elided, that even the smallest size fails.
 */
#include "ui/design/WD.h"
#include "ui/design/WDTextFit.h"

#include <QFont>
#include <QtTest>

// Text that may shrink to fit its lines: the largest size that fits, never below the allowed
// share, and an ellipsis only where even that share does not fit.
class TestWDTextFit : public QObject
{
    Q_OBJECT

private:
    // Every size in the fit test is measured with this bold face of WD::fontFamily(), so fit and
    // fits see the same font.
    static QFont boldFont(int pixelSize)
    {
        QFont font(WD::fontFamily());
        font.setPixelSize(pixelSize);
        font.setWeight(QFont::Bold);
        return font;
    }

private Q_SLOTS:
    void smallestSizeIsTheShareRoundedUp_data()
    {
        QTest::addColumn<int>("full");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("smallest");
        // 18 times 0.6 is 10.8, rounded up to 11; the window row gives 24 times 0.6, which is
        // 14.4, rounded up to 15.
        QTest::newRow("popover greeting") << 18 << 0.6 << 11;
        QTest::newRow("window greeting") << 24 << 0.6 << 15;
        // 20 times 0.7 must come out as 14, not be pushed up to 15 by floating-point error in the
        // product.
        QTest::newRow("an exact product") << 20 << 0.7 << 14;
        QTest::newRow("no shrinking") << 18 << 1.0 << 18;
        // A share above 1 is capped at the full size, and a share of zero or below still yields
        // one pixel.
        QTest::newRow("a share above one grows nothing") << 18 << 1.5 << 18;
        QTest::newRow("no share at all keeps a pixel") << 18 << 0.0 << 1;
        QTest::newRow("a negative share keeps a pixel") << 18 << -2.0 << 1;
    }

    void smallestSizeIsTheShareRoundedUp()
    {
        QFETCH(int, full);
        QFETCH(double, scale);
        QFETCH(int, smallest);
        QCOMPARE(WDTextFit::smallestPixelSize(full, scale), smallest);
    }

    void largestSizeThatFitsOrEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("full");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QTest::newRow("a word at full size") << "Hello" << 18 << 150.0 << 2 << false;
        // An empty text must fit at full size without an ellipsis.
        QTest::newRow("an empty text") << "" << 18 << 150.0 << 2 << false;
        QTest::newRow("two short lines")
            << "Let's make something great" << 18 << 150.0 << 2 << false;
        QTest::newRow("too long for full size, shrunk to fit")
            << "Let's make every minute count" << 18 << 150.0 << 2 << false;
        QTest::newRow("the window's wider frame")
            << "Let's make every minute count" << 24 << 200.0 << 2 << false;
        QTest::newRow("three lines even at the smallest size")
            << "Let's make something worth being proud of" << 18 << 150.0 << 2 << true;
        QTest::newRow("one line only") << "Ready when you are" << 18 << 150.0 << 1 << false;
        QTest::newRow("a word wider than the frame at any allowed size")
            << "Supercalifragilisticexpialidocious" << 18 << 150.0 << 2 << true;
        QTest::newRow("far more than two lines hold")
            << "Every great journey begins with a single small step taken today" << 18 << 150.0 << 2
            << true;
        // A width of zero holds nothing at any size, so the result must be elided at the smallest
        // size.
        QTest::newRow("no room at all") << "Hi" << 18 << 0.0 << 2 << true;
    }

    void largestSizeThatFitsOrEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(int, full);
        QFETCH(double, width);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        // With the 0.7 share used here, a full size of 18 may shrink to 13 (12.6 rounded up), and
        // 24 may shrink to 17 (16.8 rounded up).
        const WDTextFit::Result result = WDTextFit::fit(text, boldFont(full), width, lines, 0.7);
        const int smallest = WDTextFit::smallestPixelSize(full, 0.7);
        QCOMPARE(result.elided, elided);
        QVERIFY(result.pixelSize >= smallest && result.pixelSize <= full);
        if (elided) {
            // Cut only at the smallest size, and only because nothing larger fits either.
            QCOMPARE(result.pixelSize, smallest);
            QVERIFY(!WDTextFit::fits(text, boldFont(smallest), width, lines));
            return;
        }
        // An unelided result must fit at exactly the size that was returned.
        QVERIFY(WDTextFit::fits(text, boldFont(result.pixelSize), width, lines));
        // No smaller than it has to be: one pixel more would not fit.
        if (result.pixelSize < full)
            QVERIFY(!WDTextFit::fits(text, boldFont(result.pixelSize + 1), width, lines));
    }
};

QTEST_MAIN(TestWDTextFit)
#include "TestWDTextFit.moc"
