#pragma once

#include "app/shell/ShellTestRig.h"
#include "ui/tracker/TaskMenuConfigRefresh.h"
#include "ui/tracker/TrackerServices.h"

#include <QString>

// What the tracker tab works with, so that the root view's pictures show its screens as the
// application does: the greeting drawn, the task field filled.
struct RootTrackerParts
{
    explicit RootTrackerParts(ShellTestRig &rig)
        : refresh({*rig.appState, rig.sessionManager(), rig.configSource,
                   [] {
                       return QString();
                   }})
        , services({*rig.appState, rig.sessionManager(), rig.engine.settings, rig.random, refresh})
    {}

    TaskMenuConfigRefresh refresh;
    TrackerServices services;
};
