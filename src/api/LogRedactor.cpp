#include "api/LogRedactor.h"

#include <QRegularExpression>

namespace LogRedactor {

namespace {

const QRegularExpression &jsonKeyPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\"(") + sensitiveJSONKeys().join(QLatin1Char('|')) +
            QString::fromLatin1(R"re()"\s*:\s*"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &unterminatedJsonKeyPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\"(") + sensitiveJSONKeys().join(QLatin1Char('|')) +
            QString::fromLatin1(R"re()"\s*:\s*"(?:[^"\\]|\\.)*\\?$)re"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &bearerPattern()
{
    static const QRegularExpression pattern(
        QString::fromLatin1(R"(Bearer\s+[A-Za-z0-9\-._~+/]+=*)"));
    return pattern;
}

// The user information of an address ("https://user:pass@host/"): Qt names the whole address in
// some of its error texts.
const QRegularExpression &userInfoPattern()
{
    static const QRegularExpression pattern(
        QString::fromLatin1(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://)[^/?#@\s]*@)"));
    return pattern;
}

} // namespace

const QStringList &sensitiveJSONKeys()
{
    static const QStringList keys = {
        QStringLiteral("access_token"),  QStringLiteral("refresh_token"),
        QStringLiteral("token"),         QStringLiteral("password"),
        QStringLiteral("authorization"), QStringLiteral("otp"),
        QStringLiteral("secret"),        QStringLiteral("api_key"),
        QStringLiteral("client_secret"),
    };
    return keys;
}

QString redact(const QString &text)
{
    QString masked = text;
    masked.replace(jsonKeyPattern(), QStringLiteral("\"\\1\":\"<redacted>\""));
    masked.replace(bearerPattern(), QStringLiteral("Bearer <redacted>"));
    masked.replace(userInfoPattern(), QStringLiteral("\\1"));
    return masked;
}

QString redactBeginning(const QString &text)
{
    QString masked = redact(text);
    masked.replace(unterminatedJsonKeyPattern(), QStringLiteral("\"\\1\":\"<redacted>"));
    return masked;
}

} // namespace LogRedactor
