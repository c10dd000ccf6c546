#pragma once

#include <QJsonValue>

#include <optional>

namespace JsonInteger {

// JSON numbers are doubles: beyond 2^53 not every integer has one.
constexpr double largestExact = 9007199254740992.0;

// The value as an integer when it is a finite whole number within the exact range; a string, a
// fraction or a number past the range is none.
std::optional<qint64> of(const QJsonValue &value);

} // namespace JsonInteger
