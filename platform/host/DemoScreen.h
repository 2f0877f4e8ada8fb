#pragma once
// The demo screen (`bexo-app --demo`): one page built from the UI kinds (labels, buttons,
// images, a text field, a list) with buttons that bring up the status indicator, the loading
// GIF, a heads-up text, the network spinner and a banner. The hosts' own tests drive it.
#include <memory>

#include "ui/ViewController.h"

namespace host {

struct AppContext;

class DemoViewController : public ui::ViewController {
 public:
  void viewDidLoad() override;
  int tapCount() const { return taps_; }

 private:
  int taps_ = 0;
};

// An app setup for host::run: a window with the demo screen, key and visible.
void showDemoScreen(AppContext& context);

}  // namespace host
