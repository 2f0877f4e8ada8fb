#pragma once
// An environment variable put back as it was when the guard goes: kept as it is, or set (unset
// for a null value) for the guard's life.
#include <cstdlib>
#include <optional>
#include <string>

class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
  }
  EnvGuard(const char* name, const char* value) : EnvGuard(name) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};
