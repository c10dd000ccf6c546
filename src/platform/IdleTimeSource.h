#pragma once

#include <optional>

// The system's own measure of how long the user has not touched any input device.
class IdleTimeSource
{
public:
    virtual ~IdleTimeSource() = default;

    // Seconds since the last input event of any kind; none when the system cannot tell.
    // Safe from any thread.
    virtual std::optional<double> secondsSinceLastInput() = 0;

    // Whether the reading moves with the person's input only. A reading that an idle inhibitor
    // (a video player) also holds at zero cannot tell an absent person from a present one, so
    // it must not outweigh the input the product reads itself.
    virtual bool ignoresIdleInhibitors() const { return false; }
};
