/*
 * An idle source whose answers the test sets, guarded by one mutex that the const getters can also
 * lock.
 */
#pragma once

#include "platform/IdleTimeSource.h"

#include <mutex>

// The system's idle time as the test sets it.
class FakeIdleTimeSource final : public IdleTimeSource
{
public:
    std::optional<double> secondsSinceLastInput() override;
    bool ignoresIdleInhibitors() const override;

    void setSeconds(std::optional<double> seconds);
    void setIgnoresIdleInhibitors(bool ignores);
    int queryCount() const;

private:
    mutable std::mutex m_mutex;
    // Starts at zero seconds rather than empty, so an untouched fake reports input just now.
    std::optional<double> m_seconds = 0.0;
    int m_queryCount = 0;
    bool m_ignoresIdleInhibitors = false;
};
