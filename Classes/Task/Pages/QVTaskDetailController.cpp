/*
 * Builds and runs a task's detail page. buildTaskDetailPage lays out the ring, figures, target,
 * reward and reminder rows and wires the buttons. viewDidLoad finds the task's entry in
 * deviceBindingArray_, then either reads the phone's pedometer (walking) and uploads the count
 * before reloading, or asks the server for the day records. Replies pass through
 * applyDayRecordsReply into showDayRecords, which sets today's figures, the reward row and the
 * history strip. A failed load falls back on records remembered per user, task and target and
 * offers a retry over the strip. While a device is the source, a repeating timer refreshes today's
 * values, and a switch made on the data-source page arrives as a notification that reloads the
 * data.
 */
#include "Task/Pages/QVTaskDetailController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/TextHUDQV.h"
#include "Core/UIBarButtonItemExtension.h"
#include "Task/Library/QVGetTaskController.h"
#include "Task/Pages/QVCommonTargetSheet.h"
#include "Task/Pages/QVNODataController.h"
#include "Task/Pages/QVNoDataView.h"
#include "Task/Pages/QVSportShareCard.h"
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVStepData.h"
#include "Task/Pages/QVStepsHistoryStrip.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "Task/Pages/QVDayRecord.h"
#include "Task/Pages/QVRewardRecord.h"
#include "Task/Pages/QVTaskOverlay.h"
#include "Task/Pages/QVTaskPageActions.h"
#include "foundation/Date.h"
#include "foundation/Mapper.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "services/Pedometer.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"
#include "ui/Window.h"

namespace {

const char* kSinglePath = "/rest/3.0/task/single/";
const char* kDayDataPath = "/rest/3.0/task/data/";
const char* kLoadFailure = "网络不给力";

// The last day records each task's page loaded, by user, task and target: a page whose own load
// fails shows what an earlier page was told (yesterday's row, the strip) rather than nothing.
std::map<std::string, fnd::Json>& rememberedDayRecords() {
  // Allocated once and never destroyed, so the map stays usable during static destruction. The
  // App-layer reset registered below empties it.
  static auto* records = new std::map<std::string, fnd::Json>;
  return *records;
}
// The bool only exists so that the reset hook is registered during static initialisation.
const bool rememberedDayRecordsReset =
    fnd::registerProcessReset(fnd::ResetLayer::App, [] { rememberedDayRecords().clear(); });

std::string twoDecimalsText(double value) {
  char text[64];
  // Rounds to two places, for example 1.236 gives "1.24".
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A number as the reply wrote it, "0" when it has none.
std::string numberText(const std::string& text) { return text.empty() ? "0" : text; }

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const char* outlet, double size, ui::Color colour,
                                     ui::TextAlignment alignment = ui::TextAlignment::Left) {
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(frame), outlet);
  label->setFont(ui::Font::system(size));
  label->setTextColor(colour);
  label->setTextAlignment(alignment);
  return label;
}

std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const char* outlet, const char* title,
                                       ui::Color background) {
  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(frame), outlet);
  button->setTitle(title);
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(14));
  button->setBackgroundColor(background);
  return button;
}

std::shared_ptr<ui::View> whiteRow(const ui::Rect& frame) {
  auto row = std::make_shared<ui::View>(frame);
  row->setBackgroundColor(ui::Color::white());
  return row;
}

}  // namespace

