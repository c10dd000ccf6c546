#pragma once

#include "api/APIError.h"
#include "api/report/ScreenshotReportCache.h"
#include "app/shell/ShellTestRig.h"
#include "platform/PermissionService.h"
#include "ui/SignInServicesRig.h"
#include "ui/design/ThemeManager.h"
#include "ui/design/WD.h"
#include "ui/reports/FakeSummarySource.h"
#include "ui/reports/ScreenshotsServices.h"
#include "ui/reports/SummaryServices.h"
#include "ui/root/ScreenServices.h"
#include "ui/settings/LogoutCompletion.h"
#include "ui/settings/SettingsServices.h"
#include "ui/tracker/TaskMenuConfigRefresh.h"
#include "ui/tracker/TrackerServices.h"

#include <QString>

// What every tab of the root view works with, over the rig's state and engine, so that a test
// shows the screens as the application does: the tracker's greeting drawn and its task field
// filled, the summary waiting on a source the test may answer, the screenshots over a service
// that cannot be reached, the settings over the rig's stored names and the palette on screen, and
// the sign-in over a service that cannot be reached unless the test hands its own, and the
// permission checks over the platform's probe unless the test hands one.
struct ScreenServicesRig
{
    explicit ScreenServicesRig(ShellTestRig &rig, std::shared_ptr<PermissionProbe> probe = nullptr)
        : ScreenServicesRig(rig, *rig.appState, std::move(probe))
    {}

    ScreenServicesRig(ShellTestRig &rig, AppStateManager &state,
                      std::shared_ptr<PermissionProbe> probe = nullptr)
        : permissions(std::move(probe))
        , refresh({state, rig.sessionManager(), rig.configSource,
                   [] {
                       return QString();
                   }})
        , tracker({state, rig.sessionManager(), rig.engine.settings, rig.random, refresh})
        , summarySource(new FakeSummarySource)
        , summary({state,
                   rig.sessionManager(),
                   std::unique_ptr<SummarySource>(summarySource),
                   rig.engine.clock,
                   {}})
        , screenshots({state, rig.sessionManager(), reportCache, &unreachable,
                       [] { return std::optional<QString>(); }, rig.engine.clock})
        , theme(withShownPalette(rig.engine.settings), [](ThemeManager::Appearance) {})
        , logout(LogoutCompletion::Steps{[] {}, []() -> QCoro::Task<> { co_return; }, [] {},
                                         [] {
                                         }})
        , settings({state, rig.sessionManager(), theme, rig.engine.settings,
                    rig.engine.domainStorage, rig.random, logout, permissions})
    {}

    ScreenServices screens() { return screens(signIn.services); }
    ScreenServices screens(SignInServices &signInServices)
    {
        return {tracker, summary, screenshots, settings, signInServices, permissions};
    }

    PermissionService permissions;
    TaskMenuConfigRefresh refresh;
    TrackerServices tracker;
    FakeSummarySource *summarySource;
    SummaryServices summary;
    ScreenshotReportCache reportCache;
    ScreenshotsServices screenshots;
    ThemeManager theme;
    LogoutCompletion logout;
    SettingsServices settings;
    SignInServicesRig signIn;

private:
    static QCoro::Task<ScreenshotReport> unreachable(Timestamp)
    {
        throw APIError::network(QNetworkReply::HostNotFoundError, QStringLiteral("offline"));
        co_return {};
    }

    // The theme takes the stored palette at once; the test's palette stays the one shown.
    static SettingsStore &withShownPalette(SettingsStore &settings)
    {
        settings.setString(QString::fromLatin1(ThemeManager::settingsKey), WD::palette().id);
        return settings;
    }
};
