#pragma once
// What the container tests (navigation, tab bar, alerts) share: a screen that writes its life-cycle
// calls to a shared log ("a.willAppear+" for an animated call), and where a tap on a view lands.
#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"
#include "ui/ViewController.h"

using CallLog = std::vector<std::string>;

class LoggingScreen : public ui::ViewController {
 public:
  LoggingScreen(std::string name, CallLog* log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { note("viewDidLoad"); }
  void viewWillAppear(bool a) override { note(a ? "willAppear+" : "willAppear"); }
  void viewDidAppear(bool a) override { note(a ? "didAppear+" : "didAppear"); }
  void viewWillDisappear(bool a) override { note(a ? "willDisappear+" : "willDisappear"); }
  void viewDidDisappear(bool a) override { note(a ? "didDisappear+" : "didDisappear"); }
  const std::string& name() const { return name_; }

 private:
  void note(const std::string& what) {
    if (log_) log_->push_back(name_ + "." + what);
  }
  std::string name_;
  CallLog* log_;
};

// The middle of a view, in screen points.
inline ui::Point centerOnScreen(ui::View& v) { return v.convertToScreen(v.bounds().center()); }
