#include "app/shell/ActivationToken.h"

#include "foundation/Log.h"

#include <QGuiApplication>

#include <algorithm>

namespace {

constexpr const char *waylandVariable = "XDG_ACTIVATION_TOKEN";
constexpr const char *x11Variable = "DESKTOP_STARTUP_ID";

} // namespace

namespace ActivationToken {

QByteArray ofThisLaunch()
{
    for (const char *variable : {waylandVariable, x11Variable}) {
        const QByteArray token = qgetenv(variable);
        if (isWellFormed(token))
            return token;
    }
    return {};
}

bool isWellFormed(const QByteArray &token)
{
    return !token.isEmpty() && token.size() <= maximumLength &&
           std::all_of(token.cbegin(), token.cend(), [](char c) { return c > ' ' && c < 0x7f; });
}

void forgetOwnLaunchToken()
{
    qunsetenv(waylandVariable);
}

void useForNextActivation(const QByteArray &token)
{
    if (!isWellFormed(token) || QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    qputenv(waylandVariable, token);
    zuvInfo(lcLegacyShell) << "The window is brought forward with the launching desktop's token";
}

} // namespace ActivationToken
