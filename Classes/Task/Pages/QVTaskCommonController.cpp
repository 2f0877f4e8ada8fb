/*
 * Runs the page of a joined task that has no sport page: it builds its own view tree in code,
 * keeps the outlets weakly and the strip strongly, then loads the task summary, the reminders and
 * the day data. viewDidLoad fixes today's and yesterday's keys and the day count before
 * viewWillAppear sends the day-data request, so the request is always keyed. A successful reply
 * replaces the stored "result", maps today's and yesterday's records, redraws the reward row,
 * fills the history values, reloads the strip and rebuilds the check-in panel. dayDataLoaded_
 * decides whether a failure offers a retry and whether a source change rebuilds the panel at once.
 */
#include "Task/Pages/QVTaskCommonController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/UIBarButtonItemExtension.h"
#include "Task/CheckIn/QVMealsView.h"
#include "Task/Library/QVGetTaskController.h"
#include "Task/Pages/QVCheckInPanelFeed.h"
#include "Task/Pages/QVCommonTargetSheet.h"
#include "Task/Pages/QVNoDataView.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "Task/Pages/QVTaskOverlay.h"
#include "Task/Pages/QVTaskPageActions.h"
#include "foundation/Date.h"
#include "foundation/DayChange.h"
#include "foundation/Mapper.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/FlowLayout.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"

