/*
 * Renders the tracker tab through the real root view model and its QML, using the software
 * renderer, then checks sizes, colours, texts and pixel edges that only the QML can get wrong.
 * Each test builds a Scene, a RootViewModel from the Scene's dependencies, a QQmlEngine and a view
 * shown through RootViewRendering, in that order, so they are destroyed in reverse and the view
 * goes before the model it shows. Tests drive the session manager or the view models directly,
 * find items by objectName, wait for screens to swap and save PNGs along the way. cleanup puts the
 * global palette back after every row.
 */
#include "app/shell/ShellTestRig.h"
#include "ui/FieldReadability.h"
#include "ui/RootViewRendering.h"
#include "ui/ScreenServicesRig.h"
#include "ui/design/WD.h"
#include "ui/design/WDTextFit.h"
#include "ui/root/RootViewModel.h"
#include "ui/tracker/MotivationalPhrases.h"
#include "ui/tracker/TaskMenuConfigRefresh.h"
#include "ui/tracker/TrackerActiveViewModel.h"
#include "ui/tracker/TrackerIdleViewModel.h"
#include "ui/tracker/TrackerServices.h"

#include <QDir>
#include <QFont>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdlib>

// Registers the statically linked design and root QML modules so the engine can load their types
// without looking for plugin files.
Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

namespace {

// The config's project list gives the menu and the active hero a real name to show: selecting p1
// later must put "Website redesign" on the task line.
RemoteConfig demoConfig()
{
    RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
    config.projects = {{QStringLiteral("p1"), QStringLiteral("Website redesign")},
                       {QStringLiteral("p2"), QStringLiteral("Quarterly report")}};
    return config;
}

} // namespace

// Draws the tracker tab through the real root view, not tracking and tracking (with the target
// card turned and its form open), in every palette and both layouts, to PNG files a person can
// look at (build folder, rendered/tracker/), and checks what only the QML can get wrong.
class TestTrackerRendering : public QObject
{
    Q_OBJECT

private:
    // Members are initialised in declaration order, so rig must come first: refresh, services and
    // otherTabs are all built from its app state and session manager.
    struct Scene
    {
        // App state and session manager both get the same demo config;
        // startIsDimmedWithoutAConfiguration clears the app state's copy after this runs to get a
        // disabled Start.
        Scene()
        {
            rig.finishRestore(true);
            rig.appState->setHasRequiredPermissions(true);
            rig.appState->setRemoteConfig(demoConfig());
            rig.sessionManager().applyConfig(demoConfig());
        }

        // The compact flag picks the layout: rows tagged "popover" pass true and "window" rows
        // pass false.
        RootViewModel::Dependencies dependencies(bool compact)
        {
            return {*rig.appState,
                    rig.sessionManager(),
                    rig.random,
                    {services, otherTabs.summary, otherTabs.screenshots, otherTabs.settings,
                     otherTabs.signIn.services, otherTabs.permissions},
                    compact};
        }

        ShellTestRig rig;
        FakeRemoteConfigSource configSource;
        // refresh must be declared before services, which is constructed with it.
        TaskMenuConfigRefresh refresh{{*rig.appState, rig.sessionManager(), configSource, [] {
                                           return QString();
                                       }}};
        TrackerServices services{
            {*rig.appState, rig.sessionManager(), rig.engine.settings, rig.random, refresh}};
        ScreenServicesRig otherTabs{rig};
    };

