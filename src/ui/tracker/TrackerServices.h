#pragma once

#include "ui/tracker/TrackerActiveViewModel.h"
#include "ui/tracker/TrackerIdleViewModel.h"

#include <QObject>
#include <QtQmlIntegration>

class AppStateManager;
class RandomSource;
class SessionManager;
class SettingsStore;
class TaskMenuConfigRefresh;

// What the tracker tab's screens work with, handed by the application to the root view, which has
// each screen's view model made here for the view that shows it. Lives as long as the
// application, so the task menu's refresh, which runs here, outlives the screen that asked for it.
class TrackerServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the tracker's services")

public:
    struct Dependencies
    {
        AppStateManager &appState;
        SessionManager &sessionManager;
        SettingsStore &settings;
        RandomSource &random;
        TaskMenuConfigRefresh &taskMenuRefresh;
    };

    explicit TrackerServices(Dependencies dependencies, QObject *parent = nullptr);

    AppStateManager &appState() const { return m_appState; }
    SessionManager &sessionManager() const { return m_sessionManager; }
    SettingsStore &settings() const { return m_settings; }
    RandomSource &random() const { return m_random; }
    TaskMenuConfigRefresh &taskMenuRefresh() const { return m_taskMenuRefresh; }

    // A screen's view model over these services, owned by the view that shows it.
    Q_INVOKABLE TrackerIdleViewModel *createIdleViewModel(QObject *view);
    Q_INVOKABLE TrackerActiveViewModel *createActiveViewModel(QObject *view);

private:
    AppStateManager &m_appState;
    SessionManager &m_sessionManager;
    SettingsStore &m_settings;
    RandomSource &m_random;
    TaskMenuConfigRefresh &m_taskMenuRefresh;
};