namespace {

constexpr ui::Color kTaskTipBand = ui::Color::hex(0xf3effb);  // the tip band above the page

// Registers the label as a nib outlet only when a name is given, so the caption and the arrow stay
// unnamed.
std::shared_ptr<ui::Label> label(const ui::Rect& frame, double size, ui::Color colour, const char* outlet = nullptr) {
  auto l = std::make_shared<ui::Label>(frame);
  if (outlet) ui::Nib::outlet(l, outlet);
  l->setFont(ui::Font::system(size));
  l->setTextColor(colour);
  return l;
}

// FlexibleLeftMargin keeps the button at its distance from the right edge as the 375-point design
// width stretches.
std::shared_ptr<ui::Button> smallButton(const ui::Rect& frame, const char* title, const char* outlet) {
  auto b = ui::Nib::outlet(std::make_shared<ui::Button>(frame), outlet);
  b->setTitle(title);
  b->setTitleColor(ui::Color::white());
  b->titleLabel()->setFont(ui::Font::system(14));
  b->setAutoresizingMask(ui::FlexibleLeftMargin);
  return b;
}

std::shared_ptr<ui::View> whiteBand(const ui::Rect& frame) {
  auto band = std::make_shared<ui::View>(frame);
  band->setBackgroundColor(ui::Color::white());
  band->setAutoresizingMask(ui::FlexibleWidth);
  return band;
}

// Days from the registration day to today, both counted; 1 when the registration time is not
// fourteen digits that make a date.
int64_t daysSinceRegistration() {
  // A missing account gives an empty text, which fails the length check and yields 1.
  auto account = QVAccount::accountFromSandBox();
  const std::string text = account ? account->register_time : "";
  // Checked before parsing so that a malformed or partial time never reaches the parser.
  if (text.size() != 14 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 1;
  const auto registered = fnd::parseDate(text, "yyyyMMddHHmmss");
  if (!registered) return 1;
  // The +1 counts the registration day itself: registered today gives 0 + 1 = 1 and registered
  // yesterday gives 1 + 1 = 2.
  return int64_t(fnd::daysBetween(*registered, fnd::now())) + 1;
}

}  // namespace

// The tip, the target, yesterday's reward and the reminder button above the panel area.
std::vector<ui::NibObject> buildTaskCommonPage(ui::Responder* owner) {
  // Null when the owner is another responder; the tree is still built, but no outlets are stored
  // and no button targets are set.
  auto* page = dynamic_cast<QVTaskCommonController*>(owner);
  // Design size of 375 × 603 (667 less 64 for the bar); the autoresizing masks stretch it to the
  // real size.
  const double W = 375, H = 667 - 64;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto tip = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, 40}), "commonTopTipView");
  tip->setBackgroundColor(kTaskTipBand);
  tip->setAutoresizingMask(ui::FlexibleWidth);
  auto source = label({15, 10, W - 45, 20}, 14, QVPalette::kAccent, "commonSourceLabel");
  source->setAutoresizingMask(ui::FlexibleWidth);
  tip->addSubview(source);
  auto arrow = label({W - 25, 10, 12, 20}, 16, QVPalette::kAccent);
  arrow->setText("›");
  arrow->setAutoresizingMask(ui::FlexibleLeftMargin);
  tip->addSubview(arrow);
  root->addSubview(tip);

  // Vertical bands in points: tip 0–40, target 50–110, reward 111–161, reminder 171–215, panel
  // area 225 to the bottom.
  auto targetBand = whiteBand({0, 50, W, 60});
  auto caption = label({15, 8, 120, 16}, 12, QVPalette::kTextHint);
  caption->setText("当前目标");
  targetBand->addSubview(caption);
  auto target = label({15, 28, W - 125, 22}, 16, QVPalette::kTextPrimary, "commonTargetLabel");
  target->setAutoresizingMask(ui::FlexibleWidth);
  targetBand->addSubview(target);
  auto reset = smallButton({W - 95, 15, 80, 30}, "更改目标", "commonResetBtn");
  reset->setBackgroundColor(QVPalette::kAccent);
  targetBand->addSubview(reset);
  root->addSubview(targetBand);

  auto rewardBand = whiteBand({0, 111, W, 50});
  auto stamp = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 13, 24, 24}), "standardImgView");
  stamp->setImage(ui::Image::named("ic_taskdetails_standard"));
  rewardBand->addSubview(stamp);
  auto reward = label({47, 15, W - 152, 20}, 16, QVPalette::kTextPrimary, "commonRewardLabel");
  reward->setAutoresizingMask(ui::FlexibleWidth);
  rewardBand->addSubview(reward);
  auto claim = smallButton({W - 95, 10, 80, 30}, "领取奖励", "commonRewardBtn");
  // The claim button starts grey and disabled; only the reward row's show can turn it on.
  claim->setBackgroundColor(QVPalette::kInactive);
  claim->setEnabled(false);
  rewardBand->addSubview(claim);
  root->addSubview(rewardBand);

  auto remind = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, 171, W, 44}), "setRemindBtn");
  remind->setBackgroundColor(ui::Color::white());
  remind->setTitle("设置提醒");
  remind->setTitleColor(QVPalette::kAccent);
  remind->titleLabel()->setFont(ui::Font::system(15));
  remind->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(remind);

  // Clips so that panels built into it cannot draw over the bands above.
  auto bottom = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 225, W, H - 225}), "bottomView");
  bottom->setClipsToBounds(true);
  bottom->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(bottom);

  // A zero-height hidden strip at the bottom; it is never shown here, only handed to the panel
  // feed and reloaded after each reply.
  auto strip = ui::Nib::outlet(
      std::make_shared<ui::CollectionView>(ui::Rect{0, H, W, 0}, std::make_shared<ui::FlowLayout>()),
      "commonCollectionview");
  strip->setHidden(true);
  root->addSubview(strip);

  // Every outlet is held weakly except the strip, which the page keeps alive itself.
  if (page) {
    page->commonTopTipView_ = tip;
    page->commonSourceLabel_ = source;
    page->commonTargetLabel_ = target;
    page->commonResetBtn_ = reset;
    page->rewardRow_.setOutlets(reward, claim, stamp);
    page->commonRewardBtn_ = claim;
    page->setRemindBtn_ = remind;
    page->bottomView_ = bottom;
    page->commonCollectionview_ = strip;
    reset->addTarget(page, &QVTaskCommonController::commonResetBtnClick, ui::ControlEvents::TouchUpInside);
    claim->addTarget(page, &QVTaskCommonController::commonRewardBtnClick, ui::ControlEvents::TouchUpInside);
    remind->addTarget(page, &QVTaskCommonController::settingremindClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

// The builder registered under the name that loadView hands to ui::Nib.
BEXO_NIB(QVTaskCommonController) { return buildTaskCommonPage(owner); }

QVTaskCommonController::QVTaskCommonController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

// The guide lives on the key window, not in this page's view (the menu and reward covers go with
// their parts).
QVTaskCommonController::~QVTaskCommonController() { QVTaskOverlay::remove(mealsCoverView_); }

// Copies the ids and texts out of the model; sourceString_ takes the form "name(top info)" and is
// rebuilt after a coin claim.
void QVTaskCommonController::setTaskUserModel(const QVTaskUserModel& model) {
  taskUserModel_ = model;
  taskIDString_ = model.task_id;
  targetIDString_ = model.target_id;
  targetTypeIDString_ = model.target_type_id;
  remindStatus_ = model.remind_status;
  targetDescString_ = model.target_desc;
  sourceString_ = model.task_name + "(" + model.taskTopInfoStr() + ")";
  setTitle(model.task_name);
}

// Linear search over the three task ids whose targets count times rather than a met or unmet
// state.
bool QVTaskCommonController::isCountedInTimes(int taskID) {
  return std::find(std::begin(kTaskIdsCountedInTimes), std::end(kTaskIdsCountedInTimes), taskID) !=
         std::end(kTaskIdsCountedInTimes);
}

void QVTaskCommonController::loadView() { ui::Nib::loadView(*this, "QVTaskCommonController"); }

void QVTaskCommonController::viewDidLoad() {
  rewardRow_.hideStamp();
  // Built before any request, with the reset button handed over as the button it works from.
  targetSheet_ = std::make_shared<QVCommonTargetSheet>(taskUserModel_.task_id, taskUserModel_.target_group_id,
                                                      targetDescString_, "重设目标 （重设成功后第二天生效)",
                                                      commonResetBtn_);
  targetSheet_->resetTargetRequestOfCommon();
  view()->setBackgroundColor(ui::Color::white());

  // Must run before viewWillAppear's day-data request, which sends sumDays_ and whose reply is
  // keyed by these dates.
  takeToday();
  // A page left open over midnight moves on to the new day: today's record and yesterday's reward.
  std::weak_ptr<QVTaskCommonController> weakSelf = sharedAs<QVTaskCommonController>();
  // Both observers hold the page weakly, so a notification arriving after the page is gone does
  // nothing.
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, fnd::kDayChangedNotification, fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) {
        self->takeToday();
        self->getTaskDataRequest();
      }));
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, kDataSourceDeviceNameNotification, fnd::weakly(weakSelf, &QVTaskCommonController::takeChosenSource));

  if (auto tip = commonTopTipView_.lock()) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The tip tap opens the intro page from commonSingle_, which stays default until the summary
    // reply arrives.
    tap->addTarget(this, &QVTaskCommonController::commonGetTaskRequestMethod);
    tip->addGestureRecognizer(tap);
  }
  getTaskSingleRequest();
}

