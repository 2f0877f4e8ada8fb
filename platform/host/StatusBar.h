#pragma once
// The status bar both hosts draw over the top 20 points of the screen, as a phone does: the
// signal on the left with the network activity spinner beside it while ui::Application's flag is
// on, the time in the middle (HH:mm on fnd::Clock, in the device's time zone) and the battery on
// the right. Its content is dark or white as the screen on show asks
// (ui::ViewController::preferredStatusBarStyle; dark over the launch image).
//
// The bar is a window of its own at the status-bar level with a clear background: screens lie
// under it as on the phone (navigation bars leave it 20 points) and it takes no touches. Its
// time is drawn, not a label, so looking a text up never finds the clock. Main thread only.
#include <string>

#include "ui/ViewController.h"

namespace host {

// Shows the bar when it is not up and brings it in step with the clock, the screen's style and
// the network-activity flag; takes it down while ui::Application hides the status bar. The hosts
// call it before every frame and step.
void updateStatusBar();
void hideStatusBar();

// What the bar shows.
struct StatusBarState {
  bool shown = false;
  std::string time;  // "09:41"
  ui::StatusBarStyle style = ui::StatusBarStyle::Default;
  bool spinning = false;
};
StatusBarState statusBarState();

// The style asked for by the screen on show: from the key window's root, a full-screen
// presented controller, else the child named by childViewControllerForStatusBarStyle, down to
// the last one; Default without a root.
ui::StatusBarStyle requestedStatusBarStyle();

}  // namespace host
