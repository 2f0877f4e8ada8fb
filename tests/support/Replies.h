#pragma once
// The server's reply envelope for fixtures: {"status", "msg", "result"}.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace replies {

inline nlohmann::json envelope(int status, const std::string& msg, nlohmann::json result = nullptr) {
  return {{"status", status}, {"msg", msg}, {"result", std::move(result)}};
}
inline nlohmann::json ok(nlohmann::json result) { return envelope(0, "", std::move(result)); }

}  // namespace replies