// The page below the navigation bar: the title line, the ring with today's value, the target,
// reward and reminder rows, then the lower area with the history strip and the share, circle and
// PK buttons, which the no-data view covers while the task has no source (the area clips it).
std::vector<ui::NibObject> buildTaskDetailPage(ui::Responder* owner) {
  // When the owner is not a QVTaskDetailController, `page` is null. The views are still built, but
  // the block at the end that stores outlets and wires buttons is skipped.
  auto* page = dynamic_cast<QVTaskDetailController*>(owner);
  const double W = 375, H = 667 - 64;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto tip = ui::Nib::outlet(whiteRow({0, 0, W, 36}), "topTipView");
  auto source = makeLabel({15, 8, W - 30, 20}, "targetSourceLabel", 13, QVPalette::kAccent);
  tip->addSubview(source);
  root->addSubview(tip);

  // The rows stack with 1-point gaps. The tip covers 0–36, the header starts at 37 and is 225
  // high, the target row starts at 263, the reward row at 308, the reminder row at 353, and the
  // lower area at 398 down to H.
  auto header = whiteRow({0, 37, W, 225});
  auto ring = ui::Nib::outlet(std::make_shared<QVStepCircleView>(ui::Rect{W / 2 - 80, 8, 160, 160}), "stepCircleView");
  header->addSubview(ring);
  auto caption = makeLabel({W / 2 - 70, 52, 140, 18}, "detailTitleString", 13, QVPalette::kTextHint, ui::TextAlignment::Center);
  caption->setText("今日步数");
  header->addSubview(caption);
  auto value = makeLabel({W / 2 - 80, 72, 160, 36}, "stepsStr", 30, QVPalette::kAccent, ui::TextAlignment::Center);
  value->setFont(ui::Font::boldSystem(30));
  value->setText("0");
  header->addSubview(value);
  auto met = makeLabel({W / 2 - 50, 110, 100, 18}, "bottomComOnLabel", 13, QVPalette::kGold, ui::TextAlignment::Center);
  header->addSubview(met);
  auto km = makeLabel({0, 172, W / 2, 20}, "kmL", 14, QVPalette::kTextPrimary, ui::TextAlignment::Center);
  km->setText("0.00千米");
  header->addSubview(km);
  auto cal = makeLabel({W / 2, 172, W / 2, 20}, "calL", 14, QVPalette::kTextPrimary, ui::TextAlignment::Center);
  cal->setText("0.00千卡");
  header->addSubview(cal);
  auto sourceLine = makeLabel({15, 198, W - 30, 18}, "dataSourceLabel", 12, QVPalette::kTextHint, ui::TextAlignment::Center);
  header->addSubview(sourceLine);
  root->addSubview(header);

  auto targetRow = whiteRow({0, 263, W, 44});
  auto target = makeLabel({15, 12, W - 120, 20}, "targetLabel", 15, QVPalette::kTextPrimary);
  targetRow->addSubview(target);
  auto reset = makeButton({W - 95, 8, 80, 28}, "resetTargetBtn", "重设目标", QVPalette::kAccent);
  targetRow->addSubview(reset);
  root->addSubview(targetRow);

  auto rewardRow = whiteRow({0, 308, W, 44});
  // The met badge is yesterday's, as the row is: by today's ring it would mark a day not yet met.
  auto stamp = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 10, 24, 24}), "standardImgView");
  stamp->setImage(ui::Image::named("ic_taskdetails_standard"));
  rewardRow->addSubview(stamp);
  auto reward = makeLabel({47, 12, W - 152, 20}, "rewardLabel", 15, QVPalette::kTextPrimary);
  rewardRow->addSubview(reward);
  // Nothing to collect until a reply shows yesterday met.
  auto receive = makeButton({W - 95, 8, 80, 28}, "immediatelyReceiveBtn", "立即领取", QVPalette::kInactive);
  receive->setEnabled(false);
  rewardRow->addSubview(receive);
  root->addSubview(rewardRow);

  auto remindRow = whiteRow({0, 353, W, 44});
  auto remindTitle = makeLabel({15, 12, 120, 20}, "remindTitle", 15, QVPalette::kTextPrimary);
  remindTitle->setText("任务提醒");
  remindRow->addSubview(remindTitle);
  auto remind = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 135, 8, 120, 28}), "setRemindBtn");
  remind->setTitle("设置提醒");
  remind->setTitleColor(QVPalette::kAccent);
  remind->titleLabel()->setFont(ui::Font::system(14));
  remindRow->addSubview(remind);
  root->addSubview(remindRow);

  // What depends on the task's data: the history and what is done with it.
  auto bottom = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 398, W, H - 398}), "detailBottomView");
  bottom->setClipsToBounds(true);
  bottom->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto strip = ui::Nib::outlet(whiteRow({0, 0, W, 120}), "stepsBottomView");
  bottom->addSubview(strip);
  auto buttons = whiteRow({0, 125, W, 44});
  const char* titles[] = {"分享", "圈子", "PK"};
  const char* outlets[] = {"shareBtn", "circleBtn", "pkBtn"};
  std::shared_ptr<ui::Button> made[3];
  for (int i = 0; i < 3; ++i) {
    // The three buttons split W into thirds. At W = 375 that is x = 0, 125 and 250, each 125 wide.
    made[i] = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W / 3 * i, 0, W / 3, 44}), outlets[i]);
    made[i]->setTitle(titles[i]);
    made[i]->setTitleColor(QVPalette::kAccent);
    made[i]->titleLabel()->setFont(ui::Font::system(15));
    buttons->addSubview(made[i]);
  }
  bottom->addSubview(buttons);
  root->addSubview(bottom);

  if (page) {
    page->topTipView_ = tip;
    page->targetSourceLabel_ = source;
    page->stepCircleView_ = ring;
    page->detailTitleString_ = caption;
    page->stepsStr_ = value;
    page->bottomComOnLabel_ = met;
    page->kmL_ = km;
    page->calL_ = cal;
    page->dataSourceLabel_ = sourceLine;
    page->detailBottomView_ = bottom;
    page->targetLabel_ = target;
    page->resetTargetBtn_ = reset;
    // The reward row keeps its label, button and badge together, so the later show and claim calls
    // update them as one.
    page->rewardRow_.setOutlets(reward, receive, stamp);
    page->stepsBottomView_ = strip;
    page->setRemindBtn_ = remind;
    // Buttons get targets only when a page owns the layout, so a layout built without one has
    // inert buttons.
    reset->addTarget(page, &QVTaskDetailController::reinstallTarget, ui::ControlEvents::TouchUpInside);
    receive->addTarget(page, &QVTaskDetailController::RewardRecordBtn, ui::ControlEvents::TouchUpInside);
    remind->addTarget(page, &QVTaskDetailController::SetRemindClick, ui::ControlEvents::TouchUpInside);
    made[0]->addTarget(page, &QVTaskDetailController::ShareBtnClick, ui::ControlEvents::TouchUpInside);
    made[1]->addTarget(page, &QVTaskDetailController::friendGroup, ui::ControlEvents::TouchUpInside);
    made[2]->addTarget(page, &QVTaskDetailController::PKPlay, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVTaskDetailController) { return buildTaskDetailPage(owner); }

QVTaskDetailController::QVTaskDetailController() = default;

QVTaskDetailController::~QVTaskDetailController() {
  // The timer's closure holds the page only weakly; it is still invalidated here so that it stops
  // firing.
  if (dataSourceTimer_) dataSourceTimer_->invalidate();
  // The overlays live on the key window, not in this page's view (the menu's or PK arena's cover
  // and the reward cover go with their parts).
  QVTaskOverlay::remove(stepCoverView_);
  QVTaskOverlay::remove(coverView_);
  QVTaskOverlay::remove(pkBgView());
}

// The ids are kept as strings and converted back through Json's intValue on every call.
int QVTaskDetailController::taskID() const { return int(fnd::intValue(fnd::Json(taskIDStr_))); }
int QVTaskDetailController::targetID() const { return int(fnd::intValue(fnd::Json(targetIDStr_))); }
bool QVTaskDetailController::isRiding() const { return taskID() == kTaskIdRiding; }
// An empty dataSource_ means the phone or no source, so neither starts the refresh timer.
bool QVTaskDetailController::hasDeviceSource() const { return !dataSource_.empty(); }

void QVTaskDetailController::setDetailTaskUserModel(const QVTaskUserModel& model) {
  detailTaskUserModel_ = model;
  taskIDStr_ = std::to_string(model.task_id);
  targetIDStr_ = std::to_string(model.target_id);
  targetDescStr_ = model.target_desc;
  remind_msg_ = model.remind_msg;
  remind_status_ = model.remind_status;
  targetValue_ = model.target_value;
  targetUnit_ = model.target_unit;
  // addClaimedCoins rebuilds this same text after the coin count changes.
  sourceStr_ = model.task_name + "(" + model.taskTopInfoStr() + ")";
  setTitle(model.task_name);
  limitSnacksCircleID_ = model.circle_id;
  // A one-entry list describing this task, handed to the share card as limitSnacksArrayM.
  const fnd::Json entry = {
      {"tid", model.task_id}, {"tn", model.task_name}, {"tgid", model.target_id}, {"tgd", model.target_desc}};
  limitSnacksArrayM_ = fnd::Json::array();
  limitSnacksArrayM_.push_back(entry);
}

void QVTaskDetailController::loadView() { ui::Nib::loadView(*this, "QVTaskDetailController"); }

void QVTaskDetailController::viewDidLoad() {
  const double now = fnd::now();
  const ui::Size screen = ui::Application::screenSize();
  // The dates and record key are computed once here. A page left open past midnight keeps the ones
  // from its load.
  stepsCurrentDate_ = fnd::formatDate(now, "yyyyMMdd");
  currentRecordKey_ = QVStepData::currentKey(now, isRiding());
  yesterdayDate_ = fnd::formatDate(now - 86400, "yyyyMMdd");

  // The no-data view is sized to the screen but shown only inside the clipped lower area.
  noDataView_ = ui::Nib::outlet(std::make_shared<QVNoDataView>(ui::Rect{0, 0, screen.width, screen.height}),
                               "noDataView");
  noDataView_->setNoDataViewTaskIDString(taskID());
  if (auto bottom = detailBottomView_.lock()) bottom->addSubview(noDataView_);

  // The task's own entry; the last one wins.
  const QVDataSourceModel* own = nullptr;
  if (deviceBindingArray_) {
    for (std::size_t i = 0; i < deviceBindingArray_->size(); ++i) {
      if ((*deviceBindingArray_)[i].tid != taskID()) continue;
      // Any matching entry takes away the no-data view. dataSourceNum_ keeps the index of the last
      // match.
      noDataView_->removeFromSuperview();
      dataSourceNum_ = int(i);
      own = &(*deviceBindingArray_)[i];
    }
  }

  addStepCoverView();
  // Opens the no-data page only when "did" is stored and empty. A missing key opens nothing.
  if (auto did = fnd::UserDefaults::standard().stringForKey("did"); did && did->empty()) {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<QVNODataController>(), true);
  }

  navigationItem().setRightBarButtonItem(UIBarButtonItemExtension::itemWithImage(
      "bg_taskdetails_spot", "bg_taskdetails_spot", this, &QVTaskDetailController::switchingBtnClick));
  // The ring starts empty until a count or day record arrives.
  setRingFraction(0);

  // Riding counts weeks; running retitles itself on every appearance.
  if (auto caption = detailTitleString_.lock(); caption && isRiding()) caption->setText("本周骑行");
  rewardRow_.hideStamp();
  if (auto label = targetSourceLabel_.lock()) label->setText(sourceStr_);
  if (auto label = targetLabel_.lock()) label->setText(targetDescStr_);

  targetSheet_ = std::make_shared<QVCommonTargetSheet>(taskID(), detailTaskUserModel_.target_group_id, targetDescStr_,
                                                      "重设目标（重设成功后第二天生效）", resetTargetBtn_);
  targetSheet_->resetTargetRequestOfCommon();

  // A device source sets dataSource_, so appearances start the refresh timer and the label carries
  // the update time. The phone shows only its name. A task with no entry leaves the label
  // untouched.
  if (own && own->did != kDataSourcePhone) {
    dataSource_ = own->name;
    writeDataSourceLabel(own->name, true);
  } else if (own) {
    writeDataSourceLabel(own->name, false);
  }

  auto account = QVAccount::accountFromSandBox();
  // Without a stored account the registration time is empty, and the day count is whatever
  // QVStepData derives from that.
  sumDays_ = QVStepData::daysSinceRegistration(account ? account->register_time : "", now);

  // Walking takes its value from the phone and uploads it, and the reload follows the upload.
  // Every other task asks the server at once.
  if (taskID() == kTaskIdWalkSteps)
    readSportDataOfSensor();
  else
    getTaskDataRequest();

  if (auto tip = topTipView_.lock()) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // A tap on the tip row opens the task's introduction, built from sigleTask_.
    tap->addTarget(this, &QVTaskDetailController::getTaskRequestMethod);
    tip->addGestureRecognizer(tap);
  }
  // A tap before this reply arrives opens the introduction with the default-constructed summary.
  getSingleTaskRequest();

  auto lists = QVStepData::dayLists(now, sumDays_, isRiding());
  historyDateArray_ = std::move(lists.historyDateArray);
  mondayArray_ = std::move(lists.mondayArray);

  if (auto host = stepsBottomView_.lock()) {
    QVStepsHistoryStrip::Dates dates{historyDateArray_, mondayArray_, stepsCurrentDate_, yesterdayDate_, sumDays_};
    // The strip is given the day lists, today's and yesterday's keys, the day count and the
    // target, so it can lay out the history.
    historyStrip_ = QVStepsHistoryStrip::addHistoryCollectionView(host, taskID(), std::move(dates), targetValue_,
                                                                 targetUnit_);
    // The strip also receives the page's figure views and writes into them.
    historyStrip_->setDisplay({stepCircleView_, stepsStr_, kmL_, calL_, detailTitleString_, bottomComOnLabel_});
  }
}

