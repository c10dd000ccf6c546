#pragma once

#include "app/config/RemoteConfig.h"

#include <QStringList>

// The numbers of a configuration as the tracker may act on them. The service can send values no
// company means (an idle threshold of zero seconds would call every pause between two keystrokes
// idleness and cut the time out of the session; an interval of 2^53 minutes overflows every wait
// computed from it); each number has a range, and the log says which key was refused. An idle
// threshold or an interval out of its range is moved to the range's nearer end (under a minute is
// a minute, "never" is the bound); any other value out of its range is taken as missing, so its
// default applies.
class RemoteConfigLimits
{
public:
    static constexpr qint64 defaultIdleMinutesThreshold = 5;
    static constexpr qint64 defaultScreenshotIntervalMinutes = 5;
    static constexpr qint64 minimumMinutes = 1;
    // About two years: far past the longest session (it ends at midnight), so every number a
    // company may send to mean "never" keeps working, while the seconds and nanoseconds computed
    // from it stay far from any overflow.
    static constexpr qint64 maximumMinutes = 1'000'000;
    static constexpr qint64 minimumUploadBatchSize = 1;
    static constexpr qint64 maximumUploadBatchSize = 10'000;
    // A day with a summer-time change has 25 hours.
    static constexpr qint64 longestDaySeconds = 25 * 3600;

    // The configuration with each refused number replaced; the keys refused, for the log.
    struct Checked
    {
        RemoteConfig config;
        QStringList refusedKeys;
    };

    static Checked check(RemoteConfig config);
    // check(), with one log line per refused key.
    static RemoteConfig checkedAndLogged(const RemoteConfig &config);
};
