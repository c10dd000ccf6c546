/*
 * Draws the summary tab through the root view in each palette and layout, saves the pictures, and
 * checks layout facts that only the QML decides. Each test builds a Scene: a ShellTestRig,
 * SummaryServices over a FakeSummarySource, and a RootViewModel with the summary tab selected.
 * RootViewRendering then shows the scene. The test answers loads by hand through the fake source,
 * by index in the order they were asked for, so it decides when the spinner gives way to the empty
 * state or the table. Items are found by objectName by walking the item tree.
 */
#include "app/shell/ShellTestRig.h"
#include "ui/RootViewRendering.h"
#include "ui/ScreenServicesRig.h"
#include "ui/design/WD.h"
#include "ui/reports/FakeSummarySource.h"
#include "ui/reports/SummaryServices.h"
#include "ui/reports/SummaryViewModel.h"
#include "ui/root/RootViewModel.h"

#include <QDir>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links in the statically built QML modules, so the root view's QML types resolve without plugins
// loaded from disk.
Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

namespace {

// Builds a finished row of `seconds` length that began `hoursBefore` hours before the fixture's
// start, with the third field at zero; finished("x", 1500, 5) begins 5 × 3600 = 18000 seconds
// before EngineFixture::startSeconds.
SQLiteStore::SessionSummaryRow finished(const char *name, double seconds, double hoursBefore)
{
    return {QString::fromLatin1(name), seconds, 0.0,
            Timestamp::fromSecondsSince1970(EngineFixture::startSeconds - hoursBefore * 3600)};
}

} // namespace

// Draws the summary tab through the real root view, empty and loaded (with the running session's
// row), in every palette and both layouts, to PNG files a person can look at (build folder,
// rendered/summary/), and checks what only the QML can get wrong.
class TestSummaryRendering : public QObject
{
    Q_OBJECT

private:
    // Members are built in declaration order: the rig first, the other tabs' services from it,
    // then the constructor fills the services and the model. They are destroyed in reverse, so the
    // model goes before the services it refers to, and both go before the rig.
    struct Scene
    {
        explicit Scene(bool compact)
        {
            // Restores as a launch that finds a sign-in and grants permissions, so the root view
            // can reach its signed-in tabs.
            rig.finishRestore(true);
            rig.appState->setHasRequiredPermissions(true);
            // The raw pointer is taken before ownership moves into SummaryServices, so tests can
            // answer loads later; it lives as long as `services`.
            auto fake = std::make_unique<FakeSummarySource>();
            source = fake.get();
            // The zone callback fixes Berlin as the device zone, so period bounds and shown times
            // do not follow the machine running the test.
            services = std::make_unique<SummaryServices>(SummaryServices::Dependencies{
                *rig.appState, rig.sessionManager(), std::move(fake), rig.engine.clock, [] {
                    return QTimeZone("Europe/Berlin");
                }});
            // The summary tab gets the services under test; every other tab gets those of
            // ScreenServicesRig.
            model = std::make_unique<RootViewModel>(RootViewModel::Dependencies{
                *rig.appState,
                rig.sessionManager(),
                rig.random,
                {otherTabs.tracker, *services, otherTabs.screenshots, otherTabs.settings,
                 otherTabs.signIn.services, otherTabs.permissions},
                compact,
                false,
                {},
                &rig.engine.clock});
            // The summary tab is selected before any view exists, so the view opens on it.
            model->selectTab(static_cast<int>(MainTab::Summary));
        }

        ~Scene()
        {
            // Stops a session that a test started before the rig is torn down.
            if (rig.sessionManager().isTracking())
                rig.sessionManager().stopTracking(std::nullopt);
        }

        ShellTestRig rig;
        ScreenServicesRig otherTabs{rig};
        FakeSummarySource *source = nullptr;
        std::unique_ptr<SummaryServices> services;
        std::unique_ptr<RootViewModel> model;
    };