    // Returns null when no item has that name, which the qWaitFor loops rely on to notice one
    // screen replacing another; the caller must have checked that the view loaded a root object.
    static QQuickItem *find(QQuickView &view, const char *name)
    {
        return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    // The largest step in any channel between the pixels two columns either side of x, along the
    // top rows of the item: where two layers meet with different colours, a visible edge.
    static int stepAcross(const QImage &image, const QQuickItem &item, int x)
    {
        // Scene coordinates are the window coordinates that index the grabbed image.
        const QPointF topLeft = item.mapToScene(QPointF(0, 0));
        int largest = 0;
        // Twelve rows, skipping the item's first two, where its own rounded border could add a
        // step.
        for (int y = int(topLeft.y()) + 2; y < int(topLeft.y()) + 14; ++y) {
            // Sampling two pixels either side of x, four apart, still catches an edge drawn
            // anti-aliased over one or two pixels.
            const QColor left = image.pixelColor(x - 2, y);
            const QColor right = image.pixelColor(x + 2, y);
            largest = std::max({largest, std::abs(left.red() - right.red()),
                                std::abs(left.green() - right.green()),
                                std::abs(left.blue() - right.blue())});
        }
        return largest;
    }

    // How sharply the brightness of the item's top rows bends between the given columns, as a
    // share of how much it changes there: a fade whose slope stops at once shows as a band. The
    // columns are averaged in fives, so the gradients' rounding does not count as a bend.
    static double sharpestBend(const QImage &image, const QQuickItem &item, int from, int to)
    {
        // The brightness of a column is the sum of red, green and blue over 12 rows and 5 columns,
        // divided by those 60 pixels, so it runs from 0 to 765.
        const int top = int(item.mapToScene(QPointF(0, 0)).y());
        auto brightness = [&](int x) {
            double sum = 0;
            for (int y = top + 2; y < top + 14; ++y) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const QColor colour = image.pixelColor(x + dx, y);
                    sum += colour.red() + colour.green() + colour.blue();
                }
            }
            return sum / 60;
        };
        const double change = std::abs(brightness(to) - brightness(from));
        // A change under 12 on that 0 to 765 scale counts as no fade at all, which also keeps the
        // division below away from a near-zero divisor.
        if (change < 12)
            return 0;
        constexpr int reach = 16;
        double sharpest = 0;
        // x stays reach pixels inside both ends so x plus or minus reach never leaves the span; a
        // span narrower than 32 runs no step and returns 0.
        for (int x = from + reach; x <= to - reach; ++x) {
            // A second difference: a straight ramp such as 100, 120, 140 gives 0, while a slope
            // that stops, 100, 120, 120, gives -20; with a change of 200 over the span that is a
            // bend of 0.1.
            const double bend = brightness(x + reach) - 2 * brightness(x) + brightness(x - reach);
            sharpest = std::max(sharpest, std::abs(bend) / change);
        }
        return sharpest;
    }

    // Every image lands in the tracker folder under the given name.
    static void save(QQuickView &view, const QString &name)
    {
        RootViewRendering::save(view, QStringLiteral("tracker"), name);
    }

    // The two controls under the hero share their row evenly, whichever label the first shows.
    static void verifyEqualControls(QQuickView &view, const char *first)
    {
        const QQuickItem *left = find(view, first);
        const QQuickItem *stop = find(view, "stopButton");
        QVERIFY(left && stop);
        // One pixel of slack absorbs layout rounding when the row is split in two.
        QVERIFY2(qAbs(left->width() - stop->width()) <= 1,
                 qPrintable(QStringLiteral("%1 %2 against Stop %3")
                                .arg(QLatin1String(first))
                                .arg(left->width())
                                .arg(stop->width())));
    }

