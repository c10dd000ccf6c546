/*
 * Renders the screenshots tab inside the real root view, and the screenshot viewer window, to one
 * PNG per palette row and layout, while asserting facts that only the QML decides. The helpers
 * walk the QQuickItem tree to find items by object name or by type, and to tell when no
 * ScreenshotImage is still loading. Each row builds a Scene whose fetcher answers only when told,
 * then steps through error, empty, loaded and viewer in that order. Each step navigates one day
 * back from the one before and reuses the same view. The software renderer and the started
 * StandInService are set up once, before any row.
 */
#include "ScreenshotReportFixture.h"
#include "api/report/ScreenshotReportCache.h"
#include "app/shell/ShellTestRig.h"
#include "support/standin/StandInService.h"
#include "ui/RootViewRendering.h"
#include "ui/ScreenServicesRig.h"
#include "ui/design/WD.h"
#include "ui/reports/ScreenshotImage.h"
#include "ui/reports/ScreenshotsServices.h"
#include "ui/reports/ScreenshotsViewModel.h"
#include "ui/root/RootViewModel.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <iterator>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

namespace {

// Only a visible window counts, so after the viewer is closed this returns nullptr. That lets the
// test wait for the close. The qobject_cast also gives nullptr if the window is not a
// QQuickWindow.
QQuickWindow *viewerWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("screenshotViewer") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// Delegates of repeaters are reached through the item tree, not the object tree.
void collectItems(QQuickItem *item, QList<QQuickItem *> &items)
{
    // Pre-order walk: the root is added first, then the whole subtree of each child, so the result
    // includes the root itself.
    items.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, items);
}

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> all;
    collectItems(root, all);
    QList<QQuickItem *> named;
    std::copy_if(all.begin(), all.end(), std::back_inserter(named),
                 [&name](const QQuickItem *item) { return item->objectName() == name; });
    return named;
}

QList<ScreenshotImage *> imagesUnder(QQuickItem *root)
{
    QList<QQuickItem *> all;
    collectItems(root, all);
    QList<ScreenshotImage *> images;
    for (QQuickItem *item : all) {
        if (auto *image = qobject_cast<ScreenshotImage *>(item))
            images.append(image);
    }
    return images;
}

// True when no image is in the Loading status, and also when there are no images at all. The
// loaded step therefore waits for the expected count of images before waiting on this.
bool imagesSettled(QQuickItem *root)
{
    const QList<ScreenshotImage *> images = imagesUnder(root);
    return std::none_of(images.begin(), images.end(), [](const ScreenshotImage *image) {
        return image->status() == ScreenshotImage::Status::Loading;
    });
}

} // namespace

// Draws the screenshots tab through the real root view (empty day, loaded day with thumbnails
// fetched over HTTPS from the stand-in, failed fetch) and the viewer window, in every palette and
// both layouts, to PNG files a person can look at (build folder, rendered/screenshots/), and
// checks what only the QML can get wrong.
class TestScreenshotsRendering : public QObject
{
    Q_OBJECT

private:
    struct Scene
    {
        // The services are built in the initializer from rig, cache and fetcher, which are
        // declared above services and so are constructed first. The domain function always yields
        // no domain. The TLS setup trusts the StandInService CA certificate so that HTTPS
        // thumbnails can load.
        explicit Scene(const StandInService &standIn)
            : services({*rig.appState, rig.sessionManager(), cache, fetcher.function(),
                        [] { return std::optional<QString>(); }, rig.engine.clock,
                        TlsConfiguration::withExtraCertificates(standIn.caCertificatePath())})
        {
            // Puts the rig in a restored state with permissions granted before any view model
            // reads it.
            rig.finishRestore(true);
            rig.appState->setHasRequiredPermissions(true);
        }

        ShellTestRig rig;
        FakeReportFetcher fetcher;
        ScreenshotReportCache cache;
        ScreenshotsServices services;
    };

    // Points the fixture's media addresses at a path on the StandInService server, so every
    // thumbnail and viewer image is fetched from it.
    QString mediaBase() const
    {
        QUrl base = m_standIn.baseUrl();
        base.setPath(QStringLiteral("/media/2026-03-18"));
        return base.toString();
    }

    const QString area = QStringLiteral("screenshots");
    StandInService m_standIn;

private Q_SLOTS:
    void initTestCase()
    {
        // The graphics API has to be chosen before any Quick window is created, so it is set once,
        // here.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QVERIFY2(m_standIn.start(), qPrintable(m_standIn.errorString()));
    }

    // Restores the default palette so that a row's palette does not leak into the next row.
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    void everyStateInEveryPalette_data() { RootViewRendering::addPaletteRows(); }

    void everyStateInEveryPalette()
    {
        const auto [tag, compact] = RootViewRendering::startPaletteRow();

        Scene scene(m_standIn);
        ScreenServicesRig otherTabs(scene.rig);
        RootViewModel model(RootViewModel::Dependencies{
            *scene.rig.appState,
            scene.rig.sessionManager(),
            scene.rig.random,
            {otherTabs.tracker, otherTabs.summary, scene.services, otherTabs.settings,
             otherTabs.signIn.services, otherTabs.permissions},
            compact});
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, compact, QSize(460, 700));
        QVERIFY(view);
        QObject &root = *view->rootObject();

