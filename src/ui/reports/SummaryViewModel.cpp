/*
 * Drives the summary tab. load() asks the source for the selected period off the GUI thread,
 * applyLoad() turns the answer into figures and table rows, and followLiveSession() keeps the
 * running session's Ongoing row current. A generation counter lets only the newest load write, so
 * a late older answer is dropped. Each change records the session area first, so
 * sessionAreaChanged fires only on a real switch, after figuresChanged.
 */
#include "ui/reports/SummaryViewModel.h"

#include "foundation/Clock.h"
#include "tracking/engine/SessionManager.h"
#include "ui/reports/SummaryServices.h"
#include "ui/reports/SummarySource.h"

#include <QFutureWatcher>
#include <QLocale>

#include <algorithm>

namespace {

SummaryFigures::Period figuresPeriod(SummaryViewModel::Period period)
{
    // Anything other than Week maps to Today.
    return period == SummaryViewModel::Period::Week ? SummaryFigures::Period::Week
                                                    : SummaryFigures::Period::Today;
}

} // namespace

SummaryViewModel::SummaryViewModel(SummaryServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_rowModel(new SummaryRowModel(this))
{
    SessionManager &engine = services.sessionManager();
    // Starting, stopping or replacing the session rebuilds the Ongoing row.
    for (const auto signal :
         {&SessionManager::isTrackingChanged, &SessionManager::currentSessionChanged})
        connect(&engine, signal, this, &SummaryViewModel::followLiveSession);
    // Ticks go through m_elapsedNotice, which was built to call followLiveSession, rather than
    // straight to it.
    connect(&engine, &SessionManager::elapsedSecondsChanged, this,
            [this] { m_elapsedNotice.changed(); });
    // A session already running when the view model is made gets its row at once.
    followLiveSession();
}

SummaryViewModel::~SummaryViewModel() = default;

QString SummaryViewModel::periodLabel(Period period)
{
    return period == Period::Week ? QStringLiteral("This Week") : QStringLiteral("Today");
}

void SummaryViewModel::setPeriod(Period period)
{
    if (m_period == period)
        return;
    m_period = period;
    Q_EMIT periodChanged();
    load();
}

void SummaryViewModel::setShown(bool shown)
{
    // setShown reports whether the state changed, so the signal fires only on a real change.
    if (m_elapsedNotice.setShown(shown))
        Q_EMIT shownChanged();
}

QVariantList SummaryViewModel::periodOptions() const
{
    QVariantList options;
    for (const Period period : {Period::Today, Period::Week}) {
        options.append(QVariantMap{{QStringLiteral("value"), QVariant::fromValue(period)},
                                   {QStringLiteral("label"), periodLabel(period)}});
    }
    return options;
}

QString SummaryViewModel::totalText() const
{
    double total = 0.0;
    // Refused sessions stay in m_loadedRows for the table but add no time. The live session's
    // elapsed seconds go on top: 1800 and 600 loaded plus 300 live give 2700 seconds.
    for (const SQLiteStore::SessionSummaryRow &row : m_loadedRows) {
        if (!row.refused)
            total += row.totalSeconds;
    }
    if (hasLiveSession())
        total += m_services.sessionManager().elapsedSeconds();
    return SummaryFigures::formatDuration(total);
}

QString SummaryViewModel::sessionsText() const
{
    // Same rule as totalText: refused rows are left out, and the live session counts as one.
    const auto worked =
        std::count_if(m_loadedRows.cbegin(), m_loadedRows.cend(),
                      [](const SQLiteStore::SessionSummaryRow &row) { return !row.refused; });
    return QString::number(worked + (hasLiveSession() ? 1 : 0));
}

SummaryViewModel::SessionArea SummaryViewModel::sessionArea() const
{
    // While a load is pending, the spinner shows instead of the empty state or the table.
    if (m_loading)
        return SessionArea::Loading;
    // The Ongoing row counts here, so a running session alone shows the table.
    if (m_rowModel->rowCount() == 0)
        return SessionArea::Empty;
    return SessionArea::Table;
}

QString SummaryViewModel::emptyText() const
{
    return m_period == Period::Week ? QStringLiteral("No sessions this week")
                                    : QStringLiteral("No sessions today");
}

void SummaryViewModel::appeared()
{
    load();
}

void SummaryViewModel::load()
{
    // The new generation is taken first, so any older watcher that finishes later sees a mismatch
    // and leaves the state alone.
    const quint64 generation = ++m_generation;
    setLoading(true);
    // The range is fixed from the clock and zone at the moment the load starts.
    const SummaryFigures::DateRange range = SummaryFigures::dateRange(
        figuresPeriod(m_period), m_services.clock().now(), m_services.deviceZone());
    // The watcher goes with this view model, so an answer for a screen that is gone is never
    // heard.
    auto *watcher = new QFutureWatcher<SummaryLoadResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // The watcher is freed whether or not its answer is used.
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        if (watcher->future().resultCount() > 0)
            applyLoad(watcher->result());
        else
            setLoading(false); // no answer at all: the figures already shown stay
    });
    watcher->setFuture(m_services.source().load(range.start, range.end));
}

