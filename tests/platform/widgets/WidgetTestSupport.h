#pragma once
// A white key window of the screen's size for the indicator tests.
#include <memory>

#include "UiTestSupport.h"
#include "ui/Button.h"
#include "widgets/GifIndicator.h"
#include "widgets/NetworkActivityIndicator.h"
#include "widgets/ProgressHUD.h"

class WidgetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow()->setBackgroundColor(ui::Color::white());
  }

  // A button that counts its taps, under everything else.
  std::shared_ptr<ui::Button> countingButton(const ui::Rect& frame, int* taps) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle("按钮");
    b->addAction([taps](ui::Control&) { ++*taps; }, ui::ControlEvents::TouchUpInside);
    window->insertSubview(b, 0);
    return b;
  }
};
