#pragma once

#include <functional>
#include <string>

namespace bexo::server {

// Where the server's log lines go (stderr unless a sink is given). Thread-safe. The console stays
// quiet by default: `write` is for what a person running the server needs (start-up, codes for
// new phones, errors), `detail` for each request's doings, shown only with --verbose.
class Log {
 public:
  using Sink = std::function<void(const std::string& line)>;

  explicit Log(Sink sink = {}, bool verbose = false);
  void write(const std::string& line) const;
  void detail(const std::string& line) const;
  bool verbose() const { return verbose_; }

 private:
  Sink sink_;
  bool verbose_;
};

}  // namespace bexo::server
