/*
 * The tasks tab: a table of joined tasks whose header holds the banner carousel and four shortcut
 * buttons, with a no-task placeholder as its footer. The navigation bar holds a message button and
 * a tappable sign-in label. Each appearance and each day change asks for the task list and the
 * user status. A good task reply fills the banners, the tasks and the sign state, then asks for
 * the bound data sources, whose reply may start a read of yesterday's phone steps. Sign-in passes
 * through a gate, then shows a cover and a reward view that close on a tap or after
 * kSignRewardSeconds.
 */
#include "Task/Home/QVNewTaskViewController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/UIButtonQVImageTitleStyle.h"
#include "Discovery/QVDiscoveryEntry.h"
#include "Mine/QVMineEntry.h"
#include "Task/Home/QVSignCover.h"
#include "Task/Home/QVSignRewardView.h"
#include "Task/Home/QVTaskSignModel.h"
#include "Task/Home/QVTaskViewCell.h"
#include "Task/Home/QVUserStatusModel.h"
#include "Task/Home/UserTasksReply.h"
#include "Task/Library/QVTaskLibController.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "foundation/Date.h"
#include "foundation/DayChange.h"
#include "foundation/Mapper.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Request paths, each sent with the current account token under "token".
const char* kTaskPath = "/rest/3.0/task/user/";
const char* kUserStatusPath = "/rest/3.0/user/mine/";
const char* kDevicesPath = "/rest/3.0/task/user/device/";
const char* kSignInPath = "/rest/3.0/incentive/signin/";
// Fallback texts: the first goes to QVLoadFailure::show for a failed task load, the second to the
// HUD when a failed sign-in carries no message of its own.
const char* kTaskLoadFailure = "网络不给力";
const char* kSignInFailure = "签到失败";

// A number as the reply gave it: "5", "12.5".
std::string plainNumber(double value) { return fnd::textValue(fnd::Json(value)); }

const fnd::Json& resultOf(const fnd::Json& reply) { return QVReplyStatus::result(reply); }

// Whether the account's "yyyyMMdd…" registration time falls on today. A text shorter than eight
// characters or holding anything but digits is no date, so it never matches.
bool registeredToday(const std::string& registerTime) {
  if (registerTime.size() < 8) return false;
  // Every character must be a digit, not only the first eight, so a time with a separator anywhere
  // is rejected.
  if (!std::all_of(registerTime.begin(), registerTime.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Only the first eight characters are compared, against today's date formatted the same way.
  return registerTime.compare(0, 8, fnd::formatDate(fnd::now(), "yyyyMMdd")) == 0;
}

}  // namespace

// The title is set at construction, so it is in place before viewDidLoad runs.
QVNewTaskViewController::QVNewTaskViewController() { setTitle("任务"); }

QVNewTaskViewController::~QVNewTaskViewController() = default;

// Filled lazily on first call, in the order of the button tags 0 to 3 that activityBtnClick
// switches on.
const std::vector<std::string>& QVNewTaskViewController::imageArray() {
  if (imageArray_.empty())
    imageArray_ = {"ic_home_tasklibrary_new", "ic_home_activity_new", "ic_home_gold_new", "ic_home_store_new"};
  return imageArray_;
}

// Same order as imageArray, so index i gives the title that goes with image i.
const std::vector<std::string>& QVNewTaskViewController::nameArrray() {
  if (nameArrray_.empty()) nameArrray_ = {"任务库", "有奖活动", "我的金币", "兑换商城"};
  return nameArrray_;
}

void QVNewTaskViewController::viewDidLoad() {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  view()->setBackgroundColor(QVPalette::kTabBackground);

  // Replaced on each status reply, which may swap in the red icon.
  auto message = ui::BarButtonItem::withImage(ui::Image::named("ic_home_message"), ui::BarButtonItemStyle::Plain);
  message->setTarget(this, &QVNewTaskViewController::messageBtnClick);
  navigationItem().setLeftBarButtonItem(message);

  signLabel_ = std::make_shared<ui::Label>();
  signLabel_->setIdentifier("signLabel");
  signLabel_->setFont(ui::Font::system(15));
  signLabel_->setTextColor(QVPalette::kAccent);
  signLabel_->setTextAlignment(ui::TextAlignment::Center);
  signLabel_->setAdjustsFontSizeToFitWidth(true);
  // The label starts open with a default text; the first good task reply sets the server's sign
  // state through showSignState.
  setSignText("签到+5", true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVNewTaskViewController::rightItemLabelClick);
  signLabel_->addGestureRecognizer(tap);
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(signLabel_));

  topView_ = std::make_shared<ui::View>(ui::Rect{0, 0, W, kTopViewHeight});
  // The header's last 10 points are a gap strip, since 249 − 10 = 239 = banner 139 + shortcut
  // strip 100.
  auto separator = std::make_shared<ui::View>(ui::Rect{0, kTopViewHeight - 10, W, 10});
  separator->setBackgroundColor(QVPalette::kTabBackground);
  topView_->addSubview(separator);
  // The placeholder fills the screen below the header content, so a 667-high screen gives 667 −
  // 239 = 428.
  bottomView_ = std::make_shared<ui::View>(ui::Rect{0, kTopViewHeight, W, H - (kTopViewHeight - 10)});
  bottomView_->setIdentifier("bottomView");

  // topView_ and bottomView_ must exist before these run: the table takes topView_ as its header,
  // the next two fill topView_, and the last fills bottomView_.
  createTaskTableView();
  loopGraphOfTop();
  regionOfActivity();
  viewOfNoGetTask();

  // At midnight the sign-in opens again and the tasks start a new day: asked for as on appearance.
  std::weak_ptr<QVNewTaskViewController> weakSelf = sharedAs<QVNewTaskViewController>();
  // The observer and the block both hold only weakSelf; on a day change they refresh the same two
  // things as viewWillAppear.
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, fnd::kDayChangedNotification, fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) {
        self->getTaskListRequest();
        self->getUserStatusRequest();
      }));
}

