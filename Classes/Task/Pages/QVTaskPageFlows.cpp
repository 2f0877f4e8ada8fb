/*
 * Implements the task-page behaviour shared by both pages: a reward row that a coin claim spends,
 * a dimmed reward cover, a tap-dismissed menu cover, and a confirm-then-PUT quit. Replies and
 * delays reach this component only through weakIn's aliasing pointer, which shares the page's
 * ownership, so they do nothing once the page is released. claimGate_ and quitGate_ each hand out
 * a pass that the reply handlers capture. The two covers live on the key window, and the
 * destructor removes both.
 */
#include "Task/Pages/QVTaskPageFlows.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Task/Home/QVRemindNotification.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

namespace {

// Seconds the reward cover stays up before its delayed removal.
constexpr double kRewardCoverSeconds = 2;
// Status that claim checks before the general success test, to spend the button without showing
// the cover.
constexpr int kStatusCoinsTaken = 450206;
// Seconds between the "任务已终止" HUD and popping the page.
constexpr double kQuitPopSeconds = 1.5;

// With no key window the view is simply not shown.
void addOverlay(const std::shared_ptr<ui::View>& view) {
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(view);
}

// Accepts a null view, so closing a menu that was never opened does nothing.
void removeOverlay(const std::shared_ptr<ui::View>& view) {
  if (view) view->removeFromSuperview();
}

// A tap on `view` takes it away; the recogniser keeps neither it nor its page.
void tapTakesAway(const std::shared_ptr<ui::View>& view) {
  std::weak_ptr<ui::View> weakView = view;
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addAction(fnd::weakly(weakView, [](const auto& shown, ui::GestureRecognizer&) {
    shown->removeFromSuperview();
  }));
  view->addGestureRecognizer(tap);
}

// A spent reward button: disabled, grey, "已领取".
void spend(const std::weak_ptr<ui::Button>& button) {
  // Locking first skips a button the page has already released.
  if (auto shown = button.lock()) {
    shown->setEnabled(false);
    shown->setTitle("已领取");
    shown->setBackgroundColor(QVPalette::kInactive);
  }
}

}  // namespace

QVTaskPageFlows::QVTaskPageFlows(Texts texts) : texts_(std::move(texts)) {}

QVTaskPageFlows::~QVTaskPageFlows() {
  // Without these removals, the covers would stay on the key window after the component is gone.
  removeOverlay(menuCover);
  removeOverlay(rewardCover);
}

// The page holds this component: its replies hold the page, and this with it, weakly.
std::weak_ptr<QVTaskPageFlows> QVTaskPageFlows::weakIn(ui::ViewController& page) {
  // The aliasing constructor shares the page's control block but points at this, so locking
  // succeeds exactly while the page lives. This holds only when this object is a member of that
  // page.
  return std::shared_ptr<QVTaskPageFlows>(page.shared(), this);
}

// ---- Yesterday's reward row ----

void QVTaskPageFlows::showRow(const fnd::Json* record, const Row& row) {
  // Each outlet is locked on its own; a part the page lacks or has released is skipped.
  auto label = rewardLabel.lock();
  auto button = rewardButton.lock();
  auto stamp = metStamp.lock();
  if (label) {
    label->setTextColor(QVPalette::kTextPrimary);
    label->setText(row.text);
    if (row.met)
      label->setEnabled(true);
    else
      label->setFont(ui::Font::system(16));
  }
  if (button) {
    if (row.title) button->setTitle(*row.title);
    button->setBackgroundColor(row.met ? QVPalette::kGold : QVPalette::kInactive);
    button->setEnabled(row.met);
  }
  if (stamp) stamp->setHidden(!row.met);
  // Checked last, so collected coins override the row. For example, met=true with "cg" 1 still
  // ends disabled and grey.
  if (record && fnd::intValue(*record, "cg") == 1) spend(rewardButton);
}

void QVTaskPageFlows::claim(ui::ViewController& page, int taskID, const fnd::Json& record, const std::string& coins,
                            std::function<void(int added)> added) {
  // While a claim is in flight this returns at once; both reply handlers hold the pass.
  auto pass = claimGate_.enter();
  if (!pass) return;
  fnd::Json params = {{"task_id", std::to_string(taskID)},
                      {"target_id", fnd::textValue(record, "t")},
                      {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/coin/", params, true, true, true,
      [pass, self = weakIn(page), coins, added = std::move(added)](const net::TaskPtr&, const fnd::Json& reply) {
        // Checked before succeeded(), so this status spends the button even when the page has been
        // released since.
        if (fnd::intValue(reply, "status") == kStatusCoinsTaken) {
          QVReplyStatus::showInfo(reply);
          if (auto flows = self.lock()) spend(flows->rewardButton);
          return;
        }
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "网络不给力");
        // Unlike the path above, a success that reaches a released page shows nothing and leaves
        // `added` uncalled.
        auto flows = self.lock();
        if (!flows) return;
        const fnd::Json* result = fnd::member(reply, "result");
        flows->showRewardCover(coins);
        // A missing "result" reports 0 coins added; "cn" is narrowed to int.
        added(result ? int(fnd::intValue(*result, "cn")) : 0);
        spend(flows->rewardButton);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("网络不给力", ui::ProgressHUDMaskType::Dark); });
}

