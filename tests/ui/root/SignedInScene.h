/*
 * Builds a signed-in engine whose remote config holds one project, then the tracker tab's config
 * refresh, its services, and a root view model over them. Members are declared so that each is
 * built from those above it. The constructor applies the config to both the app state and the
 * session manager, so the project is known before startTracking runs a session on it.
 */
#pragma once

#include "app/shell/ShellTestRig.h"
#include "ui/root/RootViewModel.h"
#include "ui/tracker/TaskMenuConfigRefresh.h"
#include "ui/tracker/TrackerServices.h"

// A signed-in employee with one project and the tracker tab's services, behind the popover's
// root view model; `startTracking()` runs a session on the project.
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
        // Starts from the fixture's config and replaces the project list with a single project.
        RemoteConfig config = EngineFixture::config(QStringLiteral("ask"), false);
        config.projects = {{QStringLiteral("p1"), QStringLiteral("Website redesign")}};
        return config;
    }

    // Each call builds the config afresh, so the first project is always the one set in config().
    void startTracking() { rig.sessionManager().startTracking(config().projects.first()); }

    ShellTestRig rig;
    TaskMenuConfigRefresh refresh{{*rig.appState, rig.sessionManager(), rig.configSource, [] {
                                       return QString();
                                   }}};
    TrackerServices services{
        {*rig.appState, rig.sessionManager(), rig.engine.settings, rig.random, refresh}};
    RootViewModel model{
        {*rig.appState, rig.sessionManager(), rig.random, true, false, {}, nullptr, &services}};
};