    // Every item below, through the item tree (a Repeater's rows have no object parent there).
    static QList<QQuickItem *> itemsBelow(QQuickItem *item)
    {
        QList<QQuickItem *> items;
        // Depth first: each child is listed just before its own descendants, and `find` returns
        // the first match in that order.
        for (QQuickItem *child : item->childItems()) {
            items.append(child);
            items.append(itemsBelow(child));
        }
        return items;
    }

    // Returns null when no item below `root` has that name.
    static QQuickItem *find(QQuickItem *root, const char *name)
    {
        for (QQuickItem *item : itemsBelow(root)) {
            if (item->objectName() == QLatin1String(name))
                return item;
        }
        return nullptr;
    }

    static QQuickItem *find(QQuickView &view, const char *name)
    {
        return find(view.rootObject(), name);
    }

    // Keeps the visible finished and ongoing rows and orders them top to bottom by scene position,
    // because the tree's order need not match the screen.
    static QList<QQuickItem *> visibleRows(QQuickView &view)
    {
        QList<QQuickItem *> rows;
        for (QQuickItem *item : itemsBelow(view.rootObject())) {
            const QString name = item->objectName();
            if ((name == u"summaryRow" || name == u"summaryOngoingRow") && item->isVisible())
                rows.append(item);
        }
        std::sort(rows.begin(), rows.end(), [&](QQuickItem *a, QQuickItem *b) {
            // mapToScene of the origin gives each row's top edge in scene coordinates.
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        return rows;
    }

    // Reads the `text` property of the item named `name` inside `item`, such as a row's task name.
    static QString text(QQuickItem *item, const char *name)
    {
        return find(item, name)->property("text").toString();
    }

    static void save(QQuickView &view, const QString &name)
    {
        // Files every picture of this test under the "summary" group.
        RootViewRendering::save(view, QStringLiteral("summary"), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The software renderer lets the view draw without a GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // A fixed United Kingdom English locale keeps the compared texts independent of the
        // machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    // The palette is set globally in each data row, so it is put back to pink after every test
    // function.
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    // The rows give the `paletteId` and `compact` columns fetched below.
    void emptyAndLoadedInEveryPalette_data() { RootViewRendering::addPaletteRows(); }

    void emptyAndLoadedInEveryPalette()
    {
        QFETCH(QString, paletteId);
        QFETCH(bool, compact);
        WD::setPalette(WDPalette::byID(paletteId));
        // The data row's tag names the saved pictures, such as "empty-" plus the tag.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        Scene scene(compact);
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, *scene.model, compact, QSize(460, 620));
        QVERIFY(view);
        QVERIFY(find(*view, "summaryView"));
        // Showing the view has asked for exactly one load, today's, and it stays unanswered so the
        // spinner can be checked.
        QCOMPARE(scene.source->loads.size(), 1);
        QVERIFY(find(*view, "summaryLoading")->isVisible());

        // Load 0 gets no rows and default figures, which the tab shows as its empty state.
        scene.source->answer(0, {});
        // QTRY spins the event loop, which lets the answered load's continuation reach the view.
        QTRY_VERIFY(find(*view, "summaryEmpty")->isVisible());
        QVERIFY(!find(*view, "summaryTable")->isVisible());
        QCOMPARE(find(*view, "summaryEmptyText")->property("text").toString(),
                 QStringLiteral("No sessions today"));
        save(*view, QStringLiteral("empty-") + tag);

        QQuickItem *week = find(*view, "pillSegmentThis Week");
        QVERIFY(week);
        // Emitting the segment's `clicked` selects the week, which asks for a second load with
        // index 1.
        QMetaObject::invokeMethod(week, "clicked");
        QCOMPARE(scene.source->loads.size(), 2);
        // The service refused one: it is listed, marked under its task.
        SQLiteStore::SessionSummaryRow refused =
            finished("Quarterly report with a rather long name", 1500, 5);
        refused.refused = true;
        // The refused row began 5 hours before the start, later than the others, so it heads the
        // finished rows; the long name tests truncation.
        scene.source->answer(1, {{finished("Payroll reconciliation", 5400, 30), refused,
                                  finished("Website redesign", 12 * 3600 + 300, 50)},
                                 {3000, 40}});
        // The running session joins after the finished rows, so the table holds four rows: three
        // answered plus the ongoing one.
        scene.rig.sessionManager().startTracking(
            RemoteProject{QStringLiteral("p1"), QStringLiteral("Support")});
        QTRY_COMPARE(visibleRows(*view).size(), 4);
        // Gives the view a moment to lay out before positions are read and the picture is saved.
        QTest::qWait(100);

        const QList<QQuickItem *> rows = visibleRows(*view);
        QCOMPARE(text(rows[0], "taskName"),
                 QStringLiteral("Quarterly report with a rather long name"));
        // The ongoing row sorts last, below every finished row.
        QCOMPARE(text(rows[3], "taskName"), QStringLiteral("Support"));
        QVERIFY(find(rows[3], "ongoingLabel")->isVisible());
        QVERIFY(!find(rows[0], "ongoingLabel")->isVisible());
        // Only the refused row carries the note; the accepted row after it has none.
        QCOMPARE(text(rows[0], "noteText"), QStringLiteral("Not accepted"));
        QVERIFY(find(rows[0], "noteText")->isVisible());
        QVERIFY(!find(rows[1], "noteText")->isVisible());
        // Every column stays inside its row, the task cut short rather than pushed out.
        for (QQuickItem *row : rows) {
            auto *duration = find(row, "durationText");
            // Maps the duration's right edge into row coordinates; with the long task name it must
            // still not pass the row's width.
            QVERIFY(duration->mapToItem(row, QPointF(duration->width(), 0)).x() <= row->width());
        }
        // Three sessions: two accepted finished rows plus the running one, because a refused row
        // counts as no session.
        QCOMPARE(find(*view, "statSessions")->property("value").toString(), QStringLiteral("3"));
        QCOMPARE(find(*view, "statAvgActivity")->property("value").toString(),
                 QStringLiteral("75%"));
        save(*view, QStringLiteral("loaded-") + tag);
    }

    // The table of a busy week is taller than the popover: it scrolls, and the tab's padding
    // stays around it at both ends.
    void aLongTableScrolls()
    {
        // Compact layout, in the default size that RootViewRendering::show gives.
        Scene scene(true);
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, *scene.model, true);
        QVERIFY(view);
        SummaryLoadResult week;
        // Thirty half-hour rows starting 1, 3, 5 … 59 hours before the start, enough to outgrow
        // the popover.
        for (int row = 0; row < 30; ++row)
            week.rows.append(finished("Session", 1800, 2.0 * row + 1));
        scene.source->answer(0, week);
        QTRY_COMPARE(visibleRows(*view).size(), 30);
        auto *tab = find(*view, "summaryTab");
        // Waits until the content is taller than 30 × 30 = 900, which shows the rows have been
        // laid out.
        QTRY_VERIFY(tab->property("contentHeight").toDouble() > 30 * 30);
        // Dragged to its end, the last row sits above the tab's bottom padding.
        tab->setProperty("contentY", tab->property("contentHeight").toDouble() +
                                         tab->property("bottomMargin").toDouble() - tab->height());
        // contentY = contentHeight + bottomMargin − height is the furthest the tab scrolls; for
        // content of 1200, a margin of 16 and a height of 600 that is 616.
        QTest::qWait(100);
        const QList<QQuickItem *> rows = visibleRows(*view);
        const double lastRowBottom =
            rows.constLast()->mapToItem(tab, QPointF(0, rows.constLast()->height())).y();
        // The last row's bottom, in tab coordinates, must end above the bottom margin, so the
        // margin stays visible under it.
        QVERIFY(lastRowBottom < tab->height() - tab->property("bottomMargin").toDouble());
        save(*view, QStringLiteral("long-compact"));
    }
};

// Builds the application object and runs the private slots; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSummaryRendering)
#include "TestSummaryRendering.moc"
