#pragma once

#include "Log.h"
#include "Store.h"

#include <cstdint>
#include <functional>

namespace bexo::server {

// What every handler may use.
struct Context {
  Store& store;
  const Log& log;
  std::function<std::int64_t()> now;  // seconds since the epoch
  std::function<std::uint64_t(std::uint64_t bound)> randomBelow;  // evenly from [0, bound)
};

}  // namespace bexo::server
