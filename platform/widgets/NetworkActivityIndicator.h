#pragma once
// NetworkActivityIndicator: the spinner in the status bar while requests are in flight.
// The HTTP client (or the app) reports its requests in flight; while the indicator is enabled
// and the count is above zero, ui::Application's network-activity flag is on and the hosts
// draw a small turning wheel in the status bar. Disabled (the default), the count changes
// nothing and the app may set the flag itself. Main thread only.
#include "ui/Geometry.h"

namespace ui {

class NetworkActivityIndicator {
 public:
  static NetworkActivityIndicator& shared();

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  int activityCount() const { return count_; }
  void incrementActivityCount();
  // Never below zero.
  void decrementActivityCount();
  // For a client that keeps its own count of requests in flight.
  void setActivityCount(int count);
  // Whether the spinner shows (the application's flag).
  bool isVisible() const;

  // Where the hosts show the wheel: in the 20-point status bar, just right of the signal.
  static constexpr Rect kSpinnerRect{42, 3, 14, 14};

  NetworkActivityIndicator(const NetworkActivityIndicator&) = delete;
  NetworkActivityIndicator& operator=(const NetworkActivityIndicator&) = delete;

 private:
  NetworkActivityIndicator() = default;
  void update();
  bool enabled_ = false;
  int count_ = 0;
};

}  // namespace ui
