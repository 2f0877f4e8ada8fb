#pragma once
// The tasks tab ("任务"): the joined tasks under the banners and four shortcuts, the daily
// sign-in on the right of the navigation bar and the message button on its left. Every
// appearance asks for the tasks and the user's status; a task reply asks for the bound data
// sources, whose reply lets a hidden sport page read yesterday's phone steps unless the user
// registered today. A failed task load says so and changes nothing it knew; before any good one
// the sign button goes blank and the empty list offers the load again (as does each appearance).
// Other failures change nothing and show nothing. A sign-in adds its coins to the known total.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Core/QVTopScrollView.h"
#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVTaskSign.h"
#include "Task/Home/QVTaskUserModel.h"
#include "foundation/Json.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"
#include "widgets/BannerCarousel.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class QVTaskDetailController;

class QVNewTaskViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::BannerCarouselDelegate {
 public:
  QVNewTaskViewController();
  ~QVNewTaskViewController() override;

  // Shortcut images and titles, in button order.
  const std::vector<std::string>& imageArray();
  const std::vector<std::string>& nameArrray();

  // What the last successful replies said: the tasks listed, the sign state (none before the
  // first) and the bound data sources (none before the first).
  const std::vector<QVTaskUserModel>& taskUserArray() const { return taskUserArray_; }
  const std::shared_ptr<QVTaskSign>& taskSin() const { return taskSin_; }
  const std::optional<std::vector<QVDataSourceModel>>& usingDeviceArray() const { return usingDeviceArray_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void createTaskTableView();
  void loopGraphOfTop();
  void regionOfActivity();
  void viewOfNoGetTask();
  void setupTopScrollview();

  void getTaskListRequest();
  void getUserStatusRequest();
  void getUsingDeviceRequest();
  // What a task reply changes (status 0 only); the list reloads whatever the status.
  void applyTaskReply(const fnd::Json& reply);
  // reply null: a transport failure.
  void taskListFailed(const fnd::Json* reply);

  void messageBtnClick();
  // By tag: 0 task library, 1 activity list, 2 coins, else the coin shop.
  void activityBtnClick(ui::Button* sender);
  // "马上领取" of the placeholder.
  void getTaskBtnClick();

  // Daily sign-in.
  void rightItemLabelClick();
  void getSignInRequest();
  void signGestureClick();
  // Says why the sign-in failed (reply null: no reply came) and asks for the server's sign state.
  void signInFailed(const fnd::Json* reply);
  static constexpr double kSignRewardSeconds = 3;

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
  void bannerCarouselDidSelectItem(ui::BannerCarousel& carousel, int index) override;

  static constexpr double kTopViewHeight = 249;
  static constexpr double kBannerHeight = 139;

 protected:
  // The page that reads yesterday's phone steps; it keeps itself alive while it works.
  virtual std::shared_ptr<QVTaskDetailController> makeStepsCatchUpPage();

 private:
  void applyUserStatusReply(const fnd::Json& reply);
  void applyUsingDeviceReply(const fnd::Json& reply);
  void phoneStepsCatchUp();
  void showSignState();
  void setSignText(const std::string& text, bool open);
  void push(std::shared_ptr<ui::ViewController> page);

  std::shared_ptr<ui::BannerCarousel> topScrollview_;
  std::shared_ptr<ui::View> topView_;     // list header: banners, shortcuts, separator
  std::shared_ptr<ui::View> activeView_;  // the shortcut strip
  std::shared_ptr<ui::TableView> taskTableView_;
  std::shared_ptr<ui::View> bottomView_;  // the no-task placeholder (list footer)
  std::shared_ptr<ui::Label> signLabel_;     // the sign-in button, on the navigation bar
  std::shared_ptr<ui::Button> rewardButton_;  // the prize-activities shortcut

  std::vector<QVTopScrollView> scrollArray_;
  std::vector<QVTaskUserModel> taskUserArray_;
  std::shared_ptr<QVTaskSign> taskSin_;
  std::optional<std::vector<QVDataSourceModel>> usingDeviceArray_;

  std::vector<std::string> imageArray_;
  std::vector<std::string> nameArrray_;
  QVRequestGate signGate_;
};
