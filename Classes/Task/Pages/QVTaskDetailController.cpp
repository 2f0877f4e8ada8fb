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
  static auto* records = new std::map<std::string, fnd::Json>;
  return *records;
}
const bool rememberedDayRecordsReset =
    fnd::registerProcessReset(fnd::ResetLayer::App, [] { rememberedDayRecords().clear(); });

void addToKeyWindow(const std::shared_ptr<ui::View>& view) {
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(view);
}

void removeView(const std::shared_ptr<ui::View>& view) {
  if (view) view->removeFromSuperview();
}

std::string twoDecimalsText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A number of a record as the reply wrote it, "0" when it has none.
std::string numberText(const fnd::Json* record, const char* key) {
  const std::string text = record ? fnd::textValue(*record, key) : "";
  return text.empty() ? "0" : text;
}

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
BEXO_NIB(QVTaskDetailController) {
  auto* page = dynamic_cast<QVTaskDetailController*>(owner);
  const double W = 375, H = 667 - 64;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto tip = ui::Nib::outlet(whiteRow({0, 0, W, 36}), "topTipView");
  auto source = makeLabel({15, 8, W - 30, 20}, "targetSourceLabel", 13, QVPalette::kAccent);
  tip->addSubview(source);
  root->addSubview(tip);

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
    made[i] = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W / 3 * i, 0, W / 3, 44}), outlets[i]);
    made[i]->setTitle(titles[i]);
    made[i]->setTitleColor(QVPalette::kAccent);
    made[i]->titleLabel()->setFont(ui::Font::system(15));
    buttons->addSubview(made[i]);
  }
  bottom->addSubview(buttons);
  root->addSubview(bottom);

  if (page) {
    page->topTipView = tip;
    page->targetSourceLabel = source;
    page->stepCircleView = ring;
    page->detailTitleString = caption;
    page->stepsStr = value;
    page->bottomComOnLabel = met;
    page->standardImgView = stamp;
    page->kmL = km;
    page->calL = cal;
    page->dataSourceLabel = sourceLine;
    page->detailBottomView = bottom;
    page->targetLabel = target;
    page->resetTargetBtn = reset;
    page->rewardLabel = reward;
    page->immediatelyReceiveBtn = receive;
    page->stepsBottomView = strip;
    page->setRemindBtn = remind;
    page->shareBtn = made[0];
    page->circleBtn = made[1];
    page->pkBtn = made[2];
    reset->addTarget(page, &QVTaskDetailController::reinstallTarget, ui::ControlEvents::TouchUpInside);
    receive->addTarget(page, &QVTaskDetailController::RewardRecordBtn, ui::ControlEvents::TouchUpInside);
    remind->addTarget(page, &QVTaskDetailController::SetRemindClick, ui::ControlEvents::TouchUpInside);
    made[0]->addTarget(page, &QVTaskDetailController::ShareBtnClick, ui::ControlEvents::TouchUpInside);
    made[1]->addTarget(page, &QVTaskDetailController::friendGroup, ui::ControlEvents::TouchUpInside);
    made[2]->addTarget(page, &QVTaskDetailController::PKPlay, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

QVTaskDetailController::QVTaskDetailController() = default;

QVTaskDetailController::~QVTaskDetailController() {
  if (dataSourceTimer) dataSourceTimer->invalidate();
  // The overlays live on the key window, not in this page's view (the menu's or PK arena's cover
  // and the reward cover go with flows_).
  removeView(stepCoverView);
  removeView(pkBgView);
}

int QVTaskDetailController::taskID() const { return int(fnd::intValue(fnd::Json(taskIDStr_))); }
int QVTaskDetailController::targetID() const { return int(fnd::intValue(fnd::Json(targetIDStr_))); }
bool QVTaskDetailController::isRiding() const { return taskID() == kTaskIdRiding; }
bool QVTaskDetailController::hasDeviceSource() const { return !dataSource.empty(); }

void QVTaskDetailController::setDetailTaskUserModel(const QVTaskUserModel& model) {
  detailTaskUserModel_ = model;
  taskIDStr_ = std::to_string(model.task_id);
  targetIDStr_ = std::to_string(model.target_id);
  targetDescStr = model.target_desc;
  remind_msg = model.remind_msg;
  remind_status = model.remind_status;
  targetValue = model.target_value;
  targetUnit = model.target_unit;
  sourceStr = model.task_name + "(" + model.taskTopInfoStr() + ")";
  setTitle(model.task_name);
  limitSnacksCircleID = model.circle_id;
  limitSnacksTaskName = model.task_name;
  limitSnacksDictM = {{"tid", model.task_id},
                      {"tn", model.task_name},
                      {"tgid", model.target_id},
                      {"tgd", model.target_desc}};
  limitSnacksArrayM = fnd::Json::array();
  limitSnacksArrayM.push_back(limitSnacksDictM);
}

void QVTaskDetailController::loadView() { ui::Nib::loadView(*this, "QVTaskDetailController"); }

void QVTaskDetailController::viewDidLoad() {
  const double now = fnd::now();
  const ui::Size screen = ui::Application::screenSize();
  stepsCurrentDate = fnd::formatDate(now, "yyyyMMdd");
  currentRecordKey = QVStepData::currentKey(now, isRiding());
  yesterdayDate = fnd::formatDate(now - 86400, "yyyyMMdd");

  noDataView = ui::Nib::outlet(std::make_shared<QVNoDataView>(ui::Rect{0, 0, screen.width, screen.height}),
                               "noDataView");
  noDataView->setNoDataViewTaskIDString(taskID());
  if (auto bottom = detailBottomView.lock()) bottom->addSubview(noDataView);

  // The task's own entry; the last one wins.
  const QVDataSourceModel* own = nullptr;
  if (deviceBindingArray_) {
    for (std::size_t i = 0; i < deviceBindingArray_->size(); ++i) {
      if ((*deviceBindingArray_)[i].tid != taskID()) continue;
      noDataView->removeFromSuperview();
      dataSourceNum = int(i);
      own = &(*deviceBindingArray_)[i];
    }
  }

  addStepCoverView();
  if (auto did = fnd::UserDefaults::standard().stringForKey("did"); did && did->empty()) {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<QVNODataController>(), true);
  }

  navigationItem().setRightBarButtonItem(UIBarButtonItemExtension::itemWithImage(
      "bg_taskdetails_spot", "bg_taskdetails_spot", this, &QVTaskDetailController::switchingBtnClick));
  setRingFraction(0);

  // Riding counts weeks; running retitles itself on every appearance.
  if (auto caption = detailTitleString.lock(); caption && isRiding()) caption->setText("本周骑行");
  if (auto stamp = standardImgView.lock()) stamp->setHidden(true);
  if (auto label = targetSourceLabel.lock()) label->setText(sourceStr);
  if (auto label = targetLabel.lock()) label->setText(targetDescStr);

  targetSheet = std::make_shared<QVCommonTargetSheet>(taskID(), detailTaskUserModel_.target_group_id, targetDescStr,
                                                      "重设目标（重设成功后第二天生效）", resetTargetBtn);
  targetSheet->resetTargetRequestOfCommon();

  if (own && own->did != kDataSourcePhone) {
    dataSource = own->name;
    writeDataSourceLabel(own->name, true);
  } else if (own) {
    writeDataSourceLabel(own->name, false);
  }

  auto account = QVAccount::accountFromSandBox();
  sumDays = QVStepData::daysSinceRegistration(account ? account->register_time : "", now);

  if (taskID() == kTaskIdWalkSteps)
    readSportDataOfSensor();
  else
    getTaskDataRequest();

  if (auto tip = topTipView.lock()) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &QVTaskDetailController::getTaskRequestMethod);
    tip->addGestureRecognizer(tap);
  }
  getSingleTaskRequest();

  auto lists = QVStepData::dayLists(now, sumDays, isRiding());
  historyDateArray = std::move(lists.historyDateArray);
  mondayArray = std::move(lists.mondayArray);

  if (auto host = stepsBottomView.lock()) {
    QVStepsHistoryStrip::Dates dates{historyDateArray, mondayArray, stepsCurrentDate, yesterdayDate, sumDays};
    historyStrip = QVStepsHistoryStrip::addHistoryCollectionView(host, taskID(), std::move(dates), targetValue,
                                                                 targetUnit);
    historyStrip->setDisplay({stepCircleView, stepsStr, kmL, calL, detailTitleString, bottomComOnLabel});
  }
}