private Q_SLOTS:
    // Must be set before any window exists; software rendering lets grabWindow produce pixels
    // without a GPU.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // The palette is global, so a row's palette would otherwise leak into the following tests.
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    // Each row supplies a paletteId and the compact flag.
    void bothScreensInEveryPalette_data() { RootViewRendering::addPaletteRows(); }

    void bothScreensInEveryPalette()
    {
        QFETCH(QString, paletteId);
        QFETCH(bool, compact);
        // Set before the view is created so the first frame already uses it.
        WD::setPalette(WDPalette::byID(paletteId));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        Scene scene;
        RootViewModel model(scene.dependencies(compact));
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, compact);
        QVERIFY(view);

        QQuickItem *start = find(*view, "startTrackingButton");
        QVERIFY(start);
        QVERIFY(start->isEnabled());
        QCOMPARE(start->opacity(), 1.0);
        QCOMPARE(start->height(), compact ? 38.0 : 42.0);
        QVERIFY(find(*view, "greeting")->property("text").toString().size() > 0);
        save(*view, QStringLiteral("idle-") + tag);

        // Selected before clicking so the new session carries that project's name.
        scene.rig.sessionManager().setSelectedProjectId(QStringLiteral("p1"));
        // Emits the QML button's clicked signal directly, without synthesising mouse events.
        QMetaObject::invokeMethod(start, "clicked");
        QVERIFY(scene.rig.sessionManager().isTracking());
        // Start swaps the idle screen for the active one; the extra 200 ms wait gives it time to
        // settle before sizes and pixels are read.
        QVERIFY(QTest::qWaitFor([&] { return find(*view, "trackerActiveView") != nullptr; }));
        QTest::qWait(200);
        QCOMPARE(find(*view, "taskName")->property("text").toString(),
                 QStringLiteral("Website redesign"));
        QCOMPARE(find(*view, "stopButton")->height(), compact ? 44.0 : 52.0);
        verifyEqualControls(*view, "pauseButton");
        // Kept to prove that pausing later leaves Stop exactly as wide.
        const qreal stopWidth = find(*view, "stopButton")->width();
        save(*view, QStringLiteral("active-") + tag);
        // The hero's art melts into the card: no edge where it begins.
        const QQuickItem *hero = find(*view, "activeHero");
        QVERIFY(hero);
        // The hero's right edge in window x, less the art's width, is where the art begins: a
        // right edge at 400 with artWidth 160 gives 240.
        const int artEdge = int(hero->mapToScene(QPointF(hero->width(), 0)).x() -
                                hero->property("artWidth").toReal());
        // Tolerates a step of up to 6 of 255 in any channel.
        QVERIFY2(stepAcross(view->grabWindow(), *hero, artEdge) <= 6,
                 qPrintable(QStringLiteral("a step of %1 where the art begins")
                                .arg(stepAcross(view->grabWindow(), *hero, artEdge))));
        // Nor a band where its leading fade ends.
        const double bend = sharpestBend(view->grabWindow(), *hero, artEdge,
                                         artEdge + int(hero->property("artWidth").toReal() * 0.9));
        // The popover's narrower art leaves its fade less room to ease.
        QVERIFY2(bend <= (compact ? 0.2 : 0.15),
                 qPrintable(QStringLiteral("a bend of %1 in the art's fade").arg(bend)));

        // Null if the QML item has no such view model or it is of another type, hence the check.
        auto *active = find(*view, "trackerActiveView")
                           ->property("viewModel")
                           .value<TrackerActiveViewModel *>();
        QVERIFY(active);
        // The waits after flipping the card and opening the form let them finish before each frame
        // is saved.
        active->pointerEntered();
        QTest::qWait(450);
        save(*view, QStringLiteral("active-flipped-") + tag);
        active->openTargetForm();
        QTest::qWait(250);
        save(*view, QStringLiteral("active-form-") + tag);
        // Readability is judged against the same palette this row draws with.
        const QStringList unreadable =
            FieldReadability::problems(view->contentItem(), WDPalette::byID(paletteId));
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
        // The open form holds exactly two fields.
        QCOMPARE(FieldReadability::fieldsIn(view->contentItem()).size(), 2);
        active->closeTargetForm();
        // Pausing through the session manager, not the UI, must still swap Pause for Resume on
        // screen.
        scene.rig.sessionManager().pauseTracking();
        QVERIFY(QTest::qWaitFor([&] { return find(*view, "resumeButton") != nullptr; }));
        verifyEqualControls(*view, "resumeButton");
        QCOMPARE(find(*view, "stopButton")->width(), stopWidth);
        save(*view, QStringLiteral("active-paused-") + tag);
        // The test ends with tracking stopped and the idle screen back.
        scene.rig.sessionManager().stopTracking(std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return find(*view, "trackerIdleView") != nullptr; }));
    }

    void everyGreetingShownWhole_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("popover") << true;
        QTest::newRow("window") << false;
    }

    // Every greeting of the table as the hero draws it at the usual width: whole, within two
    // lines, and no smaller than that needs.
    void everyGreetingShownWhole()
    {
        QFETCH(bool, compact);
        Scene scene;
        RootViewModel model(scene.dependencies(compact));
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, compact);
        QVERIFY(view);
        auto *idle =
            find(*view, "trackerIdleView")->property("viewModel").value<TrackerIdleViewModel *>();
        QQuickItem *greeting = find(*view, "greeting");
        QVERIFY(idle && greeting);
        // The greeting's full size: bold, 18 px in the popover, 24 px in the window.
        QFont font(WD::fontFamily());
        font.setWeight(QFont::Bold);
        font.setPixelSize(compact ? 18 : 24);
        const QStringList &greetings = MotivationalPhrases::idle();
        for (qsizetype index = 0; index < greetings.size(); ++index) {
            // Puts the fraction in the middle of the index's share of the range: index 3 of 50
            // gives 0.07, clear of the edges where rounding could pick a neighbour; the comparison
            // below proves the greeting for that index was chosen.
            scene.rig.random.setFraction((double(index) + 0.5) / double(greetings.size()));
            // Called after each new fraction so the idle model picks its greeting again.
            idle->appeared();
            const QString text = greetings.at(index);
            QCOMPARE(greeting->property("text").toString(), text);
            QVERIFY2(!greeting->property("truncated").toBool(), qPrintable(text));
            QVERIFY2(greeting->property("lineCount").toInt() <= 2, qPrintable(text));
            const int shownSize = greeting->property("font").value<QFont>().pixelSize();
            // When shrunk, one pixel more must no longer fit in two lines at the item's width, so
            // the text is never smaller than it needs to be.
            if (shownSize < font.pixelSize()) {
                QFont larger = font;
                larger.setPixelSize(shownSize + 1);
                QVERIFY2(!WDTextFit::fits(text, larger, greeting->width(), 2), qPrintable(text));
            }
        }
    }

    void targetFieldShowsWhatTheModelKeeps_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Each row names the field's objectName, the keys typed and the text both field and model
        // must end up holding.
        const struct
        {
            const char *tag, *field, *typed, *shown;
        } rows[] = {{"a third digit", "hoursField", "123", "12"},
                    {"a letter after a digit", "minutesField", "5a", "5"},
                    {"above the maximum", "hoursField", "30", "24"},
                    {"letters only", "minutesField", "ab", "0"}};
        for (const auto &row : rows)
            QTest::newRow(row.tag)
                << QString::fromLatin1(row.field) << QString::fromLatin1(row.typed)
                << QString::fromLatin1(row.shown);
    }

    void targetFieldShowsWhatTheModelKeeps()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Scene scene;
        RootViewModel model(scene.dependencies(true));
        // Tracking starts before the view exists, so the active screen is the first one shown.
        scene.rig.sessionManager().startTracking(std::nullopt);
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, true);
        QVERIFY(view);
        auto *active = find(*view, "trackerActiveView")
                           ->property("viewModel")
                           .value<TrackerActiveViewModel *>();
        active->openTargetForm();
        QVERIFY(QTest::qWaitFor([&] { return find(*view, qPrintable(field)) != nullptr; }));
        auto *digits =
            find(*view, qPrintable(field))->findChild<QQuickItem *>(QStringLiteral("digits"));
        QVERIFY(digits);
        // Focus first, then select everything, so the typed keys replace the field's current value
        // instead of adding to it.
        digits->forceActiveFocus();
        QMetaObject::invokeMethod(digits, "selectAll");
        for (const QChar character : typed)
            QTest::keyClick(view.get(), character.toLatin1());
        QCOMPARE(digits->property("text").toString(), shown);
        // Field and model must agree: the model's text for the same field is compared with what is
        // shown.
        const QString kept =
            field == QLatin1String("hoursField") ? active->hoursText() : active->minutesText();
        QCOMPARE(kept, shown);
        scene.rig.sessionManager().stopTracking(std::nullopt);
    }

    void pausedShowsResumeAndDimsTheClock()
    {
        Scene scene;
        RootViewModel model(scene.dependencies(true));
        // No task: the session has no name, so no name line.
        scene.rig.sessionManager().startTracking(std::nullopt);
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, true);
        QVERIFY(view);
        QVERIFY(find(*view, "pauseButton"));
        QVERIFY(!find(*view, "taskName")->isVisible());
        // Running, the clock is plain white.
        QCOMPARE(find(*view, "clock")->property("color").value<QColor>(), QColor(Qt::white));

        scene.rig.sessionManager().pauseTracking();
        QVERIFY(QTest::qWaitFor([&] { return find(*view, "resumeButton") != nullptr; }));
        QCOMPARE(find(*view, "resumeButton")->property("text").toString(),
                 QStringLiteral("Resume"));
        // Paused, it is dimmed to 0.65 alpha; alphaF returns a float, hence the float literal.
        QCOMPARE(find(*view, "clock")->property("color").value<QColor>().alphaF(), 0.65f);
        scene.rig.sessionManager().stopTracking(std::nullopt);
    }

    void startIsDimmedWithoutAConfiguration()
    {
        Scene scene;
        // Cleared after the Scene constructor set it and before the model is built from the app
        // state.
        scene.rig.appState->setRemoteConfig(std::nullopt);
        RootViewModel model(scene.dependencies(true));
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, true);
        QVERIFY(view);
        QQuickItem *start = find(*view, "startTrackingButton");
        QVERIFY(!start->isEnabled());
        QCOMPARE(start->opacity(), 0.5);
        QVERIFY(!find(*view, "statusLine")->isVisible());
    }

    void windowShownAgainShowsTheCurrentClock_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }

    // The clock stands still while its window is put away and is current as soon as it is back.
    void windowShownAgainShowsTheCurrentClock()
    {
        QFETCH(bool, minimise);
        Scene scene;
        RootViewModel model(scene.dependencies(false));
        // Here engine is the session manager; the QML engine is named qml.
        SessionManager &engine = scene.rig.sessionManager();
        engine.startTracking(std::nullopt);
        QQmlEngine qml;
        const auto view = RootViewRendering::show(qml, model, false);
        QVERIFY(view);
        // Advances the fake clock, pushes the new time through updateLiveMetrics and reads what
        // the clock shows.
        const auto clockAfter = [&](int seconds) {
            scene.rig.engine.clock.advance(seconds);
            engine.updateLiveMetrics();
            return find(*view, "clock")->property("text").toString();
        };
        QCOMPARE(clockAfter(1), QStringLiteral("00:00:01"));
        minimise ? view->showMinimized() : view->hide();
        // Polled, since the window system can apply the change later.
        QTRY_VERIFY(view->visibility() == (minimise ? QWindow::Minimized : QWindow::Hidden));
        // Five more seconds pass while the window is away, yet the text stays at one second.
        QCOMPARE(clockAfter(5), QStringLiteral("00:00:01"));
        view->showNormal();
        // Back on screen, it shows all six seconds without another advance or update.
        QCOMPARE(find(*view, "clock")->property("text").toString(), QStringLiteral("00:00:06"));
        engine.stopTracking(std::nullopt);
    }

    void clockKeepsItsWidthFromSecondToSecond()
    {
        Scene scene;
        RootViewModel model(scene.dependencies(true));
        scene.rig.sessionManager().startTracking(std::nullopt);
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, true);
        QVERIFY(view);
        QQuickItem *clock = find(*view, "clock");
        // Text is set straight on the item; equal widths for 11:11:11 and 00:00:00 mean every
        // digit takes the same room, so the clock does not jitter as it ticks.
        clock->setProperty("text", QStringLiteral("11:11:11"));
        const qreal narrow = clock->implicitWidth();
        clock->setProperty("text", QStringLiteral("00:00:00"));
        QCOMPARE(clock->implicitWidth(), narrow);
        scene.rig.sessionManager().stopTracking(std::nullopt);
    }
};

// Creates an application object able to show windows; the moc include is needed because Q_OBJECT
// sits in a .cpp file.
QTEST_MAIN(TestTrackerRendering)
#include "TestTrackerRendering.moc"