// Each appearance reloads, so a failed first load also gets another try here, not only through the
// retry offer.
void QVNewTaskViewController::viewWillAppear(bool) {
  getTaskListRequest();
  getUserStatusRequest();
}

void QVNewTaskViewController::createTaskTableView() {
  const ui::Size screen = ui::Application::screenSize();
  taskTableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, screen.width, screen.height});
  taskTableView_->setIdentifier("taskTableView");
  taskTableView_->setBackgroundColor(QVPalette::kTabBackground);
  taskTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // Cells of nib "QVTaskViewCell" are registered under "taskCell", the id cellForRowAtIndexPath
  // dequeues.
  taskTableView_->registerNib("taskCell", "QVTaskViewCell");
  taskTableView_->setRowHeight(QVTaskViewCell::kRowHeight);
  taskTableView_->setDataSource(ui::DelegateRef<ui::TableViewDataSource>(this));
  taskTableView_->setDelegate(ui::DelegateRef<ui::TableViewDelegate>(this));
  taskTableView_->setTableHeaderView(topView_);
  // The placeholder waits for a reply that lists no tasks: a load that fails must not say so.
  taskTableView_->setTableFooterView(std::make_shared<ui::View>());
  view()->addSubview(taskTableView_);
}

void QVNewTaskViewController::loopGraphOfTop() {
  topScrollview_ = std::make_shared<ui::BannerCarousel>(ui::Rect{0, 0, topView_->width(), kBannerHeight},
                                                       ui::Image::named("ic_circle_default avatar"));
  topScrollview_->setIdentifier("topScrollview");
  // Banner images are fetched by net::setImageWithURL, with the default avatar shown until they
  // load.
  topScrollview_->setImageLoader([](const std::shared_ptr<ui::ImageView>& v, const std::string& url,
                                   const ui::ImagePtr& placeholder) { net::setImageWithURL(v, url, placeholder); });
  topScrollview_->setDelegate(ui::DelegateRef<ui::BannerCarouselDelegate>(this));
  topView_->addSubview(topScrollview_);
}