void QVTaskDetailController::viewWillAppear(bool) {
  // The bar is opaque while the page shows; viewWillDisappear sets it back to translucent.
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
  getRemindRequest();
  // Running retitles the caption and fetches device data on every appearance, not only at load.
  if (taskID() == kTaskIdRunning) {
    if (auto caption = detailTitleString_.lock()) caption->setText("今日跑步");
    timingGetHardwareData();
  }
  // Observers are added once per page, on its first appearance rather than in viewDidLoad.
  if (!observing_) {
    observing_ = true;
    std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
    fnd::NotificationCenter::defaultCenter().addObserver(
        weakSelf, kDataSourceDeviceNameNotification,
        fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& note) {
          self->changeDataSourceName(fnd::map<QVTaskSource>(note.userInfo));
        }));
    // Steps set by hand or by a script (the window's F3) reach the walking page that shows them.
    if (taskID() == kTaskIdWalkSteps)
      fnd::NotificationCenter::defaultCenter().addObserver(
          weakSelf, svc::Pedometer::StepsSetNotification,
          fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->readSportDataOfSensor(); }));
  }
  // startRefresh stops any running timer first, so repeated appearances never leave two timers.
  if (hasDeviceSource()) startRefresh();
}

void QVTaskDetailController::viewWillDisappear(bool) {
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
  stopRefresh();
  // The page's overlays sit on the key window: none outstays the page.
  removeCover();
  rewardRow_.removeCover();
  QVTaskOverlay::remove(stepCoverView_);
}

