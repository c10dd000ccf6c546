/*
 * Holds the screenshots tab's dependencies for its view models and builds the default report fetch
 * over an API client. The fetch function and each running fetch hold the same service through
 * shared pointers, so the service lives as long as either does.
 */
#include "ui/reports/ScreenshotsServices.h"

#include "api/report/ScreenshotReportService.h"
#include "app/state/AppStateManager.h"
#include "tracking/engine/SessionManager.h"

#include <memory>

namespace {

// The service object stays alive in the coroutine's frame for as long as its fetch runs.
QCoro::Task<ScreenshotReport> fetchWith(std::shared_ptr<ScreenshotReportService> service,
                                        Timestamp date)
{
    co_return co_await service->fetch(date);
}

} // namespace

ScreenshotsServices::ScreenshotsServices(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_appState(dependencies.appState)
    , m_sessionManager(dependencies.sessionManager)
    , m_reportCache(dependencies.reportCache)
    , m_fetchReport(std::move(dependencies.fetchReport))
    , m_currentDomain(std::move(dependencies.currentDomain))
    , m_clock(dependencies.clock)
    , m_imageLoader(std::move(dependencies.tls))
{}

ScreenshotsServices::FetchReport ScreenshotsServices::fetchingFrom(APIClient &api)
{
    auto service = std::make_shared<ScreenshotReportService>(api);
    return [service](Timestamp date) {
        return fetchWith(service, date);
    };
}

ScreenshotsViewModel *ScreenshotsServices::createViewModel(QObject *view)
{
    // The view becomes the parent, so the model is deleted with it, while it keeps a reference to
    // these longer-lived services.
    return new ScreenshotsViewModel(*this, view);
}