void QVTaskDetailController::viewWillAppear(bool) {
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
  getRemindRequest();
  if (taskID() == kTaskIdRunning) {
    if (auto caption = detailTitleString.lock()) caption->setText("今日跑步");
    timingGetHardwareData();
  }
  if (!observing_) {
    observing_ = true;
    std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
    fnd::NotificationCenter::defaultCenter().addObserver(
        weakSelf, kDataSourceDeviceNameNotification,
        fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification& note) {
          self->changeDataSourceName(note.userInfo);
        }));
    // Steps set by hand or by a script (the window's F3) reach the walking page that shows them.
    if (taskID() == kTaskIdWalkSteps)
      fnd::NotificationCenter::defaultCenter().addObserver(
          weakSelf, svc::Pedometer::StepsSetNotification,
          fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->readSportDataOfSensor(); }));
  }
  if (hasDeviceSource()) startRefresh();
}

void QVTaskDetailController::viewWillDisappear(bool) {
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
  stopRefresh();
  // The page's overlays sit on the key window: none outstays the page.
  removeCover();
  flows_.removeRewardCover();
  removeView(stepCoverView);
}

// ---- Device refresh ----

void QVTaskDetailController::startRefresh() {
  stopRefresh();
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  dataSourceTimer = fnd::Timer::scheduled(kRefreshSeconds, true, [weakSelf](fnd::Timer& timer) {
    if (auto self = weakSelf.lock())
      self->dataSourceTimerFired();
    else
      timer.invalidate();
  });
}