void QVTaskCommonController::takeToday() {
  const fnd::Date now = fnd::now();
  commonCurrentDate_ = fnd::formatDate(now, "yyyyMMdd");
  // Yesterday is taken as exactly 86,400 seconds before now, then formatted as "yyyyMMdd".
  commonYesterdayDate_ = fnd::formatDate(now - 86400, "yyyyMMdd");
  sumDays_ = daysSinceRegistration();
}

// Each appearance asks again for the reminders and the day data, and recomputes the history dates
// from the clock.
void QVTaskCommonController::viewWillAppear(bool) {
  queryRemindRequest();
  getTaskDataRequest();
  arrayOfSavingHistoryDate();
}

// Keeps the loading indicator from outliving the page when a request is still under way.
void QVTaskCommonController::viewWillDisappear(bool) { ui::GifIndicator::dismiss(); }

// ---- Requests ----

void QVTaskCommonController::getTaskSingleRequest() {
  std::weak_ptr<QVTaskCommonController> weakSelf = sharedAs<QVTaskCommonController>();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/single/", {{"task_id", taskIDString_}, {"token", QVAccount::currentToken()}}, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // A refused or failed summary leaves commonSingle_ as it was; the failure callback ignores
        // the error.
        if (!QVReplyStatus::succeeded(reply)) return;
        if (const fnd::Json* result = QVListReply::object(reply)) self->commonSingle_ = fnd::map<QVTaskSummary>(*result);
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVTaskCommonController::queryRemindRequest() {
  QVTaskPageActions::queryReminders(taskIDString_, QVTaskOverlay::heldBy(*this, &RemindListArray_),
                                    setRemindBtn_);
}

void QVTaskCommonController::getTaskDataRequest() {
  // Shown once per request and dismissed in both callbacks before the page is locked, so it closes
  // even when the page is already gone.
  ui::GifIndicator::show();
  // "days" is the count since registration, e.g. "30" for someone registered 29 days ago, so the
  // reply covers the whole history.
  fnd::Json params = {{"task_id", std::to_string(taskIDString_)},
                      {"target_id", std::to_string(targetIDString_)},
                      {"days", std::to_string(sumDays_)},
                      {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVTaskCommonController> weakSelf = sharedAs<QVTaskCommonController>();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/data/", params, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        ui::GifIndicator::dismiss();
        if (auto self = weakSelf.lock()) self->applyTaskDataReply(reply);
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        if (auto self = weakSelf.lock()) self->taskDataFailed(nullptr);
      });
}

void QVTaskCommonController::applyTaskDataReply(const fnd::Json& reply) {
  // A reply without its day records is a failed load: what the page shows stays.
  const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
  // A refused status and a success without a "result" object both count as failures.
  if (!result) return taskDataFailed(&reply);
  // Steps in order: drop the retry cover, mark as loaded, map the records, draw the reward row,
  // fill the history values, reload the strip, then rebuild the page and its panel from the new
  // dictionary.
  QVLoadFailure::clearRetryOver(*view());
  dayDataLoaded_ = true;
  commonTaskDict_ = *result;
  commonTaskData_ = QVDayRecordOf<QVQueryTaskData>(commonTaskDict_, commonCurrentDate_);
  yesterday_ = QVDayRecordOf<QVRewardRecord>(commonTaskDict_, commonYesterdayDate_);

  immediatelyReceiveBtnEventOfCommon();
  customerDictionaryOfHistoryData();
  if (commonCollectionview_) commonCollectionview_->reloadData();
  setupCommonUI();
}

// Without its day records the page has no target, ring or history to show: it says so and
// offers the load again in their place. Once loaded, what it shows stays.
void QVTaskCommonController::taskDataFailed(const fnd::Json* reply) {
  // An empty text means nothing was shown, and then no retry is offered; once any load has
  // succeeded the content stays, with no retry cover.
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  if (said.empty() || dayDataLoaded_) return;
  std::weak_ptr<QVTaskCommonController> weakSelf = sharedAs<QVTaskCommonController>();
  QVLoadFailure::offerRetryOver(*view(), view()->bounds(), said,
                                fnd::weakly(weakSelf, &QVTaskCommonController::getTaskDataRequest));
}

// ---- Yesterday's reward ----

// Coins already collected win over the row (QVRewardRow::show).
void QVTaskCommonController::immediatelyReceiveBtnEventOfCommon() {
  // Met: counted tasks show the count, e.g. doneValue "5" and coins "20" give "昨日5次 + 20金币", while
  // others show "昨日已达标 + 20金币".
  const bool counted = isCountedInTimes(taskIDString_);
  const auto& record = yesterday_;
  if (record && record->isMet()) {
    const std::string& coins = record->coins;
    return rewardRow_.show(record, {counted ? "昨日" + record->doneValue + "次 + " + coins + "金币"
                                            : "昨日已达标 + " + coins + "金币",
                                    true, std::nullopt});
  }
  std::string text = "昨日未达标";
  // Unmet counted tasks show the count (or "昨日0次" without a record) plus a "未达标" badge; other
  // unmet tasks show only "昨日未达标".
  if (counted) text = record ? "昨日" + record->doneValue + "次" : "昨日0次";
  rewardRow_.show(record, {text, false, counted ? std::optional<std::string>("未达标") : std::nullopt});
}

void QVTaskCommonController::commonRewardBtnClick() {
  // Without yesterday's record there is nothing to claim, so a tap does nothing.
  if (!yesterday_) return;  // no target id to claim for
  rewardRow_.claim(*this, taskIDString_, *yesterday_, yesterday_->coins, [this](int added) { addClaimedCoins(added); });
}

void QVTaskCommonController::addClaimedCoins(int coins) {
  // The coins are added to the model first so that the rebuilt title line reflects the new total.
  taskUserModel_.coin += coins;
  sourceString_ = taskUserModel_.task_name + "(" + taskUserModel_.taskTopInfoStr() + ")";
  if (auto text = commonSourceLabel_.lock()) text->setText(sourceString_);
}

void QVTaskCommonController::showRewardCover(const std::string& coins) { rewardRow_.showCover(coins); }

// ---- Page layout and the panel ----

void QVTaskCommonController::setupCommonUI() {
  view()->setBackgroundColor(QVPalette::kBackground);
  // Both buttons are rounded after every reply; the weak outlets are skipped once gone.
  for (const auto& weak : {commonResetBtn_, commonRewardBtn_}) {
    if (auto button = weak.lock()) {
      button->setCornerRadius(2);
      button->setClipsToBounds(true);
    }
  }
  if (auto text = commonSourceLabel_.lock()) text->setText(sourceString_);
  if (auto text = commonTargetLabel_.lock()) text->setText(targetDescString_);
  // The bar button is set again on each reply and opens the task menu.
  navigationItem().setRightBarButtonItem(UIBarButtonItemExtension::itemWithImage(
      "bg_taskdetails_spot", "bg_taskdetails_spot", this, &QVTaskCommonController::commonSwitchingBtnClick));

  // Each reply closes the menu; a tap opens it anew.
  menu_.close();

  buildPanel();
}

void QVTaskCommonController::buildPanel() {
  // A build replaces the last one: only the newest panel and no-data view stay in the area.
  QVTaskOverlay::remove(panelView_);
  QVTaskOverlay::remove(noDataView_);
  panelView_.reset();
  auto area = bottomView_.lock();
  // Target types without a panel end here with an empty area; the guide is shown only for types
  // that have a panel.
  if (!area || !QVCheckInPanelFeed::hasPanel(targetTypeIDString_)) return;
  showGuideOnce();
  auto built = QVCheckInPanelFeed::build({taskUserModel_, commonTaskDict_, commonTaskData_, commonDateDataDict_,
                                          commonHistoryDateArray_, commonCollectionview_, commonDeviceBindingArray_},
                                         *area);
  panelView_ = built.panel;
  // The meals view, no-data view and source index keep their earlier values when a build returns
  // none.
  if (built.mealsView) mealsView_ = built.mealsView;
  if (built.noDataView) noDataView_ = built.noDataView;
  if (built.dataSourceNum) dataSourceNum_ = *built.dataSourceNum;
}

// The choice page above this one names the source it switched this task to. The bound list came
// from the opener, so without this the page would go on asking for a source until opened again.
void QVTaskCommonController::takeChosenSource(const fnd::Notification& note) {
  auto nav = navigationController();
  if (!nav) return;
  const auto& stack = nav->viewControllers();
  // Acts only when the sender is a source-choice page on this page's stack that is set to this
  // task's id.
  const bool forThisTask = std::any_of(stack.begin(), stack.end(), [&](const auto& vc) {
    auto choice = std::dynamic_pointer_cast<QVTaskDataSourceController>(vc);
    return choice && static_cast<void*>(choice.get()) == note.object.get() && choice->taskIDStr() == taskIDString_;
  });
  if (!forThisTask) return;
  const auto source = fnd::map<QVTaskSource>(note.userInfo);
  QVDataSourceModel chosen;
  chosen.did = source.deviceId;
  chosen.name = source.deviceName;
  chosen.tid = taskIDString_;
  // A missing list counts as empty; any earlier entries for this task are dropped, so the list
  // holds exactly one entry for it afterwards.
  std::vector<QVDataSourceModel> sources = commonDeviceBindingArray_.value_or(std::vector<QVDataSourceModel>{});
  std::erase_if(sources, [this](const QVDataSourceModel& s) { return s.tid == taskIDString_; });
  sources.push_back(std::move(chosen));
  commonDeviceBindingArray_ = std::move(sources);
  // Before the first successful load the panel is left alone, since the reply's setupCommonUI
  // builds it with the new list.
  if (dayDataLoaded_) buildPanel();
}

void QVTaskCommonController::arrayOfSavingHistoryDate() {
  // Depends on sumDays_ and the clock, so it is recomputed on each appearance before the reply
  // fills its values.
  commonHistoryDateArray_ = QVCheckInPanelFeed::historyDates(sumDays_, fnd::now());
}

void QVTaskCommonController::customerDictionaryOfHistoryData() {
  // Fills the per-day values for the history dates from the last reply's "result".
  QVCheckInPanelFeed::fillDayValues(commonDateDataDict_, commonHistoryDateArray_, commonTaskDict_, sumDays_);
}

std::string QVTaskCommonController::calculationCurrentTime() { return QVCheckInPanelFeed::calculationCurrentTime(); }

// ---- First-run guide ----

void QVTaskCommonController::showGuideOnce() {
  // An empty key means the target type has no guide.
  const std::string key = QVCheckInPanelFeed::guideKey(targetTypeIDString_);
  if (key.empty()) return;
  auto& defaults = fnd::UserDefaults::standard();
  // The "1" flag lives in user defaults, so each guide appears once per key, across launches as
  // well.
  if (defaults.stringForKey(key).value_or("") == "1") return;
  defaults.setString(key, "1");
  addCoverView();
}

void QVTaskCommonController::addCoverView() {
  // Removes any earlier cover before building a new one, so only one guide sits on the window.
  QVTaskOverlay::remove(mealsCoverView_);
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  mealsCoverView_ = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), "mealsCoverView");
  mealsCoverView_->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVTaskCommonController::removeGuideCover);
  mealsCoverView_->addGestureRecognizer(tap);

  struct Picture {
    const char* name;
    ui::Rect frame;
  };
  std::vector<Picture> pictures;
  // Frames scale with the screen: with a 375 × 667 screen the three-meals arrow sits at x 167.5
  // and y about 313.
  switch (targetTypeIDString_) {
    case kTargetTypeThreeMeals:
      pictures = {{"ic_threemeals_guide", {W / 2 - 20, 0.47 * H, 40, 66}},
                  {"ic_threemeals_guide_word", {W / 2 - 89, 0.6 * H, 178, 36}}};
      break;
    case kTargetTypeFruitPhoto:
      pictures = {{"ic_threemeals_guide", {W / 2 - 20, 0.47 * H, 40, 66}},
                  {"ic_meitianchishuiguo_words", {W / 2 - 89, 0.6 * H, 178, 36}}};
      break;
    default:
      // Any other target type with a guide key gets these three pictures.
      pictures = {{"ic_anshishuijiao_popup", {W - 129, 0.059 * H, 118, 106}},
                  {"ic_guide_gesture", {0.56 * W, 0.17 * H, 40, 55}},
                  {"ic_anshishuijiao_words", {0.3 * W, 0.27 * H, 255, 39}}};
      break;
  }
  for (const auto& picture : pictures) {
    auto image = std::make_shared<ui::ImageView>(picture.frame);
    image->setImage(ui::Image::named(picture.name));
    mealsCoverView_->addSubview(image);
  }
  // Added above the page; the tap recogniser and the destructor both remove it.
  QVTaskOverlay::add(mealsCoverView_);
}

