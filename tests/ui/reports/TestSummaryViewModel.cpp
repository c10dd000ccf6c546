/*
 * Tests SummaryViewModel over the real session engine of ShellTestRig, with a FakeSummarySource
 * that records each load's range and waits to be answered. SummaryRig owns the rig, the services
 * (which take ownership of the fake source) and one view model. Tests call appeared or setPeriod
 * to ask for loads, answer them by index, and run the event loop so the continuation writes the
 * cards and the row model. The engine's test clock is moved with advance or set, and
 * updateLiveMetrics pushes the running session's time to the model.
 */
#include "app/shell/ShellTestRig.h"
#include "ui/reports/FakeSummarySource.h"
#include "ui/reports/SummaryRowModel.h"
#include "ui/reports/SummaryServices.h"
#include "ui/reports/SummaryViewModel.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Period = SummaryViewModel::Period;
using Area = SummaryViewModel::SessionArea;

// The services and the expected load bounds both use this zone, so the two agree.
const QTimeZone berlin("Europe/Berlin");
// EngineFixture's start, 2025-12-09 (a Tuesday) 09:00 in Berlin.
const double tuesdayMorning = EngineFixture::startSeconds;

// Same shape as the rendering test's helper: `seconds` long, beginning `hoursBefore` hours before
// the fixture's start, third field zero.
SQLiteStore::SessionSummaryRow finished(const char *name, double seconds, double hoursBefore)
{
    return {QString::fromLatin1(name), seconds, 0.0,
            Timestamp::fromSecondsSince1970(tuesdayMorning - hoursBefore * 3600)};
}

// The summary's services over the rig's real engine, with a source the test answers by hand.
struct SummaryRig
{
    SummaryRig() { rig.finishRestore(true); }

    ~SummaryRig()
    {
        if (rig.sessionManager().isTracking())
            rig.sessionManager().stopTracking(std::nullopt);
    }

    // Runs the continuation of an answered load.
    void answer(qsizetype load, SummaryLoadResult result)
    {
        source->answer(load, std::move(result));
        // Runs the event loop so the answered load's continuation reaches the model before the
        // caller checks it.
        QCoreApplication::processEvents();
    }

    // Finished rows first, then the ongoing row if there is one, the order in which the table
    // shows them.
    QList<SummaryRowModel::Row> tableRows() const
    {
        QList<SummaryRowModel::Row> rows = model.rows()->finishedRows();
        if (model.rows()->ongoingRow())
            rows.append(*model.rows()->ongoingRow());
        return rows;
    }

    QList<bool> stripes() const
    {
        QList<bool> striped;
        SummaryRowModel &rows = *model.rows();
        // Reads StripedRole row by row through the model's own index and data, as a view would.
        for (int row = 0; row < rows.rowCount(); ++row)
            striped.append(rows.data(rows.index(row), SummaryRowModel::StripedRole).toBool());
        return striped;
    }

    void startTracking()
    {
        rig.sessionManager().startTracking(
            RemoteProject{QStringLiteral("p1"), QStringLiteral("Payroll")});
        QVERIFY(rig.sessionManager().isTracking());
    }

    ShellTestRig rig;
    // Created raw so the test keeps a handle; the `services` member below takes ownership.
    // Declared first, so it is set when `services` is built.
    FakeSummarySource *source = new FakeSummarySource;
    std::unique_ptr<SummaryServices> services = std::make_unique<SummaryServices>(
        SummaryServices::Dependencies{*rig.appState, rig.sessionManager(),
                                      std::unique_ptr<SummarySource>(source), rig.engine.clock, [] {
                                          return berlin;
                                      }});
    // Declared last, so it is built after the services it uses and destroyed before them.
    SummaryViewModel model{*services};
};

} // namespace