void QVTaskDetailController::stopRefresh() {
  if (dataSourceTimer) dataSourceTimer->invalidate();
  dataSourceTimer.reset();
}

void QVTaskDetailController::dataSourceTimerFired() {
  timingGetHardwareData();
  writeDataSourceLabel(dataSource, true);
}

void QVTaskDetailController::writeDataSourceLabel(const std::string& name, bool withTime) {
  auto label = dataSourceLabel.lock();
  if (!label) return;
  std::string text = "数据来源：" + name;
  if (withTime) text += " (更新时间：" + QVStepData::currentTimeText(fnd::now()) + ")";
  label->setText(text);
}

void QVTaskDetailController::changeDataSourceName(const fnd::Json& userInfo) {
  const std::string name = fnd::textValue(userInfo, "deviceName");
  const std::string deviceId = fnd::textValue(userInfo, "deviceId");
  if (noDataView) noDataView->removeFromSuperview();
  if (deviceId == std::to_string(kDataSourcePhone)) {
    // Only walking counts the phone's steps as its value; the others read theirs from the server.
    if (taskID() == kTaskIdWalkSteps)
      readSportDataOfSensor();
    else
      getTaskDataRequest();
  } else {
    getTaskDataRequest();
  }
  const bool phone = name == "手机";
  // The next appearance refreshes a device source, and only that.
  dataSource = phone ? "" : name;
  writeDataSourceLabel(name, !phone);
}

// ---- Requests ----