void SummaryViewModel::applyLoad(const SummaryLoadResult &result)
{
    // Captured before anything changes, so emitChangesSince can tell whether the area switched.
    const SessionArea previousArea = sessionArea();
    m_loadedRows = SummaryFigures::rowsWithTime(result.rows);
    m_averageActivity = SummaryFigures::averageActivity(result.segments);

    QList<SummaryRowModel::Row> table;
    table.reserve(m_loadedRows.size());
    // Table rows are built in newestFirst order, while m_loadedRows keeps its own order for the
    // figures.
    for (const SQLiteStore::SessionSummaryRow &row : SummaryFigures::newestFirst(m_loadedRows)) {
        // Listed, so the person finds the time the alert spoke of, but not counted as worked.
        table.append({startText(row.startedAt), row.projectName,
                      SummaryFigures::formatDuration(row.totalSeconds),
                      row.refused ? QStringLiteral("Not accepted") : QString()});
    }
    // The Ongoing row follows the finished ones, so it is taken off while they are replaced.
    m_rowModel->setOngoingRow(std::nullopt);
    m_rowModel->setFinishedRows(table);
    // Set directly, not through setLoading, so the area switch is judged once the rows and the
    // Ongoing row are back in place.
    m_loading = false;
    // Puts the Ongoing row back after the new finished rows.
    followLiveSession();
    Q_EMIT loadingChanged();
    emitChangesSince(previousArea);
}

void SummaryViewModel::followLiveSession()
{
    const SessionArea previousArea = sessionArea();
    std::optional<SummaryRowModel::Row> ongoing;
    if (hasLiveSession()) {
        const SessionManager &engine = m_services.sessionManager();
        const Session &session = *engine.currentSession();
        // A session with no intervals yet shows the current time as its start.
        const Timestamp started = session.intervals.isEmpty()
                                      ? m_services.clock().now()
                                      : session.intervals.constFirst().startedAt;
        // noteText stays empty, so the live row is never marked.
        ongoing = SummaryRowModel::Row{startText(started), session.projectName,
                                       SummaryFigures::formatDuration(engine.elapsedSeconds())};
    }
    m_rowModel->setOngoingRow(ongoing);
    emitChangesSince(previousArea);
}

void SummaryViewModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    const SessionArea previousArea = sessionArea();
    m_loading = loading;
    Q_EMIT loadingChanged();
    // Only a switch between the spinner and the content is announced.
    if (sessionArea() != previousArea)
        Q_EMIT sessionAreaChanged();
}

bool SummaryViewModel::hasLiveSession() const
{
    const SessionManager &engine = m_services.sessionManager();
    // Tracking without a current session counts as no live session.
    return engine.isTracking() && engine.currentSession().has_value();
}

QString SummaryViewModel::startText(Timestamp moment) const
{
    // The device's own language and zone, with a fixed pattern.
    return QLocale().toString(moment.toDateTime().toTimeZone(m_services.deviceZone()),
                              QStringLiteral("d MMM HH:mm"));
}

void SummaryViewModel::emitChangesSince(SessionArea previousArea)
{
    // Always fires, since the totals depend on both the loaded rows and the elapsed time.
    Q_EMIT figuresChanged();
    if (sessionArea() != previousArea)
        Q_EMIT sessionAreaChanged();
}
