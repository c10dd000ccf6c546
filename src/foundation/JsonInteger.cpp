/*
 * Converts a JSON number to an integer only when it is finite, whole and within ±2^53: 3.0 gives
 * 3, 2.5 gives none, and 1e16 gives none.
 */
#include "foundation/JsonInteger.h"

#include <cmath>

std::optional<qint64> JsonInteger::of(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > largestExact)
        return std::nullopt;
    return static_cast<qint64>(number);
}
