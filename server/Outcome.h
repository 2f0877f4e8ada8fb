// What a handler's transaction comes to, and its envelope: how every api resource answers.
#pragma once

#include "Router.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <variant>

namespace bexo::server {

struct Refusal {
  int status;
  std::string_view msg;
};

// What one request's transaction comes to: a refusal or the result.
using Outcome = std::variant<Refusal, nlohmann::json>;

// The envelope of an outcome: the refusal's status and msg, or status 0 with `okMsg`.
Reply answer(const Outcome& outcome, std::string_view okMsg = "");

}  // namespace bexo::server