void QVTaskPageFlows::showRewardCover(const std::string& coins) {
  // Dropping the earlier cover first keeps a single reward cover on the window.
  removeOverlay(rewardCover);
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  rewardCover = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), texts_.rewardCoverIdentifier);
  rewardCover->setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  const double width = 260, height = 223;
  // Centred horizontally and 64 points above centre. On a 375×667 screen that gives x =
  // (375−260)/2 = 57.5 and y = (667−223)/2 − 64 = 158.
  auto picture = std::make_shared<ui::ImageView>(ui::Rect{(W - width) / 2, (H - height) / 2 - 64, width, height});
  picture->setImage(ui::Image::named("ic_popup "));
  // The label sits inside the picture near its bottom: y = 223 − 55 = 168, starting 40 points in
  // and 260 − 70 = 190 wide.
  auto words = std::make_shared<ui::Label>(ui::Rect{40, height - 55, width - 70, 40});
  words->setFont(ui::Font::system(texts_.rewardCoverFontSize));
  words->setTextColor(ui::Color::white());
  words->setTextAlignment(ui::TextAlignment::Center);
  words->setText(texts_.rewardCoverPrefix + coins + "金币");
  picture->addSubview(words);
  rewardCover->addSubview(picture);

  tapTakesAway(rewardCover);
  addOverlay(rewardCover);
  // Only this cover goes; neither it nor its page is kept for it.
  std::weak_ptr<ui::View> shown = rewardCover;
  // If a newer cover replaces this one, the delay still removes only the one it captured.
  fnd::dispatchAfter(kRewardCoverSeconds, fnd::weakly(shown, &ui::View::removeFromSuperview));
}

void QVTaskPageFlows::removeRewardCover() { removeOverlay(rewardCover); }

// ---- The task menu ----

void QVTaskPageFlows::openMenu(const char* image, double height) {
  // The old cover leaves the window, and the assignment below releases it.
  closeMenu();
  const ui::Size screen = ui::Application::screenSize();
  menuCover = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, screen.width, screen.height}),
                              texts_.menuCoverIdentifier);
  menuCover->setBackgroundColor(ui::Color::clear());
  tapTakesAway(menuCover);

  // 111 wide with its right edge 6 points from the screen edge and its top 50 points down.
  menuPanel = std::make_shared<ui::ImageView>(ui::Rect{screen.width - 117, 50, 111, height});
  // An empty identifier skips the outlet step, leaving the panel unnamed.
  if (!texts_.menuPanelIdentifier.empty()) ui::Nib::outlet(menuPanel, texts_.menuPanelIdentifier);
  menuPanel->setUserInteractionEnabled(true);
  menuPanel->setImage(ui::Image::named(image));
  menuCover->addSubview(menuPanel);
  addOverlay(menuCover);
}

std::shared_ptr<ui::Button> QVTaskPageFlows::addMenuRow(double y, const char* title, const char* image,
                                                        const char* identifier) {
  auto button = std::make_shared<ui::Button>(ui::Rect{0, y, 111, 40});
  if (identifier) ui::Nib::outlet(button, identifier);
  button->setImage(ui::Image::named(image));
  button->setTitle(title);
  button->setTitleColor(QVPalette::kTextPrimary);
  button->titleLabel()->setFont(ui::Font::system(16));
  button->setTitleEdgeInsets({0, 9, 0, 0});
  menuPanel->addSubview(button);
  return button;
}

void QVTaskPageFlows::closeMenu() { removeOverlay(menuCover); }

// ---- Quitting ----

void QVTaskPageFlows::endTask(ui::ViewController& page, std::weak_ptr<const std::vector<QVRemindModel>> reminders,
                              int taskID, int targetID) {
  // Only "确定" gets a handler; "取消" just dismisses the alert.
  auto alert = std::make_shared<ui::AlertController>("提示", "您确定要终止任务吗？", ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  alert->addAction(ui::AlertAction::make(
      "确定", ui::AlertActionStyle::Default,
      fnd::weakly(weakIn(page), [weakPage = std::weak_ptr<ui::ViewController>(page.shared()), reminders, taskID,
                                 targetID](const auto& flows, ui::AlertAction&) {
        flows->quit(weakPage, reminders, taskID, targetID);
      })));
  page.presentViewController(alert, true);
}

// The server first: the reminders' notifications go, and the page with them, only once the quit
// was taken.
void QVTaskPageFlows::quit(std::weak_ptr<ui::ViewController> page,
                           std::weak_ptr<const std::vector<QVRemindModel>> reminders, int taskID, int targetID) {
  // A second confirmation while a quit is in flight returns here.
  auto pass = quitGate_.enter();
  if (!pass) return;
  // Taken now: a quit the server takes must silence the task even if the user left the page.
  std::vector<std::string> keys;
  // A list that is already released leaves keys empty, so no notification is cancelled.
  if (auto list = reminders.lock())
    for (const auto& remind : *list) keys.push_back(remind.ct);
  // task_id goes as a number here, whereas claim sends it as a string.
  fnd::Json params = {{"task_id", taskID}, {"target_id", targetID}, {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::PUTWithPath(
      "/rest/3.0/task/user/", params, true, true, true,
      [page, keys = std::move(keys), pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "操作失败");
        // Reached only after success. The keys were captured by value, so this runs even when the
        // page is gone.
        for (const auto& key : keys) QVRemindNotification::removeLocalNotification(key);
        ui::ProgressHUD::showImage(ui::Image::named("aaaaa"), "任务已终止", ui::ProgressHUDMaskType::Dark);
        // The delayed pop also captures the pass, keeping it held beyond the reply handler.
        fnd::dispatchAfter(kQuitPopSeconds, fnd::weakly(page, [pass](const auto& shown) {
          if (auto nav = shown->navigationController()) nav->popViewController(true);
        }));
      },
      [pass, failure = texts_.quitFailure](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError(failure, ui::ProgressHUDMaskType::Dark);
      });
}
