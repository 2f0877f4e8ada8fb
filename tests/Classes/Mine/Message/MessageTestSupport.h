#pragma once
// What the message screens' tests share: the day they run on and the replies' envelope.
#include <nlohmann/json.hpp>

#include "Replies.h"

#include <utility>

namespace message_tests {

using json = nlohmann::json;

// 2026-03-10 09:30 in the device zone (UTC in these tests).
inline constexpr double kNow = 1773135000.0;

using replies::ok;
inline json refused() { return {{"status", 1}, {"msg", "稍后再试"}, {"result", nullptr}}; }

}  // namespace message_tests