void QVTaskDetailController::getSingleTaskRequest() {
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  QVHTTPSessionManager::GETWithPath(
      kSinglePath, {{"task_id", taskID()}, {"token", QVAccount::currentToken()}}, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
        if (self && result) self->sigleTaskDict = *result;
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVTaskDetailController::getTaskDataRequest() { getTaskDataRequest(nullptr); }

// A reload that follows an upload keeps the page until it is done (the catch-up has no other
// owner); other reloads hold it weakly.
void QVTaskDetailController::getTaskDataRequest(std::shared_ptr<QVTaskDetailController> keep) {
  fnd::Json params = {{"task_id", std::to_string(taskID())},
                      {"target_id", std::to_string(targetID())},
                      {"days", std::to_string(sumDays)},
                      {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  QVHTTPSessionManager::GETWithPath(
      kDayDataPath, params, true, true, true,
      fnd::weakly(weakSelf, [keep](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyDayRecordsReply(reply);
      }),
      fnd::weakly(weakSelf, [keep](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->dayRecordsFailed(nullptr);
      }));
}

std::string QVTaskDetailController::recordsKey() const {
  return QVAccount::currentToken() + " " + std::to_string(taskID()) + " " + std::to_string(targetID());
}

const fnd::Json* QVTaskDetailController::recordOf(const std::string& date) const {
  const fnd::Json* record = fnd::member(stepsTaskDict, date);
  return record && record->is_object() ? record : nullptr;
}

void QVTaskDetailController::setRingFraction(double value) {
  if (auto ring = stepCircleView.lock()) ring->setPersentage(QVStepCircleView::fraction(value, targetValue));
}

void QVTaskDetailController::applyDayRecordsReply(const fnd::Json& reply) {
  // A reply without its day records is a failed load: the figures, chart and ring stay.
  const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
  if (!result) return dayRecordsFailed(&reply);
  dayRecordsLoaded_ = true;
  if (isViewLoaded()) rememberedDayRecords()[recordsKey()] = *result;
  removeView(loadFailedView_);
  loadFailedView_.reset();
  showDayRecords(*result);
}

// The phone's count, the page's own and earlier pages' records stay; the page says the load
// failed and offers it again over the strip. The catch-up page, never shown, says nothing.
void QVTaskDetailController::dayRecordsFailed(const fnd::Json* reply) {
  if (!isViewLoaded()) return;
  const std::string said = QVLoadFailure::show(reply, kLoadFailure);
  if (!dayRecordsLoaded_ && stepsTaskDict.empty()) {
    auto it = rememberedDayRecords().find(recordsKey());
    if (it != rememberedDayRecords().end()) {
      showDayRecords(it->second);
      if (phoneSteps_) showPhoneSteps(*phoneSteps_);
    }
  }
  // Over the strip, and over the no-data view when it covers the strip.
  auto strip = stepsBottomView.lock();
  auto host = detailBottomView.lock();
  if (!strip || !host || loadFailedView_) return;
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  loadFailedView_ = QVLoadFailure::makeView(strip->frame(), said, fnd::weakly(weakSelf, [weakSelf](const auto& self) {
    if (!self->loadFailedView_) return;
    // Taken away after its own gesture has finished.
    fnd::dispatchMain(fnd::weakly(weakSelf, [](const auto& page) {
      removeView(page->loadFailedView_);
      page->loadFailedView_.reset();
    }));
    self->loadFailedView_->setUserInteractionEnabled(false);
    self->reloadDayRecords();
  }));
  loadFailedView_->setBackgroundColor(ui::Color::white());
  host->addSubview(loadFailedView_);
}

void QVTaskDetailController::reloadDayRecords() {
  if (taskID() == kTaskIdWalkSteps)
    readSportDataOfSensor();
  else
    getTaskDataRequest();
}

// Today's count as the phone has it, until the server's records say otherwise.
void QVTaskDetailController::showPhoneSteps(int64_t steps) {
  phoneSteps_ = steps;
  if (!isViewLoaded()) return;
  const double count = double(steps);
  if (auto label = stepsStr.lock()) label->setText(QVStepData::valueText(taskID(), steps));
  if (auto label = kmL.lock()) label->setText(twoDecimalsText(count * QVStepData::kKilometresPerStep) + "千米");
  if (auto label = calL.lock()) label->setText(twoDecimalsText(count * QVStepData::kKilocaloriesPerStep) + "千卡");
  if (auto label = bottomComOnLabel.lock()) label->setText(QVStepData::metText(steps, targetValue));
  setRingFraction(count);
}

void QVTaskDetailController::showDayRecords(const fnd::Json& result) {
  stepsTaskDict = result;
  const fnd::Json* today = recordOf(currentRecordKey);
  const fnd::Json none = fnd::Json::object();
  const fnd::Json& T = today ? *today : none;
  const int64_t dv = fnd::intValue(T, "dv");

  if (auto label = bottomComOnLabel.lock()) label->setText(QVStepData::metText(dv, targetValue));
  stepsDateDict = today ? std::optional(fnd::map<QVQueryTaskData>(T)) : std::nullopt;

  if (auto label = kmL.lock()) label->setText(twoDecimalsText(fnd::doubleValue(T, "d")) + "千米");
  if (auto label = calL.lock()) label->setText(twoDecimalsText(fnd::doubleValue(T, "c")) + "千卡");
  if (auto label = stepsStr.lock()) label->setText(QVStepData::valueText(taskID(), dv));
  setRingFraction(double(dv));
  immediatelyReceiveBtnEvent();
  if (historyStrip) historyStrip->setStepsTaskDict(stepsTaskDict);
}

// Yesterday's row (riding: last week's, keyed by its Monday); coins already collected win over it
// (QVTaskPageFlows::showRow).
void QVTaskDetailController::immediatelyReceiveBtnEvent() {
  if (isRiding() && mondayArray.size() >= 2) yesterdayDate = mondayArray[1];
  const fnd::Json* R = recordOf(yesterdayDate);
  const bool walking = taskID() == kTaskIdWalkSteps;
  const std::string prefix = isRiding() ? "上周" : "昨日";
  const std::string unit = walking ? "步" : "分钟";

  // A reload after a switch of source may find met what an earlier reply had not.
  if (R && fnd::textValue(*R, "a") == "1")
    return flows_.showRow(R, {prefix + numberText(R, "dv") + unit + " + " + numberText(R, "cn") + "金币", true,
                              "立即领取"});

  std::string text;
  std::string title = "未达标";
  if (R) {
    text = prefix + numberText(R, "dv") + unit;
  } else if (walking) {
    text = "昨日0步";
  } else {
    const bool ownSource =
        deviceBindingArray_ && std::any_of(deviceBindingArray_->begin(), deviceBindingArray_->end(),
                                           [this](const QVDataSourceModel& s) { return s.tid == taskID(); });
    text = ownSource ? prefix + "0分钟" : "暂无数据";
    if (!ownSource) title = "立即领取";
  }
  flows_.showRow(R, {text, false, title});
}

// ---- Coins ----

void QVTaskDetailController::RewardRecordBtn() {
  const fnd::Json* R = recordOf(yesterdayDate);
  if (!R) return;  // nothing to claim, nothing to send
  flows_.claim(*this, taskID(), *R, numberText(R, "cn"), [this](int added) { addClaimedCoins(added); });
}

void QVTaskDetailController::addClaimedCoins(int coins) {
  detailTaskUserModel_.coin += coins;
  sourceStr = detailTaskUserModel_.task_name + "(" + detailTaskUserModel_.taskTopInfoStr() + ")";
  if (auto label = targetSourceLabel.lock()) label->setText(sourceStr);
}

// ---- Target ----

void QVTaskDetailController::reinstallTarget() {
  if (!targetSheet) return;
  targetSheet->commonResetBtnClick();
}

// ---- Reminders ----

void QVTaskDetailController::getRemindRequest() {
  auto self = sharedAs<QVTaskDetailController>();
  QVTaskPageActions::queryReminders(taskID(), QVTaskPageActions::member(self, &QVTaskDetailController::RemindListArray),
                                    setRemindBtn);
}

void QVTaskDetailController::SetRemindClick() {
  QVTaskPageActions::openReminders(*this, !RemindListArray.empty(),
                                   {taskID(), targetID(), remind_status, remind_msg, detailTaskUserModel_.days,
                                    detailTaskUserModel_.time});
}

// ---- Menu, quitting and the data source ----

void QVTaskDetailController::removeCover() {
  flows_.closeMenu();
  removeView(pkBgView);
}

void QVTaskDetailController::switchingBtnClick() {
  removeCover();
  flows_.showMenu<QVTaskDetailController>(
      this, "bg_taskdetails", 88,
      {{"终止任务", "ic_taskdetails_terminatedtask", "endTask", &QVTaskDetailController::endTask},
       {"数据来源", "ic_taskdetails_switchingdevice", "ChangeDevice", &QVTaskDetailController::ChangeDevice}});
}

void QVTaskDetailController::endTask() {
  removeCover();
  auto self = sharedAs<QVTaskDetailController>();
  flows_.endTask(*this, QVTaskPageActions::member(self, &QVTaskDetailController::RemindListArray), taskID(),
                 targetID());
}

void QVTaskDetailController::ChangeDevice() {
  removeCover();
  auto nav = navigationController();
  if (!nav) return;
  auto page = std::make_shared<QVTaskDataSourceController>();
  page->setTaskIDStr(taskID());
  nav->pushViewController(page, true);
}

void QVTaskDetailController::getTaskRequestMethod() {
  auto nav = navigationController();
  if (!nav) return;
  auto intro = std::make_shared<QVGetTaskController>();
  intro->setTitle(fnd::textValue(sigleTaskDict, "task_name"));
  intro->setUrl(fnd::textValue(sigleTaskDict, "html"));
  intro->setIsDoing(std::to_string(fnd::intValue(sigleTaskDict, "is_doing")));
  intro->setTask_id(std::to_string(taskID()));
  intro->setDefaults(targetID());
  nav->pushViewController(intro, true);
}

// ---- First-run guide ----

void QVTaskDetailController::addStepCoverView() {
  auto& defaults = fnd::UserDefaults::standard();
  if (defaults.stringForKey("StepCover") == std::optional<std::string>("1")) return;
  defaults.setString("StepCover", "1");
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  stepCoverView = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), "stepCoverView");
  stepCoverView->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  struct Piece {
    const char* image;
    ui::Rect frame;
  } pieces[] = {{"ic_anshishuijiao_popup", {W - 129, H * 0.05, 118, 106}},
                {"ic_guide_gesture", {W * 0.56, H * 0.17, 40, 55}},
                {"ic_jianhcibuxing_words", {W * 0.32, H * 0.27, 139, 39}}};
  for (const auto& piece : pieces) {
    auto image = std::make_shared<ui::ImageView>(ui::Image::named(piece.image));
    image->setFrame(piece.frame);
    stepCoverView->addSubview(image);
  }
  std::weak_ptr<ui::View> weakCover = stepCoverView;
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addAction(fnd::weakly(weakCover, [](const auto& cover, ui::GestureRecognizer&) {
    cover->removeFromSuperview();
  }));
  stepCoverView->addGestureRecognizer(tap);
  addToKeyWindow(stepCoverView);
}

// ---- Sharing and the circle ----

void QVTaskDetailController::ShareBtnClick() {
  QVSportShareCard::TaskInfo info;
  info.taskID = taskID();
  info.targetDescStr = targetDescStr;
  info.circleID = limitSnacksCircleID;
  info.limitSnacksArrayM = std::make_shared<const fnd::Json>(limitSnacksArrayM);
  info.figures = {stepCircleView, stepsStr, kmL, calL};
  shareCard = std::make_shared<QVSportShareCard>(sharedAs<QVTaskDetailController>(), info);
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  shareCard->onShared = fnd::weakly(weakSelf, &QVTaskDetailController::removeCover);
  shareCard->ShareBtnClick();
}

void QVTaskDetailController::friendGroup() { QVSportShareCard::friendGroup(*this, limitSnacksCircleID); }

// ---- Step data ----

void QVTaskDetailController::readSportDataOfSensor() {
  if (!pedometer) pedometer = std::make_shared<svc::Pedometer>();
  const double from = fnd::startOfDay(fnd::now());
  const double to = fnd::addDays(from, 1);
  auto self = sharedAs<QVTaskDetailController>();
  QVStepData::readSteps(*pedometer, from, to, [self](int64_t steps) {
    self->showPhoneSteps(steps);
    self->uploadStepsDateWithSteps(std::to_string(steps));
  });
}

void QVTaskDetailController::readYesterdaySportDataOfSensor() {
  const double now = fnd::now();
  overTime = fnd::formatDate(now, "yyyyMMddHHmmss");
  updateTime = fnd::formatDate(now - 86400, "yyyyMMdd");
  if (!pedometer) pedometer = std::make_shared<svc::Pedometer>();
  const double to = fnd::startOfDay(now);
  const double from = fnd::addDays(to, -1);
  // Nobody holds a catch-up page but its own count, upload and reload.
  auto self = sharedAs<QVTaskDetailController>();
  QVStepData::readSteps(*pedometer, from, to, [self](int64_t steps) {
    self->uploadStepsRequestWithDate(self->updateTime, self->overTime, std::to_string(steps));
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
    const fnd::Json* found = result ? fnd::member(*result, self->currentRecordKey) : nullptr;
    const fnd::Json R = found && found->is_object() ? *found : fnd::Json::object();
    self->stepsDateDict = fnd::map<QVQueryTaskData>(R);
    const int64_t dv = fnd::intValue(R, "dv");
    if (auto label = self->stepsStr.lock()) label->setText(QVStepData::valueText(self->taskID(), dv));
    if (auto label = self->kmL.lock()) label->setText(twoDecimalsText(fnd::doubleValue(R, "d")) + "千米");
    if (auto label = self->calL.lock()) label->setText(twoDecimalsText(fnd::doubleValue(R, "c")) + "千卡");
    // The mark goes with the value shown, whichever source it came from.
    if (auto label = self->bottomComOnLabel.lock()) label->setText(QVStepData::metText(dv, self->targetValue));
    if (self->taskID() == kTaskIdRunning) self->setRingFraction(double(dv));
  }));
}

// ---- PK ----

void QVTaskDetailController::PKPlay() { pkOpen(); }

void QVTaskDetailController::getPKUserArray() { pkRequestUsers(); }

QVPkRules QVTaskDetailController::pkRules() const {
  return QVPkRules::sport(taskID(), stepsTaskDict, mondayArray, QVStepData::currentKey(fnd::now(), isRiding()));
}
