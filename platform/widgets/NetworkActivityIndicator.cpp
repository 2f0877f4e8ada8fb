/*
 * Keeps one process-wide count of requests in flight and, only while enabled, mirrors "count above
 * zero" into the application's network-activity flag on every change.
 */
#include "widgets/NetworkActivityIndicator.h"

#include <algorithm>

#include "foundation/ProcessReset.h"
#include "ui/Application.h"

namespace ui {

NetworkActivityIndicator& NetworkActivityIndicator::shared() {
  static NetworkActivityIndicator indicator;
  return indicator;
}

void NetworkActivityIndicator::setEnabled(bool enabled) {
  enabled_ = enabled;
  update();
}

void NetworkActivityIndicator::incrementActivityCount() {
  ++count_;
  update();
}

void NetworkActivityIndicator::decrementActivityCount() {
  count_ = std::max(0, count_ - 1);
  update();
}

void NetworkActivityIndicator::setActivityCount(int count) {
  count_ = std::max(0, count);
  update();
}

bool NetworkActivityIndicator::isVisible() const {
  return Application::shared().isNetworkActivityIndicatorVisible();
}

void NetworkActivityIndicator::update() {
  // Disabling leaves the flag as it was, so an app that sets it itself keeps control.
  if (enabled_) Application::shared().setNetworkActivityIndicatorVisible(count_ > 0);
}

}  // namespace ui

namespace ui {
namespace {
// The count is zeroed while still enabled, which turns the flag off, and only then disabled.
const bool networkActivityIndicatorResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Widgets, [] {
  NetworkActivityIndicator::shared().setActivityCount(0);
  NetworkActivityIndicator::shared().setEnabled(false);
});
}  // namespace
}  // namespace ui
