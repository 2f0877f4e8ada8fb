#pragma once
// A user's trends page: a header (avatar, name, sex), a bar of one tab per circle the user has
// posted in and a pager of that user's posts in each circle (QVUserInfoController). Scrolling a
// list slides the header up under the navigation bar, which fades in and takes "TA的动态".
// The own form (header from this device's profile) is for the page opened by the me tab.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/ScrollView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class View;
}  // namespace ui
class QVMineTitle;
class QVMyTrendsHeaderView;
class QVUserInfoController;

class QVMyTrendsController : public ui::ViewController, public ui::ScrollViewDelegate {
 public:
  static constexpr const char* kCirclesPath = "/rest/3.0/message/circle/mine/";
  static constexpr double kTitleWidth = 100;

  QVMyTrendsController();
  ~QVMyTrendsController() override;

  // Whose page it is: the user's id, portrait, nickname and sex, as the opener knew them.
  void setUserid(int64_t v) { userid_ = v; }
  void setPp(std::string v) { pp_ = std::move(v); }
  void setPn(std::string v) { pn_ = std::move(v); }
  void setPsex(int v) { psex_ = v; }
  int64_t userid() const { return userid_; }
  const std::string& pp() const { return pp_; }
  const std::string& pn() const { return pn_; }
  int psex() const { return psex_; }

  const std::shared_ptr<ui::ScrollView>& bgScrollView() const { return bgScrollView_; }
  const std::shared_ptr<QVMyTrendsHeaderView>& headerView() const { return headerView_; }
  const std::shared_ptr<ui::ScrollView>& titlesScrollView() const { return titlesScrollView_; }
  const std::shared_ptr<ui::ScrollView>& contentsScrollView() const { return contentsScrollView_; }
  ui::Button* selectedButton() const { return selectedButton_.lock().get(); }
  const std::shared_ptr<ui::Button>& backButton() const { return button_; }
  // The empty view while it shows (null otherwise).
  const std::shared_ptr<ui::View>& emptyView() const { return emptyView_; }
  // Whether the header shows this device's own profile.
  bool isOwnPage() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void buttonClick(ui::Button* sender);
  void popVC();
  // A list scrolled to vertical offset y.
  void listDidScroll(QVUserInfoController& list, int y);

  void scrollViewDidScroll(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
  void scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) override;

 private:
  void setupdefault();
  void fillHeader();
  void loadTitleData();
  void reloadData();
  void setupContentsScrollView();
  void setupAllChildVces();
  void setupTitlesSccrollView();
  void setupDefaultSetting();
  void showEmptyView();
  // After a failed circles load: what was said over "点击重试" under the header, which asks again.
  void showLoadFailed(const std::string& said);
  void selectButton(ui::Button* button);
  void pagerDidStop();
  void setBackImage(const char* name);

  int64_t userid_ = 0;
  std::string pp_;
  std::string pn_;
  int psex_ = 0;
  std::shared_ptr<ui::ScrollView> bgScrollView_;
  std::shared_ptr<QVMyTrendsHeaderView> headerView_;
  std::shared_ptr<ui::ScrollView> titlesScrollView_;
  std::shared_ptr<ui::ScrollView> contentsScrollView_;
  std::vector<std::shared_ptr<QVMineTitle>> titleArray_;
  std::weak_ptr<ui::Button> selectedButton_;
  std::shared_ptr<ui::Button> button_;
  std::shared_ptr<ui::View> emptyView_;
  std::shared_ptr<ui::View> loadFailedView_;
};
