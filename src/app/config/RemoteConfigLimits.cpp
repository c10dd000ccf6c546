#include "app/config/RemoteConfigLimits.h"

#include "foundation/Log.h"

#include <algorithm>

namespace {

// Minutes out of the range become its nearer end: a company that sends a huge number means "never",
// which the bound keeps, where the default would pause and capture every few minutes.
void checkMinutes(qint64 &minutes, const char *key, QStringList &refused)
{
    const qint64 used =
        std::clamp(minutes, RemoteConfigLimits::minimumMinutes, RemoteConfigLimits::maximumMinutes);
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
    checkMinutes(config.idleMinutesThreshold, "idle_minutes_threshold", refused);
    checkMinutes(config.screenshotIntervalMinutes, "screenshot_interval_minutes", refused);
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
