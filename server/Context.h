#pragma once

#include "Log.h"
#include "Store.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bexo::server {

// What every handler may use.
struct Context {
  Store& store;
  const Log& log;
  std::function<std::int64_t()> now;  // seconds since the epoch
  std::function<std::uint64_t(std::uint64_t bound)> randomBelow;  // evenly from [0, bound)
  // What links and redirects to this server begin with: the public address it was given, else
  // "http://127.0.0.1:<port>"; never what a request's Host header says. Set before serving starts.
  std::string origin;
};

}  // namespace bexo::server
