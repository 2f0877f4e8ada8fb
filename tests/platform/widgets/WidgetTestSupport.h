#pragma once
// A key window of the screen's size on a manual clock, for the indicator tests.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/RunLoop.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"
#include "widgets/NetworkActivityIndicator.h"
#include "widgets/ProgressHUD.h"

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    fnd::RunLoop::main().reset();
    clock = std::make_shared<fnd::ManualClock>();
    fnd::Clock::install(clock);
    ui::Application::shared().reset();
    window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::white());
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    ui::ProgressHUD::dismiss();
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUDMaskType::None);
    ui::GifIndicator::dismiss();
    ui::NetworkActivityIndicator::shared().setActivityCount(0);
    ui::NetworkActivityIndicator::shared().setEnabled(false);
    run(1);
    ui::Application::shared().reset();
    fnd::RunLoop::main().reset();
    fnd::Clock::useRealClock();
  }
  void run(double seconds) { fnd::RunLoop::main().runFor(seconds); }

  // A button that counts its taps, under everything else.
  std::shared_ptr<ui::Button> countingButton(const ui::Rect& frame, int* taps) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle("按钮");
    b->addAction([taps](ui::Control&) { ++*taps; }, ui::ControlEvents::TouchUpInside);
    window->insertSubview(b, 0);
    return b;
  }

  std::shared_ptr<fnd::ManualClock> clock;
  std::shared_ptr<ui::Window> window;
};
