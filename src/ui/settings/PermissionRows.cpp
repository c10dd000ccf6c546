/*
 * Exposes both grant flags, which change only in refresh(), while the advice and whether the
 * screen grant can be asked for are read from PermissionService on each call.
 */
#include "ui/settings/PermissionRows.h"

#include "platform/PermissionService.h"

PermissionRows::PermissionRows(PermissionService &permissions, QObject *parent)
    : QObject(parent)
    , m_permissions(permissions)
{}

QString PermissionRows::screenRecordingAdvice()
{
    return PermissionService::screenRecordingAdvice();
}

QString PermissionRows::inputMonitoringAdvice() const
{
    return m_permissions.inputMonitoringAdvice();
}

bool PermissionRows::canAskForScreenRecording()
{
    return PermissionService::canAskForScreenRecording();
}

bool PermissionRows::askForScreenRecording()
{
    return PermissionService::openScreenRecordingSettings();
}

void PermissionRows::refresh()
{
    // Both are read before the single changed signal, so bindings never see one row updated and
    // the other not.
    m_screenRecordingGranted = m_permissions.hasScreenRecordingPermission();
    m_inputMonitoringGranted = m_permissions.hasInputMonitoringPermission();
    // The advice may change while the grants stay as they were.
    Q_EMIT changed();
}
