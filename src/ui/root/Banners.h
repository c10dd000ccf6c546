#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

class AppStateManager;
class SessionManager;

// The banners and notices over the root view's screens, while their cause lasts: the keyring's
// trouble with the sign-in, writes that do not land, the screen that can no longer be read, and a
// session ended at midnight that may go on as a new one.
class Banners : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root view's model has the banners")
    // A line about the keyring's trouble with the sign-in; empty while there is none.
    Q_PROPERTY(QString keyringNotice READ keyringNotice NOTIFY keyringNoticeChanged)
    // The banner of writes that do not land, while they do not.
    Q_PROPERTY(bool cannotSaveLocalData READ cannotSaveLocalData NOTIFY cannotSaveLocalDataChanged)
    Q_PROPERTY(QString cannotSaveTitle READ cannotSaveTitle CONSTANT)
    Q_PROPERTY(QString cannotSaveText READ cannotSaveText NOTIFY cannotSaveLocalDataChanged)
    Q_PROPERTY(bool screenRecordingPermissionLost READ screenRecordingPermissionLost NOTIFY
                   screenRecordingPermissionLostChanged)
    Q_PROPERTY(QString screenCaptureLostText READ screenCaptureLostText CONSTANT)
    // Whether the screen grant can be asked for again from the banner (the desktop's
    // screen-sharing dialog on Wayland), as it stands when the banner shows.
    Q_PROPERTY(bool canAskForScreenRecording READ canAskForScreenRecording NOTIFY
                   screenRecordingPermissionLostChanged)
    Q_PROPERTY(bool hasCrossDayProject READ hasCrossDayProject NOTIFY crossDayProjectChanged)
    Q_PROPERTY(QString crossDayProjectName READ crossDayProjectName NOTIFY crossDayProjectChanged)
    // Whether any of the tracker tab's banners is due (writes, screen, midnight): the band that
    // holds them shows by this fact, never by its children, which read hidden while it is.
    Q_PROPERTY(bool hasTrackerBanners READ hasTrackerBanners NOTIFY trackerBannersChanged)

public:
    Banners(AppStateManager &appState, SessionManager &sessionManager, QObject *parent = nullptr);

    QString keyringNotice() const;
    bool cannotSaveLocalData() const;
    static QString cannotSaveTitle();
    QString cannotSaveText() const;
    bool screenRecordingPermissionLost() const;
    static QString screenCaptureLostText();
    static bool canAskForScreenRecording();
    bool hasCrossDayProject() const;
    QString crossDayProjectName() const;
    bool hasTrackerBanners() const;

    // The close button of the keyring's line.
    Q_INVOKABLE void dismissKeyringNotice();
    // "Open" on the screen-capture banner: the desktop's dialog.
    Q_INVOKABLE static bool askForScreenRecording();
    // "Dismiss" on the screen-capture banner; the engine remembers it across launches.
    Q_INVOKABLE void dismissScreenRecordingBanner();
    // "Start new session" on the crossed-midnight banner: the banner goes first, so a refused
    // start does not bring it back.
    Q_INVOKABLE void startNewSessionAfterMidnight();
    // "Later" on the crossed-midnight banner.
    Q_INVOKABLE void dismissCrossDayBanner();

Q_SIGNALS:
    void keyringNoticeChanged();
    void cannotSaveLocalDataChanged();
    void screenRecordingPermissionLostChanged();
    void crossDayProjectChanged();
    void trackerBannersChanged();

private:
    AppStateManager &m_appState;
    SessionManager &m_sessionManager;
};
