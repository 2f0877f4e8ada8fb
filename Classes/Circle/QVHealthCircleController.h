#pragma once
// The health circle ("健康圈"): a title bar with one image button per circle over a paged area
// with one feed per circle, the circle named by setCircleID shown first. While it shows, a round
// "发动态" button floats over the window for the visible circle, and the banner "您有%d条动态通知"
// slides in under the navigation bar while unread circle notices are counted; tapping it clears
// the count and opens the notices.
//
// The circle list is asked for when the view loads. A list that names no circle (no records, or
// records without an id) fails as a dropped connection does. After a failed or refused list the
// screen shows what it said over "点击重试", which asks again, as does each appearance, until it
// has circles.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
}
class QVCircleModel;
class QVNotiView;

class QVHealthCircleController : public ui::ViewController, public ui::ScrollViewDelegate {
 public:
  QVHealthCircleController();
  ~QVHealthCircleController() override;

  // The circle shown: its id and task-info list, which the publish button hands to the compose page.
  int circle_id() const { return circle_id_; }
  const fnd::Json& ti() const { return ti_; }

  void setCircleID(int64_t id) { circleID_ = id; }
  int64_t circleID() const { return circleID_; }

  // The banner, made on first use.
  const std::shared_ptr<QVNotiView>& notiView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void getCircleData();
  void reloadData();
  void buttonClick(ui::Button* sender);
  void Circlenotification();
  void notiViewClick();
  void SetupPublishBtn();
  void removeCustomWindow();
  void publishBtnClick();

  void scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

  // Where the title bar comes to rest to centre button `index`: as near the centre as the row
  // allows, never left of the row's start.
  double centringOffset(int index) const;

  static constexpr const char* kCirclePath = "/rest/3.0/message/circle/";
  static constexpr double kTitleBarHeight = 75;
  static constexpr double kBannerHeight = 34;
  // Where the publish button floats over the screen, in window points.
  static ui::Rect publishButtonFrame();

 private:
  void setupdefault();
  void setupContentsScrollView();
  void setupAllChildVces();
  void setupTitlesSccrollView();
  void setupDefaultSetting();
  void select(int index);
  void showPage(int index);
  void showBanner(bool animated);
  void hideBanner();
  void clearCircleBadge();
  void circlesFailed(const std::string& said);

  std::shared_ptr<ui::ScrollView> titlesScrollView_;
  std::shared_ptr<ui::ScrollView> contentsScrollView_;
  std::vector<std::shared_ptr<QVCircleModel>> titilesArray_;
  std::weak_ptr<ui::Button> selectedButton_;
  std::shared_ptr<ui::Button> button_;  // inside the publish button
  int circle_id_ = 0;
  fnd::Json ti_ = fnd::Json::array();
  std::shared_ptr<ui::View> bgview_;
  int healthCount_ = 0;
  std::weak_ptr<ui::View> publishBtnView_;
  int64_t circleID_ = 0;
  bool circlesFailed_ = false;
  bool loadingCircles_ = false;
  std::vector<std::shared_ptr<ui::Button>> titleButtons_;
  std::shared_ptr<QVNotiView> notiView_;
  std::shared_ptr<ui::View> loadFailedView_;
  fnd::NotificationCenter::Token pushObservation_;
};