        // The failed fetch: the server's text and "Try Again".
        model.selectTab(static_cast<int>(MainTab::Screenshots));
        // Selecting the tab starts the fetch for today. The test waits until the fetcher holds it,
        // so that it can fail that exact request.
        QVERIFY(QTest::qWaitFor([&] { return !scene.fetcher.pending.isEmpty(); }));
        auto *screen = root.findChild<QQuickItem *>(QStringLiteral("screenshotsView"));
        QVERIFY(screen);
        auto *vm = screen->property("viewModel").value<ScreenshotsViewModel *>();
        QVERIFY(vm);
        auto *next = root.findChild<QQuickItem *>(QStringLiteral("nextDayButton"));
        // Today is selected, so moving forward is disabled and the button is drawn at 0.4 opacity.
        QVERIFY(!next->isEnabled());
        QCOMPARE(next->opacity(), 0.4);
        scene.fetcher.pending.first()->fail(APIError::serverError(503));
        // Gives the bindings time to react to the failure before visibility and text are read.
        QTest::qWait(100);
        QVERIFY(root.findChild<QQuickItem *>(QStringLiteral("tryAgainButton"))->isVisible());
        QCOMPARE(root.findChild<QQuickItem *>(QStringLiteral("errorMessage"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Server error (503)."));
        RootViewRendering::save(*view, area, QStringLiteral("error-") + tag);

        // A day without hours.
        scene.fetcher.immediateReport = ScreenshotReportFixture::day(0, mediaBase());
        vm->navigate(-1);
        QVERIFY(QTest::qWaitFor(
            [&] { return vm->content() == ScreenshotsViewModel::Content::Report; }));
        QTest::qWait(100);
        QVERIFY(root.findChild<QQuickItem *>(QStringLiteral("noScreenshots"))->isVisible());
        // One day back, forward is possible again, so the button is drawn at full opacity.
        QCOMPARE(next->opacity(), 1.0);
        RootViewRendering::save(*view, area, QStringLiteral("empty-") + tag);

        // A loaded day, thumbnails fetched over HTTPS from the stand-in.
        scene.fetcher.immediateReport = ScreenshotReportFixture::day(3, mediaBase());
        vm->navigate(-1);
        QVERIFY(QTest::qWaitFor([&] { return vm->hasHours(); }));
        // Waits for the count first; waiting for settled alone could pass on an empty tree. The
        // loads go over the network, hence the 15 s limit.
        QVERIFY(QTest::qWaitFor([&] { return imagesUnder(view->rootObject()).size() == 18; }));
        QVERIFY(QTest::qWaitFor([&] { return imagesSettled(view->rootObject()); }, 15000));
        const QList<ScreenshotImage *> thumbnails = imagesUnder(view->rootObject());
        QCOMPARE(thumbnails.size(), 18);
        // Of the 18 image items, the test expects exactly 15 to reach Ready.
        QCOMPARE(std::count_if(thumbnails.begin(), thumbnails.end(),
                               [](const ScreenshotImage *image) {
                                   return image->status() == ScreenshotImage::Status::Ready;
                               }),
                 15);
        // Three cards to a row.
        const QList<QQuickItem *> cards =
            itemsNamed(view->rootObject(), QStringLiteral("segmentCard"));
        // Cards in one column share an x position, so three distinct values mean three columns at
        // a width of 460.
        QSet<qreal> columns;
        for (const QQuickItem *card : cards)
            columns.insert(card->x());
        QCOMPARE(columns.size(), 3);
        QTest::qWait(100);
        RootViewRendering::save(*view, area, QStringLiteral("loaded-") + tag);

        // The viewer, over the window that opened it.
        vm->openSegment(0, 0);
        QVERIFY(QTest::qWaitFor([] { return viewerWindow() != nullptr; }));
        QQuickWindow *viewer = viewerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QCOMPARE(viewer->transientParent(), view.get());
        QCOMPARE(viewer->minimumSize(), QSize(360, 280));
        QVERIFY(QTest::qWaitFor([&] { return imagesSettled(viewer->contentItem()); }, 15000));
        ScreenshotImage *picture = imagesUnder(viewer->contentItem()).value(0);
        QVERIFY(picture);
        QCOMPARE(picture->status(), ScreenshotImage::Status::Ready);
        QCOMPARE(itemsNamed(viewer->contentItem(), QStringLiteral("viewerPosition"))
                     .value(0)
                     ->property("text")
                     .toString(),
                 QStringLiteral("1 / 2"));
        // On the first of two pictures, the "previous" arrow is drawn dimmed at 0.3.
        QCOMPARE(
            itemsNamed(viewer->contentItem(), QStringLiteral("viewerPrevious")).value(0)->opacity(),
            0.3);
        QTest::qWait(100);
        RootViewRendering::save(*viewer, area, QStringLiteral("viewer-") + tag);
        // Closes the viewer and waits for it to be hidden, so that the next row cannot find this
        // row's viewer.
        vm->closeViewer();
        QVERIFY(QTest::qWaitFor([] { return viewerWindow() == nullptr; }));
    }
};

QTEST_MAIN(TestScreenshotsRendering)
#include "TestScreenshotsRendering.moc"
