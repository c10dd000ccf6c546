#pragma once

#include "ui/reports/SummaryViewModel.h"

#include <QObject>
#include <QTimeZone>
#include <QtQmlIntegration>

#include <functional>
#include <memory>

class AppStateManager;
class Clock;
class SessionManager;
class SummarySource;

// What the summary tab works with, handed by the application to the root view, which has the
// tab's view model made here for the view that shows it. Lives as long as the application.
class SummaryServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the services of the summary tab")

public:
    struct Dependencies
    {
        AppStateManager &appState;
        SessionManager &sessionManager;
        // Reads the store away from the GUI thread.
        std::unique_ptr<SummarySource> source;
        const Clock &clock;
        // The device's zone, whose calendar days and weeks the summary counts; the system's
        // when not given.
        std::function<QTimeZone()> deviceZone;
    };

    explicit SummaryServices(Dependencies dependencies, QObject *parent = nullptr);
    ~SummaryServices() override;

    AppStateManager &appState() const { return m_appState; }
    SessionManager &sessionManager() const { return m_sessionManager; }
    SummarySource &source() const { return *m_source; }
    const Clock &clock() const { return m_clock; }
    QTimeZone deviceZone() const;

    // The tab's view model over these services, owned by the view that shows it.
    Q_INVOKABLE SummaryViewModel *createViewModel(QObject *view);

private:
    AppStateManager &m_appState;
    SessionManager &m_sessionManager;
    std::unique_ptr<SummarySource> m_source;
    const Clock &m_clock;
    std::function<QTimeZone()> m_deviceZone;
};
