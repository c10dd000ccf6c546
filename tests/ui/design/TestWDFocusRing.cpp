/*
 * Each test runs against a fresh window: init() builds the in-memory scene in a QQuickView and
 * cleanup() drops it and puts the pink palette back, so a palette set by one row never leaks into
 * the next. The helpers map the ring and a control into scene coordinates and compare the two
 * rectangles. The palette test first checks the ring colour by arithmetic against three surfaces,
 * then checks the live ring by reading a pixel of a grabbed picture.
 */
#include "ui/design/WD.h"
#include "ui/design/WDColorMath.h"
#include "ui/design/WDPalette.h"
#include "ui/design/WDStyle.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

// Registers the statically linked design plugin, so that the scene's "import Zuvevivezid.Design"
// resolves without a plugin found on disk.
Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)

using namespace Qt::StringLiterals;

namespace {

// A field and three buttons, the last one inside a list that scrolls, under the one ring.
const QByteArray scene = R"(
import QtQuick
import QtQuick.Controls.Basic
import Zuvevivezid.Design

Rectangle {
    width: 360
    height: 240
    color: WD.palette.appBackground
    TextField { objectName: "field"; x: 20; y: 20; width: 150 }
    WDGradientButton {
        objectName: "start"
        x: 20; y: 70; width: 150; buttonHeight: 40
        text: "Start"
    }
    WDLinkButton { objectName: "link"; x: 200; y: 80; text: "Forgot password?" }
    Flickable {
        objectName: "list"
        x: 20; y: 130; width: 320; height: 80
        contentHeight: 400
        clip: true
        WDChipButton { objectName: "chip"; y: 20; text: "Close" }
    }
    WDFocusRing {}
}
)";

} // namespace

// The keyboard-focus ring: around the control the Tab key reached, following it as it scrolls,
// gone after a pointer press, and in a colour that stands out from every surface of the palette.
class TestWDFocusRing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The graphics API applies to windows created afterwards, so it is set here, before init()
    // makes any window.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void init();
    void cleanup()
    {
        m_view.reset();
        // The palette test switches palettes on the shared WD singleton, so each test starts again
        // from pink.
        WD::setPalette(WDPalette::pink());
    }

    void contrastRatioIsTheGuidelinesMeasure_data();
    void contrastRatioIsTheGuidelinesMeasure();
    void tabPutsTheRingAroundEachControlInTurn();
    void pointerPressTakesTheRingAway();
    void ringFollowsAScrolledControl();
    void ringStandsOutInEveryPalette_data();
    void ringStandsOutInEveryPalette();

private:
    QQuickItem *item(const char *name) const
    {
        return m_view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // The scene gives WDFocusRing no objectName, so this lookup expects the component to carry
    // "focusRing" itself; a null result fails the first QVERIFY in the Tab test.
    QQuickItem *ring() const { return item("focusRing"); }
    QRectF ringRect() const
    {
        return ring()->mapRectToScene(QRectF(0, 0, ring()->width(), ring()->height()));
    }
    static QRectF sceneRect(const QQuickItem *control)
    {
        return control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    }
    // The ring encloses the control with a small margin on every side.
    bool ringsAround(const QQuickItem *control) const
    {
        const QRectF inner = sceneRect(control);
        const QRectF outer = ringRect();
        // The margin may total at most 12 per axis. For the 150x40 "start" button at (20,70), a
        // ring of 162x52 at (14,64) passes, while a ring 170 wide fails because shrinking it
        // leaves 158 > 150.
        return ring()->isVisible() && outer.contains(inner) &&
               outer.adjusted(6, 6, -6, -6).width() <= inner.width() &&
               outer.adjusted(6, 6, -6, -6).height() <= inner.height();
    }

    std::unique_ptr<QQuickView> m_view;
};

void TestWDFocusRing::init()
{
    m_view = std::make_unique<QQuickView>();
    // The component uses the view's own engine, so the scene's WD singleton is the same one the
    // tests change through WD::setPalette.
    QQmlComponent component(m_view->engine());
    component.setData(scene, QUrl::fromLocalFile(QStringLiteral("/virtual/FocusScene.qml")));
    auto *const root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    // The item is already created, so no source URL or component is passed; the view only hosts
    // the root.
    m_view->setContent(QUrl(), nullptr, root);
    m_view->show();
    // Without an active window, the key clicks would not reach the scene's items.
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestWDFocusRing::contrastRatioIsTheGuidelinesMeasure_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x336699) << QColor(0x336699) << 1.0;
    // Sits just above the 4.5:1 threshold that FieldReadability uses for entered text.
    QTest::newRow("grey 767676 on white") << QColor(0x767676) << QColor(Qt::white) << 4.54;
    QTest::newRow("dark grey below the knee") << QColor(0x0A0A0A) << QColor(Qt::black) << 1.06;
}

