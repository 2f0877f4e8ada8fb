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
};

}  // namespace bexo::server
