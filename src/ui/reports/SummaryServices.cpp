/*
 * Holds the summary tab's dependencies, owning the source and the zone callback, and builds view
 * models over itself.
 */
#include "ui/reports/SummaryServices.h"

#include "app/state/AppStateManager.h"
#include "tracking/engine/SessionManager.h"
#include "ui/reports/SummarySource.h"

SummaryServices::SummaryServices(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_appState(dependencies.appState)
    , m_sessionManager(dependencies.sessionManager)
    , m_source(std::move(dependencies.source))
    , m_clock(dependencies.clock)
    , m_deviceZone(std::move(dependencies.deviceZone))
{
    // source() dereferences this pointer without a check.
    Q_ASSERT(m_source);
}

SummaryServices::~SummaryServices() = default;

QTimeZone SummaryServices::deviceZone() const
{
    // The zone is read afresh on every call.
    return m_deviceZone ? m_deviceZone() : QTimeZone::systemTimeZone();
}

SummaryViewModel *SummaryServices::createViewModel(QObject *view)
{
    // The view becomes the Qt parent, so the view model is deleted with it.
    return new SummaryViewModel(*this, view);
}