void QVNewTaskViewController::regionOfActivity() {
  const double W = topView_->width();
  activeView_ = std::make_shared<ui::View>(ui::Rect{0, kBannerHeight, W, 100});
  activeView_->setBackgroundColor(ui::Color::white());
  topView_->addSubview(activeView_);
  for (int i = 0; i < 4; ++i) {
    // Four buttons of equal width whose tag is their index. At W 375 each is 93.75 wide, at x 0,
    // 93.75, 187.5 and 281.25.
    auto button = std::make_shared<ui::Button>(ui::Rect{W / 4 * i, 0, W / 4, 100});
    button->setTag(i);
    button->setImage(ui::Image::named(imageArray()[std::size_t(i)]), ui::ControlState::Normal);
    button->setTitle(nameArrray()[std::size_t(i)]);
    button->setTitleColor(QVPalette::kTextPrimary);
    button->titleLabel()->setFont(ui::Font::system(12));
    UIButtonQVImageTitleStyle::setButtonImageTitleStyle(*button, 3, 8);
    button->addTarget(this, &QVNewTaskViewController::activityBtnClick, ui::ControlEvents::TouchUpInside);
    activeView_->addSubview(button);
    // Only the tag-1 button is kept, so applyUserStatusReply can switch its image to the badged
    // one.
    if (i == 1) {
      button->setIdentifier("rewardButton");
      rewardButton_ = button;
    }
  }
}

void QVNewTaskViewController::viewOfNoGetTask() {
  const double W = bottomView_->width();
  auto image = std::make_shared<ui::ImageView>(ui::Image::named("ic_home_placeholder"));
  // A 96-point image centred (x 139.5 at W 375) and 50 down; the label sits 21 below it and the
  // button 10 below the label.
  image->setFrame({W / 2 - 48, 50, 96, 96});
  bottomView_->addSubview(image);

  auto label = std::make_shared<ui::Label>(ui::Rect{0, image->frame().maxY() + 21, W, 16});
  label->setText("您还没有领取任务哦~");
  label->setFont(ui::Font::system(15));
  label->setTextColor(QVPalette::kTextHint);
  label->setTextAlignment(ui::TextAlignment::Center);
  bottomView_->addSubview(label);

  auto button = std::make_shared<ui::Button>(ui::Rect{W / 2 - 75, label->frame().maxY() + 10, 150, 40});
  button->setTitle("马上领取");
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(16));
  button->setBackgroundColor(QVPalette::kAccent);
  button->setCornerRadius(2);
  button->setClipsToBounds(true);
  button->addTarget(this, &QVNewTaskViewController::getTaskBtnClick, ui::ControlEvents::TouchUpInside);
  bottomView_->addSubview(button);
}

void QVNewTaskViewController::setupTopScrollview() {
  std::vector<std::string> urls;
  urls.reserve(scrollArray_.size());
  // Each full URL is net::imageHost() plus the banner's i. Order is kept, so a carousel index maps
  // straight back to scrollArray_.
  for (const auto& banner : scrollArray_) urls.push_back(net::imageHost() + banner.i);
  topScrollview_->setImageURLs(std::move(urls));
}

// ---- Requests ----

void QVNewTaskViewController::getTaskListRequest() {
  std::weak_ptr<QVNewTaskViewController> weakSelf = sharedAs<QVNewTaskViewController>();
  // Success goes to applyTaskReply; a transport error goes to taskListFailed with no reply.
  QVHTTPSessionManager::GETWithPath(
      kTaskPath, {{"token", QVAccount::currentToken()}, {"sign_need", "1"}}, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyTaskReply(reply);
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->taskListFailed(nullptr);
      }));
}

