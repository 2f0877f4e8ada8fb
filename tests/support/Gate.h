#pragma once
// A gate that threads wait at until the test opens it: a reply or a check held back until the
// moment the test chooses, instead of a sleep that hopes that moment has come. Header-only, safe
// to use from any thread; share it through a shared_ptr when a held thread may outlive the test.
#include <chrono>
#include <condition_variable>
#include <mutex>

class Gate {
 public:
  explicit Gate(bool open = false) : open_(open) {}
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  bool isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
  }
  // Waits until the gate is open.
  void pass() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  // pass(), giving up after `seconds` so that a fault shows as a failure rather than a hang;
  // false when the gate stayed shut.
  bool pass(double seconds) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return open_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool open_;
};