// The summary tab's decisions over the real engine: what each load asks for, what an answer
// shows, how the running session joins the figures and the table, and which of two overlapping
// loads may write.
class TestSummaryViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void loadsAskForTheSelectedPeriodOfTheDeviceZone()
    {
        SummaryRig rig;
        // Appearing asks for load 0 over today; choosing the week then asks for load 1.
        rig.model.appeared();
        rig.model.setPeriod(Period::Week);
        QCOMPARE(rig.source->loads.size(), 2);
        const auto day = [](int dayOfMonth) {
            return Timestamp::fromDateTime(QDate(2025, 12, dayOfMonth).startOfDay(berlin));
        };
        // Today runs from midnight in Berlin to the next midnight; the week runs from the Monday
        // before the Tuesday start to seven days later.
        QCOMPARE(rig.source->loads[0].from, day(9));
        QCOMPARE(rig.source->loads[0].to, day(10));
        QCOMPARE(rig.source->loads[1].from, day(8));
        QCOMPARE(rig.source->loads[1].to, day(15));
        // Choosing the period already shown starts nothing.
        rig.model.setPeriod(Period::Week);
        QCOMPARE(rig.source->loads.size(), 2);
    }

    void anAnswerFillsTheCardsAndTheTableNewestFirst()
    {
        SummaryRig rig;
        rig.model.appeared();
        QCOMPARE(rig.model.sessionArea(), Area::Loading);
        // The service refused one: listed as such, counted neither as time nor as a session.
        SQLiteStore::SessionSummaryRow refused = finished("Rejected", 1200, 2.5);
        refused.refused = true;
        rig.answer(0, {{finished("Payroll", 1800, 3), refused, finished("Nothing", 0, 2),
                        finished("Backwards", -40, 1.5), finished("Audit", 3700, 1)},
                       {3000, 40}});

        // The total comes from the rows, not the figures: 1800 + 3700 = 5500 s gives "1h 31m",
        // truncated to whole minutes. The zero and negative rows are dropped from the table and
        // the count, and so is the refused row's time.
        QVERIFY(!rig.model.loading());
        QCOMPARE(rig.model.sessionArea(), Area::Table);
        QCOMPARE(rig.model.totalText(), QStringLiteral("1h 31m"));
        QCOMPARE(rig.model.sessionsText(), QStringLiteral("2"));
        QCOMPARE(rig.model.averageText(), QStringLiteral("75%"));
        // Newest first: Audit began 1 h before the start, Rejected 2.5 h, Payroll 3 h; 3700 s
        // shows as "1h 1m".
        QCOMPARE(rig.tableRows(),
                 (QList<SummaryRowModel::Row>{{"9 Dec 08:00", "Audit", "1h 1m"},
                                              {"9 Dec 06:30", "Rejected", "20m", "Not accepted"},
                                              {"9 Dec 06:00", "Payroll", "30m"}}));
        // Stripes alternate from the first row, which has none.
        QCOMPARE(rig.stripes(), (QList{false, true, false}));
    }

    void emptyPeriodsSayWhichPeriodIsEmpty_data()
    {
        QTest::addColumn<Period>("period");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << Period::Today << "No sessions today";
        QTest::newRow("this week") << Period::Week << "No sessions this week";
    }

    void emptyPeriodsSayWhichPeriodIsEmpty()
    {
        QFETCH(Period, period);
        QFETCH(QString, text);
        SummaryRig rig;
        rig.model.setPeriod(period);
        rig.model.appeared();
        // Answers the load asked for last, the one for the chosen period.
        rig.answer(rig.source->loads.size() - 1, {{finished("Nothing", 0, 1)}, {500, 0}});
        // A row of zero seconds alone counts as nothing, so the empty state shows, and the total
        // stays "0m" even though the figures hold 500.
        QCOMPARE(rig.model.sessionArea(), Area::Empty);
        QCOMPARE(rig.model.emptyText(), text);
        QCOMPARE(rig.model.totalText(), QStringLiteral("0m"));
        QCOMPARE(rig.model.sessionsText(), QStringLiteral("0"));
        QCOMPARE(rig.model.averageText(), QStringLiteral("0%"));
    }

    void hiddenScreenCatchesUpWhenShown_data()
    {
        QTest::addColumn<bool>("stopsWhileHidden");
        QTest::newRow("a minute passes") << false;
        QTest::newRow("tracking stops") << true;
    }

    // Hidden, the running row stands still; shown, it is current at once. A session that ends
    // while hidden leaves the table at once, as it would in view.
    void hiddenScreenCatchesUpWhenShown()
    {
        QFETCH(bool, stopsWhileHidden);
        SummaryRig rig;
        rig.model.appeared();
        // An empty answer ends the first load, so the running session alone fills the table.
        rig.answer(0, {});
        rig.startTracking();
        SessionManager &engine = rig.rig.sessionManager();
        const auto shownDuration = [&rig] {
            const auto row = rig.model.rows()->ongoingRow();
            return row ? row->durationText : QString();
        };
        const QString before = shownDuration();
        // While hidden, the live metrics pushed below do not move the running row's duration.
        rig.model.setShown(false);
        rig.rig.engine.clock.advance(60.0);
        engine.updateLiveMetrics();
        QCOMPARE(shownDuration(), before);
        if (stopsWhileHidden)
            engine.stopTracking(std::nullopt);
        // Stopping while hidden still removes the running row at once.
        QCOMPARE(rig.model.rows()->rowCount(), stopsWhileHidden ? 0 : 1);

        rig.model.setShown(true);
        // Shown again, the row catches up to the 60 seconds the clock moved: "1m".
        QCOMPARE(shownDuration(), stopsWhileHidden ? QString() : QStringLiteral("1m"));
    }

    void theRunningSessionJoinsAfterTheFinishedRows_data()
    {
        QTest::addColumn<int>("finishedRows");
        QTest::newRow("alone") << 0;
        QTest::newRow("after three rows") << 3;
    }

    void theRunningSessionJoinsAfterTheFinishedRows()
    {
        QFETCH(int, finishedRows);
        SummaryRig rig;
        rig.model.appeared();
        SummaryLoadResult result;
        for (int row = 0; row < finishedRows; ++row)
            result.rows.append(finished("Earlier", 600, 3 - row));
        rig.answer(0, result);

        // Tracking starts 2 hours before the fixture's start, and the clock then moves 2 h 65 s,
        // so elapsed is at least 7260 s.
        rig.rig.engine.clock.set(Timestamp::fromSecondsSince1970(tuesdayMorning - 2 * 3600));
        rig.startTracking();
        rig.rig.engine.clock.advance(2 * 3600 + 65);
        rig.rig.sessionManager().updateLiveMetrics();

        QCOMPARE(rig.model.sessionArea(), Area::Table);
        QCOMPARE(rig.model.sessionsText(), QString::number(finishedRows + 1));
        const double elapsed = rig.rig.sessionManager().elapsedSeconds();
        QVERIFY(elapsed >= 2 * 3600 + 60);
        // With three rows the total is 1800 + elapsed, about 9065 s, so the running time is
        // counted in the total as well as in the count.
        QCOMPARE(rig.model.totalText(),
                 SummaryFigures::formatDuration(finishedRows * 600 + elapsed));
        QCOMPARE(rig.model.rows()->rowCount(), finishedRows + 1);
        QCOMPARE(rig.model.rows()->ongoingRow(),
                 (SummaryRowModel::Row{"9 Dec 07:00", "Payroll",
                                       SummaryFigures::formatDuration(elapsed)}));
        const QModelIndex ongoing = rig.model.rows()->index(finishedRows);
        QVERIFY(rig.model.rows()->data(ongoing, SummaryRowModel::OngoingRole).toBool());
        // The running row's stripe follows its index: index 3 after three rows is striped, and
        // index 0 alone is not.
        QCOMPARE(rig.model.rows()->data(ongoing, SummaryRowModel::StripedRole).toBool(),
                 finishedRows % 2 == 1);

        // The live row leaves at once when tracking stops; the table waits for the next load.
        rig.rig.sessionManager().stopTracking(std::nullopt);
        // Stopping removes only the running row; the finished rows stay until a later load
        // replaces them.
        QCOMPARE(rig.model.rows()->rowCount(), finishedRows);
        QCOMPARE(rig.model.sessionsText(), QString::number(finishedRows));
        QCOMPARE(rig.model.sessionArea(), finishedRows ? Area::Table : Area::Empty);
    }

    void onlyTheNewestOfOverlappingLoadsWrites_data()
    {
        QTest::addColumn<bool>("newestAnswersFirst");
        QTest::newRow("answers in reverse order") << true;
        QTest::newRow("answers in order") << false;
    }

    void onlyTheNewestOfOverlappingLoadsWrites()
    {
        QFETCH(bool, newestAnswersFirst);
        SummaryRig rig;
        rig.model.appeared();
        rig.model.setPeriod(Period::Week);
        // Load 0 is today's and load 1 is the week's; only the week's answer may write, since it
        // was asked for last.
        const SummaryLoadResult today{{finished("Today", 600, 1)}, {100, 10}};
        const SummaryLoadResult week{{finished("Week", 3600, 30), finished("Week", 3600, 50)},
                                     {3000, 40}};

        if (newestAnswersFirst) {
            // The newest answer ends the spinner at once, and the older answer that follows is
            // ignored.
            rig.answer(1, week);
            QVERIFY(!rig.model.loading());
            rig.answer(0, today);
        } else {
            rig.answer(0, today);
            // The older answer neither shows nor ends the spinner.
            QVERIFY(rig.model.loading());
            QCOMPARE(rig.model.sessionArea(), Area::Loading);
            QCOMPARE(rig.model.sessionsText(), QStringLiteral("0"));
            rig.answer(1, week);
        }
        QVERIFY(!rig.model.loading());
        QCOMPARE(rig.model.sessionsText(), QStringLiteral("2"));
        // The week's two rows of 3600 s give 7200 s, "2h 0m", whichever order the answers came in.
        QCOMPARE(rig.model.totalText(), QStringLiteral("2h 0m"));
        QCOMPARE(rig.model.averageText(), QStringLiteral("75%"));
        QCOMPARE(rig.model.rows()->finishedRows().constFirst().taskName, QStringLiteral("Week"));
    }

    void whileLoadingTheCardsKeepThePreviousFigures()
    {
        SummaryRig rig;
        rig.model.appeared();
        rig.answer(0, {{finished("Today", 600, 1)}, {}});
        QSignalSpy areas(&rig.model, &SummaryViewModel::sessionAreaChanged);
        // A new load switches the area to Loading, with exactly one change signal, while the cards
        // keep today's figures.
        rig.model.setPeriod(Period::Week);
        QCOMPARE(rig.model.sessionArea(), Area::Loading);
        QCOMPARE(areas.size(), 1);
        QCOMPARE(rig.model.sessionsText(), QStringLiteral("1"));
        // 600 s from today's single row shows as "10m".
        QCOMPARE(rig.model.totalText(), QStringLiteral("10m"));
    }

    void aLoadEndingWithoutAnAnswerKeepsWhatIsShown()
    {
        SummaryRig rig;
        rig.model.appeared();
        rig.answer(0, {{finished("Today", 600, 1)}, {}});
        rig.model.setPeriod(Period::Week);
        // Ends load 1 with no answer; loading stops and today's table and figures stay.
        rig.source->abandon(1);
        QCoreApplication::processEvents();
        QVERIFY(!rig.model.loading());
        QCOMPARE(rig.model.sessionArea(), Area::Table);
        QCOMPARE(rig.model.sessionsText(), QStringLiteral("1"));
    }

    void anAnswerAfterTheScreenIsGoneIsDropped()
    {
        SummaryRig rig;
        // A second view model over the same services, whose load is answered only after it is
        // destroyed.
        auto model = std::make_unique<SummaryViewModel>(*rig.services);
        model->appeared();
        QCOMPARE(rig.source->loads.size(), 1);
        model.reset();
        // Would run the continuation on a destroyed view model.
        rig.answer(0, {{finished("Late", 600, 1)}, {}});
        // The rig's own model never called appeared, so it asked for nothing and must still hold
        // no rows.
        QCOMPARE(rig.model.rows()->rowCount(), 0);
    }
};

// Builds the application object and runs the private slots; the .moc include is needed for the
// class defined in this file.
QTEST_MAIN(TestSummaryViewModel)
#include "TestSummaryViewModel.moc"