// ---- Device refresh ----

void QVTaskDetailController::startRefresh() {
  stopRefresh();
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  // The repeating timer invalidates itself once the page no longer exists.
  dataSourceTimer_ = fnd::Timer::scheduled(kRefreshSeconds, true, [weakSelf](fnd::Timer& timer) {
    if (auto self = weakSelf.lock())
      self->dataSourceTimerFired();
    else
      timer.invalidate();
  });
}

void QVTaskDetailController::stopRefresh() {
  if (dataSourceTimer_) dataSourceTimer_->invalidate();
  dataSourceTimer_.reset();
}

void QVTaskDetailController::dataSourceTimerFired() {
  timingGetHardwareData();
  // Each tick rewrites the label with the current time as the update time.
  writeDataSourceLabel(dataSource_, true);
}

void QVTaskDetailController::writeDataSourceLabel(const std::string& name, bool withTime) {
  auto label = dataSourceLabel_.lock();
  if (!label) return;
  std::string text = "数据来源：" + name;
  if (withTime) text += " (更新时间：" + QVStepData::currentTimeText(fnd::now()) + ")";
  label->setText(text);
}

void QVTaskDetailController::changeDataSourceName(const QVTaskSource& source) {
  const std::string& name = source.deviceName;
  if (noDataView_) noDataView_->removeFromSuperview();
  // The phone is recognised by its id for choosing the reload, but by its name "手机" for the label
  // and dataSource_ below.
  if (source.deviceId == kDataSourcePhone) {
    // Only walking counts the phone's steps as its value; the others read theirs from the server.
    if (taskID() == kTaskIdWalkSteps)
      readSportDataOfSensor();
    else
      getTaskDataRequest();
  } else {
    // Every device source reloads from the server.
    getTaskDataRequest();
  }
  const bool phone = name == "手机";
  // The next appearance refreshes a device source, and only that.
  dataSource_ = phone ? "" : name;
  // A device name gets the update time appended, and the phone's name does not.
  writeDataSourceLabel(name, !phone);
}

