#include "app/config/RemoteConfigLimits.h"

#include "foundation/Log.h"

namespace {

// Minutes under one minute become one minute; past the range, the default applies.
void checkMinutes(qint64 &minutes, qint64 defaultMinutes, const char *key, QStringList &refused)
{
    qint64 used = minutes;
    if (minutes < RemoteConfigLimits::minimumMinutes)
        used = RemoteConfigLimits::minimumMinutes;
    else if (minutes > RemoteConfigLimits::maximumMinutes)
        used = defaultMinutes;
    if (used == minutes)
        return;
    refused.append(
        QStringLiteral("%1 %2 (using %3)").arg(QLatin1String(key)).arg(minutes).arg(used));
    minutes = used;
}

void checkOptional(std::optional<qint64> &value, qint64 lowest, qint64 highest, const char *key,
                   QStringList &refused)
{
    if (!value || (*value >= lowest && *value <= highest))
        return;
    refused.append(QStringLiteral("%1 %2 (ignored)").arg(QLatin1String(key)).arg(*value));
    value.reset();
}

} // namespace

RemoteConfigLimits::Checked RemoteConfigLimits::check(RemoteConfig config)
{
    QStringList refused;
    checkMinutes(config.idleMinutesThreshold, defaultIdleMinutesThreshold, "idle_minutes_threshold",
                 refused);
    checkMinutes(config.screenshotIntervalMinutes, defaultScreenshotIntervalMinutes,
                 "screenshot_interval_minutes", refused);
    checkOptional(config.todayTotalSeconds, 0, longestDaySeconds, "today_total_seconds", refused);
    checkOptional(config.uploadBatchSize, minimumUploadBatchSize, maximumUploadBatchSize,
                  "upload_batch_size", refused);
    return {std::move(config), refused};
}

RemoteConfig RemoteConfigLimits::checkedAndLogged(const RemoteConfig &config)
{
    Checked checked = check(config);
    for (const QString &refused : std::as_const(checked.refusedKeys))
        zuvError(lcSession).noquote()
            << QStringLiteral("Configuration value out of range: ") + refused;
    return std::move(checked.config);
}