void QVNewTaskViewController::getUserStatusRequest() {
  std::weak_ptr<QVNewTaskViewController> weakSelf = sharedAs<QVNewTaskViewController>();
  QVHTTPSessionManager::GETWithPath(
      kUserStatusPath, {{"token", QVAccount::currentToken()}}, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyUserStatusReply(reply);
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVNewTaskViewController::getUsingDeviceRequest() {
  std::weak_ptr<QVNewTaskViewController> weakSelf = sharedAs<QVNewTaskViewController>();
  QVHTTPSessionManager::GETWithPath(
      kDevicesPath, {{"token", QVAccount::currentToken()}}, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyUsingDeviceReply(reply);
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVNewTaskViewController::applyTaskReply(const fnd::Json& reply) {
  // A reply without its task list is a failed load, not a user without tasks.
  if (!QVReplyStatus::succeeded(reply) || !QVListReply::rows(reply, "tasks")) {
    taskListFailed(&reply);
  } else {
    // The footer is reset first, so a list that now has tasks drops the placeholder.
    taskTableView_->setTableFooterView(std::make_shared<ui::View>());
    auto result = UserTasksReply::fromResult(resultOf(reply));  // stores "total_coin"
    scrollArray_ = std::move(result.banners);
    setupTopScrollview();
    taskUserArray_ = std::move(result.tasks);
    taskSin_ = std::make_shared<QVTaskSign>(result.sign);
    // Assigned before showSignState, which dereferences it.
    auto& defaults = fnd::UserDefaults::standard();
    // The invite reward is stored as text in user defaults.
    defaults.setString("invite_coin", std::to_string(result.invite_coin));
    // Asked for only after taskUserArray_ is filled, because phoneStepsCatchUp reads the walk
    // task's target from it.
    getUsingDeviceRequest();
    showSignState();
    // The placeholder shows only for a good reply with an empty list.
    if (taskUserArray_.empty()) taskTableView_->setTableFooterView(bottomView_);
  }
  // Reloads on failure too, so rows kept from an earlier reply stay on screen.
  taskTableView_->reloadData();
}

// Said every time; the rows and sign state of an earlier reply stay. Without them the home knows
// neither tasks nor sign-in reward: the sign button goes blank and the list offers the load again.
void QVNewTaskViewController::taskListFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::show(reply, kTaskLoadFailure);
  // Once any sign state or task is known, a failure only shows its message.
  if (taskSin_ || !taskUserArray_.empty()) return;
  setSignText("", false);
  std::weak_ptr<QVNewTaskViewController> weakSelf = sharedAs<QVNewTaskViewController>();
  // The retry calls getTaskListRequest again through weakSelf.
  QVLoadFailure::offerRetry(*taskTableView_, said, fnd::weakly(weakSelf, &QVNewTaskViewController::getTaskListRequest));
}

void QVNewTaskViewController::applyUserStatusReply(const fnd::Json& reply) {
  // A reply with a failing status changes nothing.
  if (!QVReplyStatus::succeeded(reply)) return;
  const auto status = fnd::map<QVUserStatusModel>(resultOf(reply));

  auto message = ui::BarButtonItem::withImage(
      ui::Image::named(status.info == 1 ? "ic_home_message_red" : "ic_home_message"), ui::BarButtonItemStyle::Plain);
  message->setTarget(this, &QVNewTaskViewController::messageBtnClick);
  navigationItem().setLeftBarButtonItem(message);

  if (rewardButton_)
    rewardButton_->setImage(ui::Image::named(status.activity != 0 ? "ic_home_activity_new2" : "ic_home_activity_new"),
                           ui::ControlState::Normal);

  // Only a positive aio is stored as "physicalNum" and announced; zero or less keeps the stored
  // value.
  if (status.aio > 0) {
    fnd::UserDefaults::standard().setInteger("physicalNum", status.aio);
    fnd::NotificationCenter::defaultCenter().post("myHealthReportInfo");
  }
}

void QVNewTaskViewController::applyUsingDeviceReply(const fnd::Json& reply) {
  if (!QVReplyStatus::succeeded(reply)) return;
  // Replaces the list as a whole. Since this is the only caller of phoneStepsCatchUp, the optional
  // always holds a value when it is dereferenced there.
  usingDeviceArray_ = fnd::mapArray<QVDataSourceModel>(resultOf(reply));
  phoneStepsCatchUp();
}

void QVNewTaskViewController::phoneStepsCatchUp() {
  auto account = QVAccount::accountFromSandBox();
  // With no stored account the time is empty, which never counts as today, so the check goes on.
  if (registeredToday(account ? account->register_time : "")) return;

  int targetId = 0;
  auto walking = std::find_if(taskUserArray_.begin(), taskUserArray_.end(),
                              [](const QVTaskUserModel& t) { return t.task_id == kTaskIdWalkSteps; });
  // targetId stays 0 when the walk task is not joined; the read still runs if the phone is bound
  // to that task.
  if (walking != taskUserArray_.end()) targetId = walking->target_id;

  const auto& sources = *usingDeviceArray_;
  // Runs only when some source is the phone itself bound to the walk task.
  const bool phoneWalks = std::any_of(sources.begin(), sources.end(), [](const QVDataSourceModel& s) {
    return s.did == kDataSourcePhone && s.tid == kTaskIdWalkSteps;
  });
  if (!phoneWalks) return;

  // The page is never pushed; it is built only to read the sensor's steps for yesterday.
  auto page = makeStepsCatchUpPage();
  page->setTaskIDStr(std::to_string(kTaskIdWalkSteps));
  page->setTargetIDStr(std::to_string(targetId));
  page->readYesterdaySportDataOfSensor();
}

// Virtual, so a subclass can supply its own page.
std::shared_ptr<QVTaskDetailController> QVNewTaskViewController::makeStepsCatchUpPage() {
  return std::make_shared<QVTaskDetailController>();
}

// ---- Sign-in ----

void QVNewTaskViewController::setSignText(const std::string& text, bool open) {
  // sizeToFit lets the bar item follow the text's width. open decides whether taps reach
  // rightItemLabelClick.
  signLabel_->setText(text);
  signLabel_->sizeToFit();
  signLabel_->setUserInteractionEnabled(open);
}

void QVNewTaskViewController::showSignState() {
  // Signed today closes the label and shows the next day's coins. Otherwise it opens with today's,
  // e.g. signin_coin 5 gives "签到+5".
  if (taskSin_->is_signin == 1)
    setSignText("明日+" + plainNumber(taskSin_->next_coin), false);
  else
    setSignText("签到+" + plainNumber(taskSin_->signin_coin), true);
}

void QVNewTaskViewController::rightItemLabelClick() { getSignInRequest(); }

void QVNewTaskViewController::getSignInRequest() {
  // With no pass from the gate the tap does nothing. The pass is captured by both callbacks and
  // the delayed close, so it lives as long as they do.
  auto pass = signGate_.enter();
  if (!pass) return;
  std::weak_ptr<QVNewTaskViewController> weakSelf = sharedAs<QVNewTaskViewController>();
  QVHTTPSessionManager::POSTWithPath(
      kSignInPath, {{"token", QVAccount::currentToken()}}, true, true, true,
      fnd::weakly(weakSelf, [weakSelf, pass](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return self->signInFailed(&reply);
        const auto model = fnd::map<QVTaskSignModel>(resultOf(reply));
        // The total moved by the reward: handed on to the coins page and the shop.
        if (self->taskSin_) self->taskSin_->setTotal_coin(self->taskSin_->total_coin() + model.coin);

        auto cover = QVSignCover::show();
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(self.get(), &QVNewTaskViewController::signGestureClick);
        cover->addGestureRecognizer(tap);

        const auto& view = self->view();
        // The view's centre is converted with a null target for showInPoint; the reward view gets
        // the model only if one was shown.
        const ui::Point centre = view->convertPointTo({view->bounds().midX(), view->bounds().midY()}, nullptr);
        if (auto reward = QVSignRewardView::showInPoint(centre)) reward->setSignModel(model);

        // Weakly: a home gone by then still leaves no cover behind.
        fnd::dispatchAfter(kSignRewardSeconds, [weakSelf, pass] {
          // A live home both hides the views and updates the label; otherwise the views are hidden
          // directly.
          if (auto home = weakSelf.lock()) return home->signGestureClick();
          QVSignCover::hide();
          QVSignRewardView::hide();
        });
      }),
      fnd::weakly(weakSelf, [pass](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->signInFailed(nullptr);
      }));
}

void QVNewTaskViewController::signInFailed(const fnd::Json* reply) {
  // A forced-logout reply shows nothing and asks for nothing.
  if (reply && QVReplyStatus::isForcedLogout(*reply)) return;
  std::string text = reply ? QVReplyStatus::message(*reply) : std::string();
  // The server's message is used when it is non-empty, else the fallback.
  ui::ProgressHUD::showError(text.empty() ? kSignInFailure : text, ui::ProgressHUDMaskType::Dark);
  // A lost reply may hide a sign-in the server made, and a refusal may mean one made earlier:
  // the label shows the server's sign state again.
  getTaskListRequest();
}

void QVNewTaskViewController::signGestureClick() {
  QVSignCover::hide();
  QVSignRewardView::hide();
  // With a known sign state the label closes on the next day's coins.
  if (taskSin_) return setSignText("明日+" + plainNumber(taskSin_->next_coin), false);
  // Signed in before any task reply: no next-day coins to show yet; the server's sign state
  // will say them.
  const bool wasOpen = signLabel_->isUserInteractionEnabled();
  signLabel_->setUserInteractionEnabled(false);
  // The task list is asked for only when the label was still open. Once the tap or the timer has
  // closed it, the other one sends no second request.
  if (wasOpen) getTaskListRequest();
}

// ---- Navigation ----

void QVNewTaskViewController::push(std::shared_ptr<ui::ViewController> page) {
  // Without a navigation controller nothing is pushed.
  if (auto nav = navigationController()) nav->pushViewController(std::move(page), true);
}

void QVNewTaskViewController::messageBtnClick() { push(QVMakeMessagesPage()); }

void QVNewTaskViewController::activityBtnClick(ui::Button* sender) {
  if (!sender) return;
  switch (sender->tag()) {
    case 0:
      return push(std::make_shared<QVTaskLibController>());
    case 1: {
      // The activity list URL carries the token as a query parameter.
      return push(QVMakeArticlePage(net::serverAddress() + "/rest/3.0/activity/list/?token=" + QVAccount::currentToken()));
    }
    case 2: {
      // Before any task reply the coins page gets 0.
      return push(QVMakeCoinsPage(taskSin_ ? static_cast<int>(taskSin_->total_coin()) : 0));
    }
    default:
      return push(QVMakeShopPage());
  }
}

void QVNewTaskViewController::getTaskBtnClick() { push(std::make_shared<QVTaskLibController>()); }

// ---- List and banners ----

int QVNewTaskViewController::numberOfRowsInSection(ui::TableView*, int) { return int(taskUserArray_.size()); }

std::shared_ptr<ui::TableViewCell> QVNewTaskViewController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                  const ui::IndexPath& indexPath) {
  auto cell = tableView->dequeueReusableCell("taskCell", indexPath);
  // A cell of another type is returned unconfigured; at() throws for a row past the list.
  if (auto taskCell = std::dynamic_pointer_cast<QVTaskViewCell>(cell))
    taskCell->setTaskUserModel(taskUserArray_.at(std::size_t(indexPath.row)));
  return cell;
}

void QVNewTaskViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || std::size_t(indexPath.row) >= taskUserArray_.size()) return;
  const QVTaskUserModel& task = taskUserArray_[std::size_t(indexPath.row)];
  // The three sport tasks open the detail page. Every other task opens the common page with its
  // reminder text. Both get the device list, which is empty before its first reply.
  if (task.task_id == kTaskIdWalkSteps || task.task_id == kTaskIdRunning || task.task_id == kTaskIdRiding) {
    auto page = std::make_shared<QVTaskDetailController>();
    page->setDetailTaskUserModel(task);
    page->setDeviceBindingArray(usingDeviceArray_);
    return push(page);
  }
  auto page = std::make_shared<QVTaskCommonController>();
  page->setTaskUserModel(task);
  page->setRemind_msgString(task.remind_msg);
  page->setCommonDeviceBindingArray(usingDeviceArray_);
  push(page);
}

void QVNewTaskViewController::bannerCarouselDidSelectItem(ui::BannerCarousel&, int index) {
  // Out-of-range indices are ignored; the banner's u is opened as an article page.
  if (index < 0 || std::size_t(index) >= scrollArray_.size()) return;
  push(QVMakeArticlePage(scrollArray_[std::size_t(index)].u));
}
