/*
 * Checks QVReplyStatus, which judges a decoded server reply. succeeded accepts an object whose
 * "status" is 0 (as a number or as text) or is absent. isForcedLogout picks out the two logout
 * codes. showError and showInfo put the server's "msg", or a caller's fallback, into a
 * ProgressHUD. resultArray returns "result" only when it is an array.
 */
#include "Core/QVReplyStatus.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "Core/QVHTTPSessionManager.h"
#include "UiTestSupport.h"
#include "widgets/ProgressHUD.h"

using ui::ProgressHUD;
using ui::ProgressHUDStyle;

class QVReplyStatusTest : public UiTest {
 protected:
  // Each test starts with a shown key window, on which the HUD checks are made.
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
  }
};

// Null and arrays fail even when the array holds 0, because only objects are read; the
// forced-logout codes also count as failures.
TEST_F(QVReplyStatusTest, OnlyAnObjectWithStatusZeroSucceeds) {
  struct Case {
    fnd::Json reply;
    bool succeeded;
    bool forcedLogout;
  };
  const Case cases[] = {
      {{{"status", 0}, {"msg", "ok"}}, true, false},
      {{{"status", "0"}}, true, false},
      {fnd::Json::object(), true, false},
      {{{"status", 1}, {"msg", "no"}}, false, false},
      {{{"status", kStatusSignedInElsewhere}}, false, true},
      {{{"status", kStatusLoginAbnormal}}, false, true},
      {fnd::Json(), false, false},
      {fnd::Json::array({0}), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVReplyStatus::succeeded(c.reply), c.succeeded) << c.reply.dump();
    EXPECT_EQ(QVReplyStatus::isForcedLogout(c.reply), c.forcedLogout) << c.reply.dump();
  }
}

// A non-empty msg from the server wins over the fallback. When both are empty, or for either
// forced-logout code, no HUD appears. Both functions use a dark mask, each in its own style.
TEST_F(QVReplyStatusTest, ARefusalShowsTheServersTextElseTheFallbackInTheCallersStyle) {
  struct Case {
    fnd::Json reply;
    std::string fallback;
    std::string shown;  // empty: no HUD
  };
  const Case cases[] = {
      {{{"status", 1}, {"msg", "圈子不存在"}}, "加载失败", "圈子不存在"},
      {{{"status", 1}, {"msg", ""}}, "加载失败", "加载失败"},
      {{{"status", 1}}, "", ""},
      {{{"status", kStatusSignedInElsewhere}, {"msg", "已在别处登录"}}, "加载失败", ""},
      {{{"status", kStatusLoginAbnormal}}, "加载失败", ""},
  };
  struct Style {
    void (*show)(const fnd::Json&, std::string_view);
    ProgressHUDStyle style;
  };
  const Style styles[] = {{&QVReplyStatus::showError, ProgressHUDStyle::Error},
                          {&QVReplyStatus::showInfo, ProgressHUDStyle::Info}};
  for (const auto& s : styles) {
    for (const auto& c : cases) {
      // Dismissing and then waiting out the fade clears the previous case's HUD, so isVisible
      // reflects only this call.
      ProgressHUD::dismiss();
      runFor(ProgressHUD::kFadeDuration);
      s.show(c.reply, c.fallback);
      const auto label = c.reply.dump() + " / " + c.fallback;
      if (c.shown.empty()) {
        EXPECT_FALSE(ProgressHUD::isVisible()) << label;
        continue;
      }
      // ASSERT ends the case here, so current() is never read when no HUD exists.
      ASSERT_TRUE(ProgressHUD::isVisible()) << label;
      EXPECT_EQ(ProgressHUD::current()->style(), s.style) << label;
      EXPECT_EQ(ProgressHUD::current()->status(), c.shown) << label;
      EXPECT_EQ(ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark) << label;
    }
  }
}

// An object result, a missing result, or a reply that is itself an array all give [].
TEST_F(QVReplyStatusTest, ResultArrayIsEmptyUnlessTheResultIsAList) {
  EXPECT_EQ(QVReplyStatus::resultArray({{"status", 0}, {"result", {1, 2}}}), fnd::Json::array({1, 2}));
  EXPECT_EQ(QVReplyStatus::resultArray({{"status", 0}, {"result", {{"a", 1}}}}), fnd::Json::array());
  EXPECT_EQ(QVReplyStatus::resultArray({{"status", 0}}), fnd::Json::array());
  EXPECT_EQ(QVReplyStatus::resultArray(fnd::Json::array({1})), fnd::Json::array());
}
