#pragma once

#include "api/AuthTokens.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>

// The session's real gnome-keyring, driven as a desktop would drive it, for the suites that run
// in a test session of their own (locking or deleting its keyring disturbs no other suite).
namespace PromptingKeyring {

inline QDBusMessage callSecrets(const QString &path, const QString &interface,
                                const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

inline QDBusObjectPath defaultCollection()
{
    const QDBusMessage alias =
        callSecrets(QStringLiteral("/org/freedesktop/secrets"),
                    QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"),
                    {QStringLiteral("default")});
    return qdbus_cast<QDBusObjectPath>(alias.arguments().value(0));
}

// The keyring's prompts open on the suite's display, as on a desktop.
inline bool promptOnThisDisplay()
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    call << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY")}});
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// The next read asks the person to unlock it.
inline bool lockDefaultCollection()
{
    return callSecrets(QStringLiteral("/org/freedesktop/secrets"),
                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
                       {QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()})})
               .type() == QDBusMessage::ReplyMessage;
}

inline AuthTokens storedTokens()
{
    AuthTokens tokens;
    tokens.accessToken = QStringLiteral("stored-access");
    tokens.refreshToken = QStringLiteral("stored-refresh");
    tokens.expiresAtRaw = QStringLiteral("2027-01-15T08:00:00Z");
    tokens.refreshExpiresAtRaw = QStringLiteral("2027-02-14T08:00:00Z");
    return tokens;
}

} // namespace PromptingKeyring
