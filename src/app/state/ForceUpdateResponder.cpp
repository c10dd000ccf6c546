/*
 * Acts on each forced-update evaluation by handing a forced update to the engine. When asked to
 * surface, it brings the application forward and shows the main window through the state's hook,
 * or else through the first-window fallback.
 */
#include "app/state/ForceUpdateResponder.h"

#include "app/state/AppStateManager.h"
#include "app/state/TrackingEngineControl.h"

ForceUpdateResponder::ForceUpdateResponder(AppStateManager &state, TrackingEngineControl &engine,
                                           WindowHooks hooks)
    : m_state(state)
    , m_engine(engine)
    , m_hooks(std::move(hooks))
{}

bool ForceUpdateResponder::operator()(bool force, bool shouldSurface) const
{
    if (!force)
        return false;
    // Runs on every forced evaluation, whether it surfaces or not.
    m_engine.handleForceUpdateRequired();
    if (!shouldSurface)
        return false;
    if (m_hooks.activateApplication)
        m_hooks.activateApplication();
    if (m_state.surfaceMainWindowAction) {
        m_state.surfaceMainWindowAction();
        return true;
    }
    // False when neither window hook is set.
    return m_hooks.raiseFirstMainWindow && m_hooks.raiseFirstMainWindow();
}

void ForceUpdateResponder::install(AppStateManager &state, TrackingEngineControl &engine,
                                   WindowHooks hooks)
{
    state.onForceUpdateEvaluated = ForceUpdateResponder(state, engine, std::move(hooks));
}
