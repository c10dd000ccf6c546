#pragma once

#include "app/shell/ShellTestRig.h"
#include "ui/ScreenServicesRig.h"
#include "ui/root/RootViewModel.h"

// A signed-in employee with one project and every tab's services, behind the popover's root view
// model; `startTracking()` runs a session on the project.
struct SignedInScene
{
    SignedInScene()
    {
        rig.finishRestore(true);
        rig.appState->setHasRequiredPermissions(true);
        rig.appState->setRemoteConfig(config());
        rig.sessionManager().applyConfig(config());
    }

    static RemoteConfig config()
    {
        RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
        config.projects = {{QStringLiteral("p1"), QStringLiteral("Website redesign")}};
        return config;
    }

    void startTracking() { rig.sessionManager().startTracking(config().projects.first()); }

    ShellTestRig rig;
    ScreenServicesRig screens{rig};
    RootViewModel model{{*rig.appState, rig.sessionManager(), rig.random, screens.screens(), true}};
};
