#pragma once

#include <functional>
#include <string>

namespace bexo::server {

// Where the server's log lines go (stderr unless a sink is given). Thread-safe.
class Log {
 public:
  using Sink = std::function<void(const std::string& line)>;

  explicit Log(Sink sink = {});
  void write(const std::string& line) const;

 private:
  Sink sink_;
};

}  // namespace bexo::server