void QVTaskCommonController::removeGuideCover() { QVTaskOverlay::remove(mealsCoverView_); }

// ---- Task menu and quitting ----

void QVTaskCommonController::commonSwitchingBtnClick() {
  // Sleep-on-time gets a second item, "数据来源", on an 88-point background; every other type gets
  // only the quit item on 44 points.
  if (targetTypeIDString_ == kTargetTypeSleepOnTime)
    return menu_.show<QVTaskCommonController>(
        this, "bg_taskdetails", 88,
        {{"终止任务", "ic_taskdetails_terminatedtask", nullptr, &QVTaskCommonController::commonEndTask},
         {"数据来源", "ic_taskdetails_switchingdevice", nullptr, &QVTaskCommonController::commonChangeDevice}});
  menu_.show<QVTaskCommonController>(
      this, "bg_taskdetails_1", 44,
      {{"终止任务", "ic_taskdetails_terminatedtask", nullptr, &QVTaskCommonController::commonEndTask}});
}

void QVTaskCommonController::commonRemoveCoverView() { menu_.close(); }

void QVTaskCommonController::commonEndTask() {
  commonRemoveCoverView();
  // Closes the menu before asking, so the quit prompt never sits under the menu's cover.
  quit_.ask(*this, QVTaskOverlay::heldBy(*this, &RemindListArray_), taskIDString_,
                 targetIDString_);
}