void TestWDFocusRing::contrastRatioIsTheGuidelinesMeasure()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    // A tolerance of 0.01 allows for the two-decimal expected values; on failure, the message
    // shows the measured ratio.
    QVERIFY2(qAbs(WDColorMath::contrastRatio(first, second) - ratio) < 0.01,
             qPrintable(QString::number(WDColorMath::contrastRatio(first, second))));
}

void TestWDFocusRing::tabPutsTheRingAroundEachControlInTurn()
{
    QVERIFY(ring());
    QVERIFY(!ring()->isVisible());
    // Starting with nothing focused, Tab walks the controls in declaration order; the chip inside
    // the scrolling list is still in the chain.
    for (const char *name : {"field", "start", "link", "chip"}) {
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        // QTRY_ retries until its timeout, so a ring that settles after the focus change is still
        // accepted.
        QTRY_COMPARE(m_view->activeFocusItem(), item(name));
        QTRY_VERIFY2(ringsAround(item(name)), name);
    }
    QTest::keyClick(m_view.get(), Qt::Key_Backtab);
    QTRY_VERIFY(ringsAround(item("link")));
}

void TestWDFocusRing::pointerPressTakesTheRingAway()
{
    QTest::keyClick(m_view.get(), Qt::Key_Tab);
    QTRY_VERIFY(ringsAround(item("field")));
    // The point (300,30) is empty background, right of the field and above the link, so it focuses
    // nothing new.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(300, 30));
    QTRY_VERIFY(!ring()->isVisible());
    // A click into the field focuses it without a ring; the next key brings the ring back.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
                      sceneRect(item("field")).center().toPoint());
    QTRY_VERIFY(item("field")->hasActiveFocus());
    QVERIFY(!ring()->isVisible());
    // Tab moves on from the clicked field to the next control, "start".
    QTest::keyClick(m_view.get(), Qt::Key_Tab);
    QTRY_VERIFY(ringsAround(item("start")));
}

void TestWDFocusRing::ringFollowsAScrolledControl()
{
    // Backtab with nothing focused wraps to the last control in the chain, the chip.
    QTest::keyClick(m_view.get(), Qt::Key_Backtab);
    QTRY_VERIFY(ringsAround(item("chip")));
    // The chip moves from list y 20 to 5, that is from scene y 150 to 135. It stays inside the
    // 80-high clipped list, so the ring must follow it up by 15.
    item("list")->setProperty("contentY", 15);
    QTRY_VERIFY(ringsAround(item("chip")));
}

void TestWDFocusRing::ringStandsOutInEveryPalette_data()
{
    QTest::addColumn<QString>("paletteId");
    for (const WDPalette &palette : WDPalette::all())
        QTest::newRow(qPrintable(palette.id)) << palette.id;
}

void TestWDFocusRing::ringStandsOutInEveryPalette()
{
    QFETCH(QString, paletteId);
    const WDPalette palette = WDPalette::byID(paletteId);
    const QColor expected = WDStyle::focusRingColor(palette);
    // This check is pure colour math, so a failing palette is reported before anything is drawn.
    for (const QColor &background : {palette.appBackground, palette.surface, palette.surfaceSoft}) {
        const double contrast = WDColorMath::contrastRatio(expected, background);
        QVERIFY2(contrast >= 3, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                               .arg(expected.name(), background.name())
                                               .arg(contrast, 0, 'f', 2)));
    }
    WD::setPalette(palette);
    QTest::keyClick(m_view.get(), Qt::Key_Tab);
    // Two Tabs: the first reaches the field, the second reaches "start".
    QTest::keyClick(m_view.get(), Qt::Key_Tab);
    QTRY_VERIFY(ringsAround(item("start")));
    // Left of the button, in the ring's own stroke, and standing out from the window behind.
    const auto strokeColour = [&] {
        const QImage image = m_view->grabWindow();
        const QRectF button = sceneRect(item("start"));
        // The button's left edge is at x 20, so this reads x 17, inside the at-most-6 margin where
        // the ring's stroke lies.
        return image.pixelColor(int(button.left()) - 3, int(button.center().y()));
    };
    // Retried because the grabbed picture may still show the previous palette. A ratio below 1.1
    // means the pixel is close to the expected ring colour.
    QTRY_VERIFY(WDColorMath::contrastRatio(strokeColour(), expected) < 1.1);
    QVERIFY(WDColorMath::contrastRatio(strokeColour(), palette.appBackground) >= 3);
    // A picture for a person to look at (build folder, rendered/design/).
    const QString folder =
        qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::currentPath()) + "/rendered/design"_L1;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_view->grabWindow().save(folder + "/focus-ring-"_L1 + paletteId + ".png"_L1));
}

// Creates a GUI application object, which the windows need; the header test below uses the
// GUI-less main instead.
QTEST_MAIN(TestWDFocusRing)
#include "TestWDFocusRing.moc"
