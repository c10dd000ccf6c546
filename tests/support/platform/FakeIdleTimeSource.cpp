/*
 * Every accessor takes the mutex, so a test thread can change values while the code under test
 * reads them. Only secondsSinceLastInput() is counted, so queryCount() shows how often the code
 * polled.
 */
#include "support/platform/FakeIdleTimeSource.h"

std::optional<double> FakeIdleTimeSource::secondsSinceLastInput()
{
    std::lock_guard lock(m_mutex);
    ++m_queryCount;
    return m_seconds;
}

void FakeIdleTimeSource::setSeconds(std::optional<double> seconds)
{
    std::lock_guard lock(m_mutex);
    m_seconds = seconds;
}

int FakeIdleTimeSource::queryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queryCount;
}

bool FakeIdleTimeSource::ignoresIdleInhibitors() const
{
    std::lock_guard lock(m_mutex);
    return m_ignoresIdleInhibitors;
}

void FakeIdleTimeSource::setIgnoresIdleInhibitors(bool ignores)
{
    std::lock_guard lock(m_mutex);
    m_ignoresIdleInhibitors = ignores;
}
