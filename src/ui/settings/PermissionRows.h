#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

class PermissionService;

// The two permission rows, as the permissions screen and the settings tab both show them: whether
// each permission was granted at the last check, what to change about a missing one on this
// session, and whether the screen grant can be asked for from here (the desktop's screen-sharing
// dialog on Wayland). Nothing is checked until refresh() is called: its holders (both windows'
// root view models and the settings screen) call it on "Check Again" or "Refresh Permissions"
// and when PermissionChanges announces an answer that arrived on its own (the desktop's grant,
// the portal's offer), the settings screen also when its window comes forward. While a
// permission is missing the root view shows these rows in place of every tab but Settings, so
// sign-out stays reachable.
class PermissionRows : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's view model has its permission rows")
    Q_PROPERTY(bool screenRecordingGranted READ screenRecordingGranted NOTIFY changed)
    Q_PROPERTY(bool inputMonitoringGranted READ inputMonitoringGranted NOTIFY changed)
    Q_PROPERTY(QString screenRecordingAdvice READ screenRecordingAdvice NOTIFY changed)
    Q_PROPERTY(QString inputMonitoringAdvice READ inputMonitoringAdvice NOTIFY changed)
    Q_PROPERTY(bool canAskForScreenRecording READ canAskForScreenRecording NOTIFY changed)

public:
    explicit PermissionRows(PermissionService &permissions, QObject *parent = nullptr);

    bool screenRecordingGranted() const { return m_screenRecordingGranted; }
    bool inputMonitoringGranted() const { return m_inputMonitoringGranted; }
    static QString screenRecordingAdvice();
    QString inputMonitoringAdvice() const;
    static bool canAskForScreenRecording();
    // "Open" on the screen recording row: the desktop's dialog; "Check Again" reads the answer.
    Q_INVOKABLE static bool askForScreenRecording();

    // Checks both permissions again.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    PermissionService &m_permissions;
    bool m_screenRecordingGranted = false;
    bool m_inputMonitoringGranted = false;
};