void QVTaskCommonController::commonChangeDevice() {
  commonRemoveCoverView();
  // The chosen source comes back through kDataSourceDeviceNameNotification, which takeChosenSource
  // handles.
  auto page = std::make_shared<QVTaskDataSourceController>();
  page->setTaskIDStr(taskIDString_);
  page->setTitle("选择数据来源");
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// ---- Other pages ----

void QVTaskCommonController::commonGetTaskRequestMethod() {
  auto page = std::make_shared<QVGetTaskController>();
  // Uses the summary from getTaskSingleRequest; before that reply arrives, the fields are the
  // defaults.
  page->setTitle(commonSingle_.task_name);
  page->setUrl(commonSingle_.html);
  page->setIsDoing(std::to_string(commonSingle_.is_doing));
  page->setTask_id(std::to_string(taskIDString_));
  page->setDefaults(targetIDString_);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void QVTaskCommonController::settingremindClick() {
  // Whether reminders already exist decides which reminder flow opens; the other values come from
  // the task model.
  QVTaskPageActions::openReminders(*this, !RemindListArray_.empty(),
                                   {taskIDString_, targetIDString_, remindStatus_, remind_msgString_, taskUserModel_.days,
                                    taskUserModel_.time});
}

void QVTaskCommonController::commonResetBtnClick() {
  // Forwards to the target sheet; a tap does nothing before viewDidLoad has built the sheet.
  if (targetSheet_) targetSheet_->commonResetBtnClick();
}
