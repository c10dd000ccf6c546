/*
 * Exposes to QML the state behind the root view's banners, reading each value from
 * AppStateManager, SessionManager or PermissionService when asked, with no copy kept here. The
 * constructor relays the sources' change signals as its own. It also folds the three tracker
 * banners' signals into trackerBannersChanged, so hasTrackerBanners is read again when any of them
 * changes. The button actions write back to the same sources, whose signals then update the
 * banners.
 */
#include "ui/root/Banners.h"

#include "app/state/AppStateManager.h"
#include "platform/PermissionService.h"
#include "tracking/engine/SessionManager.h"

Banners::Banners(AppStateManager &appState, SessionManager &sessionManager, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_sessionManager(sessionManager)
{
    connect(&appState.keyringNotice(), &KeyringNotice::textChanged, this,
            &Banners::keyringNoticeChanged);
    connect(&appState.localDataAlerts(), &LocalDataAlerts::cannotSaveChanged, this,
            &Banners::cannotSaveLocalDataChanged);
    connect(&sessionManager, &SessionManager::screenRecordingPermissionLostChanged, this,
            &Banners::screenRecordingPermissionLostChanged);
    connect(&sessionManager, &SessionManager::crossDayAutoCompletedProjectChanged, this,
            &Banners::crossDayProjectChanged);
    // These connect this object's own signals to one another. The keyring notice is not a tracker
    // banner, so it is left out.
    for (const auto change :
         {&Banners::cannotSaveLocalDataChanged, &Banners::screenRecordingPermissionLostChanged,
          &Banners::crossDayProjectChanged})
        connect(this, change, this, &Banners::trackerBannersChanged);
}

QString Banners::keyringNotice() const
{
    return m_appState.keyringNotice().text();
}

void Banners::dismissKeyringNotice()
{
    m_appState.keyringNotice().dismiss();
}

bool Banners::cannotSaveLocalData() const
{
    return m_appState.localDataAlerts().cannotSave();
}

QString Banners::cannotSaveTitle()
{
    return LocalDataAlerts::cannotSaveMessage();
}

QString Banners::cannotSaveText() const
{
    return m_appState.localDataAlerts().cannotSaveText();
}

bool Banners::screenRecordingPermissionLost() const
{
    return m_sessionManager.screenRecordingPermissionLost();
}

QString Banners::screenCaptureLostText()
{
    return PermissionService::screenCaptureLostText();
}

bool Banners::canAskForScreenRecording()
{
    return PermissionService::canAskForScreenRecording();
}

bool Banners::askForScreenRecording()
{
    return PermissionService::openScreenRecordingSettings();
}

void Banners::dismissScreenRecordingBanner()
{
    m_sessionManager.setScreenRecordingPermissionLost(false);
}

bool Banners::hasCrossDayProject() const
{
    return m_sessionManager.crossDayAutoCompletedProject().has_value();
}

QString Banners::crossDayProjectName() const
{
    // With no waiting project the name is empty, so the optional is never dereferenced while
    // empty.
    if (!hasCrossDayProject())
        return {};
    return m_sessionManager.crossDayAutoCompletedProject()->name;
}

bool Banners::hasTrackerBanners() const
{
    return cannotSaveLocalData() || screenRecordingPermissionLost() || hasCrossDayProject();
}

void Banners::startNewSessionAfterMidnight()
{
    if (!m_sessionManager.crossDayAutoCompletedProject())
        return;
    // Taken as a copy, so the project outlives the clear that follows.
    const RemoteProject project = *m_sessionManager.crossDayAutoCompletedProject();
    m_sessionManager.clearCrossDayAutoCompletedProject();
    m_sessionManager.startTracking(project);
}

void Banners::dismissCrossDayBanner()
{
    // Clearing fires crossDayProjectChanged through the constructor's relay, which hides the
    // banner.
    m_sessionManager.clearCrossDayAutoCompletedProject();
}
