#pragma once
// Fixture for the exercise players: a temporary home, a white key window holding a navigation
// stack with a plain task page at its root, and the headless host. The players read their
// animations from the source tree's bundle unless a test gives its own.
#include <gtest/gtest.h>

#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "Core/QVNavigationController.h"
#include "Task/CheckIn/QVExercisePlayerController.h"
#include "Task/CheckIn/QVSpineGifCell.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "ViewLookup.h"
#include "host/Headless.h"
#include "ui/AlertController.h"
#include "ui/Label.h"

class ExercisePlayerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    headless = std::make_unique<host::Headless>();
    taskPage = std::make_shared<ui::ViewController>();
    taskPage->setTitle("眼睛保健操任务");
    nav = std::make_shared<QVNavigationController>(taskPage);
    window->setRootViewController(nav);
    headless->settle();
  }
  void TearDown() override {
    headless.reset();
    nav.reset();
    taskPage.reset();
    UiTest::TearDown();
  }

  // Pushes the player as the panels do; the push comes to rest without a tick going by.
  template <class Player>
  std::shared_ptr<Player> open() {
    auto player = std::make_shared<Player>();
    nav->pushViewController(player, true);
    runFor(0.5);
    headless->settle();
    opened = now() - 0.5;
    return player;
  }
  // Moves the clock to `seconds` after the player opened.
  void runTo(double seconds) {
    runFor(opened + seconds - now());
    headless->settle();
  }

  static std::string countdown(QVExercisePlayerController& player) {
    auto* label = viewNamed<ui::Label>(player, "bottomTimeLabel");
    return label ? label->text() : "no label";
  }
  // The step the pager rests on, from 0 (-1 while between two pages).
  static int restingStep(QVExercisePlayerController& player) {
    auto* pager = viewNamed<ui::CollectionView>(player, "collectionview");
    const double x = pager->contentOffset().x, w = pager->bounds().width();
    const int step = int(x / w + 0.5);
    return std::abs(x - step * w) < 0.5 ? step : -1;
  }
  static std::string alertMessage() {
    auto* alert = ui::AlertController::current();
    return alert ? alert->message() : "";
  }
  void tapAlert(const std::string& action) {
    ASSERT_TRUE(headless->tapText(action)) << action;
    runFor(0.4);
    headless->settle();
  }
  // One finger swipe across the pager, leftwards (to the next step) or rightwards.
  void swipePager(bool toNext) {
    const double y = 300, from = toNext ? 320 : 55, to = toNext ? 55 : 320;
    ASSERT_TRUE(headless->swipe({from, y}, {to, y}, 0.2, 8));
  }

  // What the page shows at given seconds after opening, in order: the countdown line and the
  // step the pager rests on; no alert yet.
  struct Moment {
    double at;
    const char* countdown;
    int step;  // from 0
  };
  void expectMoments(QVExercisePlayerController& player, const std::vector<Moment>& moments) {
    for (const auto& m : moments) {
      runTo(m.at);
      SCOPED_TRACE(testing::Message() << m.at << " s");
      EXPECT_EQ(countdown(player), m.countdown);
      EXPECT_EQ(restingStep(player), m.step);
      EXPECT_EQ(alertMessage(), "");
    }
  }

  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ui::ViewController> taskPage;
  std::shared_ptr<QVNavigationController> nav;
  double opened = 0;
  TempHome home;
};