// ---- Requests ----

void QVTaskDetailController::getSingleTaskRequest() {
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  QVHTTPSessionManager::GETWithPath(
      kSinglePath, {{"task_id", taskID()}, {"token", QVAccount::currentToken()}}, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        // Only a successful reply carrying an object replaces the summary; otherwise sigleTask_
        // keeps what it had.
        const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
        if (self && result) self->sigleTask_ = fnd::map<QVTaskSummary>(*result);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVTaskDetailController::getTaskDataRequest() { getTaskDataRequest(nullptr); }

// A reload that follows an upload keeps the page until it is done (the catch-up has no other
// owner); other reloads hold it weakly.
void QVTaskDetailController::getTaskDataRequest(std::shared_ptr<QVTaskDetailController> keep) {
  // Every parameter goes as a string, and days covers the whole span since registration.
  fnd::Json params = {{"task_id", std::to_string(taskID())},
                      {"target_id", std::to_string(targetID())},
                      {"days", std::to_string(sumDays_)},
                      {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  QVHTTPSessionManager::GETWithPath(
      kDayDataPath, params, true, true, true,
      fnd::weakly(weakSelf, [keep](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyDayRecordsReply(reply);
      }),
      fnd::weakly(weakSelf, [keep](const auto& self, const net::TaskPtr&, const net::Error&) {
        // A transport failure passes no reply, so the failure view falls back on kLoadFailure.
        self->dayRecordsFailed(nullptr);
      }));
}

std::string QVTaskDetailController::recordsKey() const {
  // The key joins token, task id and target id with spaces, so another user or target never reads
  // these records.
  return QVAccount::currentToken() + " " + std::to_string(taskID()) + " " + std::to_string(targetID());
}

void QVTaskDetailController::setRingFraction(double value) {
  // The ring shows value against targetValue_ as the fraction QVStepCircleView computes.
  if (auto ring = stepCircleView_.lock()) ring->setPersentage(QVStepCircleView::fraction(value, targetValue_));
}

void QVTaskDetailController::applyDayRecordsReply(const fnd::Json& reply) {
  // A reply without its day records is a failed load: the figures, chart and ring stay.
  const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
  if (!result) return dayRecordsFailed(&reply);
  // Once set, dayRecordsLoaded_ stops dayRecordsFailed from falling back on remembered records for
  // this page.
  dayRecordsLoaded_ = true;
  // Only a page with a loaded view records its reply, so catch-up pages never change what other
  // pages fall back on.
  if (isViewLoaded()) rememberedDayRecords()[recordsKey()] = *result;
  // A successful load removes the retry view a failure left.
  QVTaskOverlay::remove(loadFailedView_);
  loadFailedView_.reset();
  showDayRecords(*result);
}

// The phone's count, the page's own and earlier pages' records stay; the page says the load
// failed and offers it again over the strip. The catch-up page, never shown, says nothing.
void QVTaskDetailController::dayRecordsFailed(const fnd::Json* reply) {
  if (!isViewLoaded()) return;
  const std::string said = QVLoadFailure::show(reply, kLoadFailure);
  // The fallback applies only to a page that has neither loaded nor shown records. The phone's
  // count is reapplied after it, so today's figure stays the phone's rather than the remembered
  // day's.
  if (!dayRecordsLoaded_ && stepsTaskDict_.empty()) {
    auto it = rememberedDayRecords().find(recordsKey());
    if (it != rememberedDayRecords().end()) {
      showDayRecords(it->second);
      if (phoneSteps_) showPhoneSteps(*phoneSteps_);
    }
  }
  // Over the strip, and over the no-data view when it covers the strip.
  auto strip = stepsBottomView_.lock();
  auto host = detailBottomView_.lock();
  // There is at most one retry view, and none is made without the strip and its host.
  if (!strip || !host || loadFailedView_) return;
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  // The strip sits at the origin of the lower area, so its frame places the view exactly over it
  // in the host.
  loadFailedView_ = QVLoadFailure::makeView(strip->frame(), said, fnd::weakly(weakSelf, [weakSelf](const auto& self) {
    // A tap after the view has been taken away does nothing.
    if (!self->loadFailedView_) return;
    // Taken away after its own gesture has finished.
    fnd::dispatchMain(fnd::weakly(weakSelf, [](const auto& page) {
      QVTaskOverlay::remove(page->loadFailedView_);
      page->loadFailedView_.reset();
    }));
    // Interaction is turned off at once, so a second tap cannot start another reload before the
    // view is removed on the next main-loop turn.
    self->loadFailedView_->setUserInteractionEnabled(false);
    self->reloadDayRecords();
  }));
  // The white background hides the strip beneath.
  loadFailedView_->setBackgroundColor(ui::Color::white());
  host->addSubview(loadFailedView_);
}

// Chooses the source the same way viewDidLoad does: the phone for walking, the server otherwise.
void QVTaskDetailController::reloadDayRecords() {
  if (taskID() == kTaskIdWalkSteps)
    readSportDataOfSensor();
  else
    getTaskDataRequest();
}

// Today's count as the phone has it, until the server's records say otherwise.
void QVTaskDetailController::showPhoneSteps(int64_t steps) {
  // The count is stored even before the view loads, so dayRecordsFailed can put it back over
  // remembered records.
  phoneSteps_ = steps;
  if (!isViewLoaded()) return;
  const double count = double(steps);
  if (auto label = stepsStr_.lock()) label->setText(QVStepData::valueText(taskID(), steps));
  // Distance and energy scale linearly with steps by QVStepData's per-step constants.
  if (auto label = kmL_.lock()) label->setText(twoDecimalsText(count * QVStepData::kKilometresPerStep) + "千米");
  if (auto label = calL_.lock()) label->setText(twoDecimalsText(count * QVStepData::kKilocaloriesPerStep) + "千卡");
  if (auto label = bottomComOnLabel_.lock()) label->setText(QVStepData::metText(steps, targetValue_));
  setRingFraction(count);
}

void QVTaskDetailController::showDayRecords(const fnd::Json& result) {
  stepsTaskDict_ = result;
  // Today's record is looked up by currentRecordKey_, which for riding is the week's key.
  stepsDateDict_ = QVDayRecordOf<QVQueryTaskData>(stepsTaskDict_, currentRecordKey_);
  // When there is no record for today, the figures show zeros.
  showTodayValues(stepsDateDict_.value_or(QVQueryTaskData{}), true);
  immediatelyReceiveBtnEvent();
  if (historyStrip_) historyStrip_->setStepsTaskDict(stepsTaskDict_);
}

void QVTaskDetailController::showTodayValues(const QVQueryTaskData& today, bool withRing) {
  const int64_t dv = QVWholeValue(today.dv);
  if (auto label = stepsStr_.lock()) label->setText(QVStepData::valueText(taskID(), dv));
  if (auto label = kmL_.lock()) label->setText(twoDecimalsText(today.d) + "千米");
  if (auto label = calL_.lock()) label->setText(twoDecimalsText(today.c) + "千卡");
  // The mark goes with the value shown, whichever source it came from.
  if (auto label = bottomComOnLabel_.lock()) label->setText(QVStepData::metText(dv, targetValue_));
  // Only the timer path for tasks other than running leaves the ring as it was.
  if (withRing) setRingFraction(double(dv));
}

// Yesterday's row (riding: last week's, keyed by its Monday); coins already collected win over it
// (QVRewardRow::show).
void QVTaskDetailController::immediatelyReceiveBtnEvent() {
  // For riding, yesterdayDate_ is overwritten with last week's Monday and keeps that value for the
  // rest of the page's life.
  if (isRiding() && mondayArray_.size() >= 2) yesterdayDate_ = mondayArray_[1];
  rewardRecord_ = QVDayRecordOf<QVRewardRecord>(stepsTaskDict_, yesterdayDate_);
  const auto& R = rewardRecord_;
  const bool walking = taskID() == kTaskIdWalkSteps;
  const std::string prefix = isRiding() ? "上周" : "昨日";
  const std::string unit = walking ? "步" : "分钟";

  // A reload after a switch of source may find met what an earlier reply had not.
  if (R && R->isMet())
    return rewardRow_.show(
        R, {prefix + numberText(R->doneValue) + unit + " + " + numberText(R->coins) + "金币", true, "立即领取"});

  std::string text;
  std::string title = "未达标";
  // Three cases follow. A record shows its value as unmet. Walking without a record shows "昨日0步".
  // Another task shows zero minutes when it has its own binding, or "暂无数据" with the title "立即领取"
  // when it has none.
  if (R) {
    text = prefix + numberText(R->doneValue) + unit;
  } else if (walking) {
    text = "昨日0步";
  } else {
    const bool ownSource =
        deviceBindingArray_ && std::any_of(deviceBindingArray_->begin(), deviceBindingArray_->end(),
                                           [this](const QVDataSourceModel& s) { return s.tid == taskID(); });
    text = ownSource ? prefix + "0分钟" : "暂无数据";
    if (!ownSource) title = "立即领取";
  }
  rewardRow_.show(R, {text, false, title});
}

// ---- Coins ----

void QVTaskDetailController::RewardRecordBtn() {
  if (!rewardRecord_) return;  // nothing to claim, nothing to send
  // The claim reports the coins it added, and addClaimedCoins folds them into the title line.
  rewardRow_.claim(*this, taskID(), *rewardRecord_, numberText(rewardRecord_->coins),
                   [this](int added) { addClaimedCoins(added); });
}

void QVTaskDetailController::addClaimedCoins(int coins) {
  // Only the local model changes; the task line is rebuilt from it in the same form
  // setDetailTaskUserModel used.
  detailTaskUserModel_.coin += coins;
  sourceStr_ = detailTaskUserModel_.task_name + "(" + detailTaskUserModel_.taskTopInfoStr() + ")";
  if (auto label = targetSourceLabel_.lock()) label->setText(sourceStr_);
}

// ---- Target ----

void QVTaskDetailController::reinstallTarget() {
  // The sheet is made in viewDidLoad; a tap before that does nothing.
  if (!targetSheet_) return;
  targetSheet_->commonResetBtnClick();
}

// ---- Reminders ----

void QVTaskDetailController::getRemindRequest() {
  // The query's result lands in RemindListArray_, which SetRemindClick reads to tell whether
  // reminders already exist.
  QVTaskPageActions::queryReminders(taskID(), QVTaskOverlay::heldBy(*this, &RemindListArray_),
                                    setRemindBtn_);
}

void QVTaskDetailController::SetRemindClick() {
  QVTaskPageActions::openReminders(*this, !RemindListArray_.empty(),
                                   {taskID(), targetID(), remind_status_, remind_msg_, detailTaskUserModel_.days,
                                    detailTaskUserModel_.time});
}

// ---- Menu, quitting and the data source ----

void QVTaskDetailController::removeCover() {
  // Closes the menu and removes both window covers. The menu, quitting, sharing and disappearing
  // all start from this.
  menu_.close();
  QVTaskOverlay::remove(coverView_);
  QVTaskOverlay::remove(pkBgView());
}

void QVTaskDetailController::switchingBtnClick() {
  // Covers are removed first, so repeated taps never stack two menus.
  removeCover();
  menu_.show<QVTaskDetailController>(
      this, "bg_taskdetails", 88,
      {{"终止任务", "ic_taskdetails_terminatedtask", "endTask", &QVTaskDetailController::endTask},
       {"数据来源", "ic_taskdetails_switchingdevice", "ChangeDevice", &QVTaskDetailController::ChangeDevice}});
}

void QVTaskDetailController::endTask() {
  removeCover();
  // The reminder list is passed on with the ids, so the quit flow can see the task's reminders.
  quit_.ask(*this, QVTaskOverlay::heldBy(*this, &RemindListArray_), taskID(),
                 targetID());
}

void QVTaskDetailController::ChangeDevice() {
  removeCover();
  auto nav = navigationController();
  if (!nav) return;
  auto page = std::make_shared<QVTaskDataSourceController>();
  // The picker is given only the task id. A switch there comes back through the
  // DataSourceDeviceName notification observed in viewWillAppear.
  page->setTaskIDStr(taskID());
  nav->pushViewController(page, true);
}

void QVTaskDetailController::getTaskRequestMethod() {
  auto nav = navigationController();
  if (!nav) return;
  auto intro = std::make_shared<QVGetTaskController>();
  // Built from the last summary received, or from defaults when none has arrived.
  intro->setTitle(sigleTask_.task_name);
  intro->setUrl(sigleTask_.html);
  intro->setIsDoing(std::to_string(sigleTask_.is_doing));
  intro->setTask_id(std::to_string(taskID()));
  intro->setDefaults(targetID());
  nav->pushViewController(intro, true);
}

// ---- First-run guide ----

void QVTaskDetailController::addStepCoverView() {
  auto& defaults = fnd::UserDefaults::standard();
  // The guide shows once per stored defaults: "1" is written before the cover is built, so a crash
  // mid-guide does not repeat it.
  if (defaults.stringForKey("StepCover") == std::optional<std::string>("1")) return;
  defaults.setString("StepCover", "1");
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  stepCoverView_ = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), "stepCoverView");
  stepCoverView_->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  struct Piece {
    const char* image;
    ui::Rect frame;
  } pieces[] = {{"ic_anshishuijiao_popup", {W - 129, H * 0.05, 118, 106}},
                {"ic_guide_gesture", {W * 0.56, H * 0.17, 40, 55}},
                {"ic_jianhcibuxing_words", {W * 0.32, H * 0.27, 139, 39}}};
  for (const auto& piece : pieces) {
    auto image = std::make_shared<ui::ImageView>(ui::Image::named(piece.image));
    image->setFrame(piece.frame);
    stepCoverView_->addSubview(image);
  }
  std::weak_ptr<ui::View> weakCover = stepCoverView_;
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addAction(fnd::weakly(weakCover, [](const auto& cover, ui::GestureRecognizer&) {
    // A tap only detaches the cover. stepCoverView_ still holds it, and QVTaskOverlay::remove
    // drops it later.
    cover->removeFromSuperview();
  }));
  stepCoverView_->addGestureRecognizer(tap);
  QVTaskOverlay::add(stepCoverView_);
}

// ---- Sharing and the circle ----

void QVTaskDetailController::ShareBtnClick() {
  QVSportShareCard::TaskInfo info;
  info.taskID = taskID();
  info.targetDescStr = targetDescStr_;
  info.circleID = limitSnacksCircleID_;
  info.limitSnacksArrayM = std::make_shared<const fnd::Json>(limitSnacksArrayM_);
  info.figures = {stepCircleView_, stepsStr_, kmL_, calL_};
  // The card is kept in shareCard_, so it lives for the whole share flow.
  shareCard_ = std::make_shared<QVSportShareCard>(sharedAs<QVTaskDetailController>(), info);
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  // A finished share removes the page's covers, through a weak reference.
  shareCard_->setOnShared(fnd::weakly(weakSelf, &QVTaskDetailController::removeCover));
  shareCard_->ShareBtnClick();
}

void QVTaskDetailController::friendGroup() { QVSportShareCard::friendGroup(*this, limitSnacksCircleID_); }

// ---- Step data ----

void QVTaskDetailController::readSportDataOfSensor() {
  // The pedometer is created on first use and reused by later reads.
  if (!pedometer_) pedometer_ = std::make_shared<svc::Pedometer>();
  // Today runs from local midnight to the next midnight.
  const double from = fnd::startOfDay(fnd::now());
  const double to = fnd::addDays(from, 1);
  auto self = sharedAs<QVTaskDetailController>();
  // `self` is held strongly, so the page lives until the count arrives. The count is then shown
  // and uploaded, and the upload's success reloads the day records.
  QVStepData::readSteps(*pedometer_, from, to, [self](int64_t steps) {
    self->showPhoneSteps(steps);
    self->uploadStepsDateWithSteps(std::to_string(steps));
  });
}

void QVTaskDetailController::readYesterdaySportDataOfSensor() {
  const double now = fnd::now();
  overTime_ = fnd::formatDate(now, "yyyyMMddHHmmss");
  // Yesterday's date is the day the steps are for, and the end time is the moment of reading.
  updateTime_ = fnd::formatDate(now - 86400, "yyyyMMdd");
  if (!pedometer_) pedometer_ = std::make_shared<svc::Pedometer>();
  const double to = fnd::startOfDay(now);
  // Yesterday runs from the previous midnight to today's.
  const double from = fnd::addDays(to, -1);
  // Nobody holds a catch-up page but its own count, upload and reload.
  auto self = sharedAs<QVTaskDetailController>();
  QVStepData::readSteps(*pedometer_, from, to, [self](int64_t steps) {
    self->uploadStepsRequestWithDate(self->updateTime_, self->overTime_, std::to_string(steps));
  });
}

void QVTaskDetailController::uploadStepsDateWithSteps(const std::string& steps) {
  const double now = fnd::now();
  uploadStepsRequestWithDate(fnd::formatDate(now, "yyyyMMdd"), fnd::formatDate(now, "yyyyMMddHHmmss"), steps);
}

void QVTaskDetailController::uploadStepsRequestWithDate(const std::string& date, const std::string& endTime,
                                                        const std::string& steps) {
  auto self = sharedAs<QVTaskDetailController>();
  QVStepData::uploadSteps(
      taskID(), targetID(), date, endTime, steps, [self] { self->getTaskDataRequest(self); },
      [self](const fnd::Json* reply) { self->dayRecordsFailed(reply); });
}

void QVTaskDetailController::timingGetHardwareData() {
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  QVStepData::fetchRemoteData(taskID(), fnd::weakly(weakSelf, [](const auto& self, const fnd::Json* result) {
    // A fetch without a result shows zeros instead of keeping the old figures.
    self->stepsDateDict_ = result ? QVDayRecordOf<QVQueryTaskData>(*result, self->currentRecordKey_).value_or(QVQueryTaskData{})
                                  : QVQueryTaskData{};
    // The ring follows device values only for running.
    self->showTodayValues(*self->stepsDateDict_, self->taskID() == kTaskIdRunning);
  }));
}

// ---- PK ----

void QVTaskDetailController::PKPlay() { pkOpen(); }

void QVTaskDetailController::getPKUserArray() { pkRequestUsers(); }

QVPkRules QVTaskDetailController::pkRules() const {
  // The current key is computed at call time, not taken from the currentRecordKey_ stored at load.
  return QVPkRules::sport(taskID(), stepsTaskDict_, mondayArray_, QVStepData::currentKey(fnd::now(), isRiding()));
}
