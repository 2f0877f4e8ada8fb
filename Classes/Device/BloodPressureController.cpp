/*
 * Runs the blood-pressure page: a three-section table under a header, a tip bar added to the key
 * window, and a polling timer that reads the Mhealth37 view's connection state. viewWillAppear
 * asks for the history, uploads the kept readings and builds the device view and tip bar; the
 * disappear callbacks take them down again. A device reading is kept, then uploaded, and then the
 * history is fetched again. The history is broadcast to the chart cells and also handed to any
 * chart cell built later, and the kept-reading count shows when a delivery calls for a new
 * request.
 */
#include "Device/BloodPressureController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Device/BloodPressureCell.h"
#include "Device/BloodPressureColors.h"
#include "Device/HeartChangeCell.h"
#include "Device/MeasuringProcessCell.h"
#include "Device/Mhealth37.h"
#include "Device/QVKeptReadings.h"
#include "Device/TopView.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Indexed by section; the height callbacks range-check the section before indexing.
constexpr double kRowHeights[] = {MeasuringProcessCell::kHeight, BloodPressureCell::kHeight, HeartChangeCell::kHeight};
constexpr double kFooterHeights[] = {5, 5, 115};
// A section without a header still needs a positive height, or the table's default applies.
constexpr double kNoHeader = 0.01;


ui::AttributedString promptText(const ui::Font& rest) {
  const std::string text = BloodPressureController::kPromptText;
  ui::AttributedString s(text, {.font = rest, .color = ui::Color::white()});
  // The range {0, 9} gets 18-point type, and the rest of the prompt uses the given font.
  s.addAttributes({0, 9}, {.font = ui::Font::system(18), .color = ui::Color::white()});
  return s;
}

// Skips setText when the text is unchanged, so the polling timer repeats no identical assignments;
// a released label is ignored.
void setTextIfChanged(const std::weak_ptr<ui::Label>& weakLabel, const std::string& text) {
  auto l = weakLabel.lock();
  if (l && l->text() != text) l->setText(text);
}

// What a failed upload says: the reading is not lost.
constexpr const char* kKeptText = "网络不给力，测量结果已保存，稍后自动上传";

// The mark over a reading the server does not have yet.
std::string pendingMark(std::size_t kept) {
  // One kept reading shows the bare mark, and several show the count in front of it.
  return kept == 1 ? std::string("未上传") : std::to_string(kept) + "条未上传";
}

}  // namespace

const fnd::Fields<BloodPressureController::LatestReading>& BloodPressureController::LatestReading::mapping() {
  using M = LatestReading;
  // Maps the reply's hv, lv and hr members onto the three fields.
  static const fnd::Fields<M> fields{
      {"systolic", "hv", &M::systolic},
      {"diastolic", "lv", &M::diastolic},
      {"heartRate", "hr", &M::heartRate},
  };
  return fields;
}

BloodPressureController::BloodPressureController() { setTitle("血压管理"); }

BloodPressureController::~BloodPressureController() {
  // The tip bar lives on the window rather than in this view, so it is removed explicitly.
  if (timer_) timer_->invalidate();
  if (auto bar = tipView_.lock()) bar->removeFromSuperview();
}

void BloodPressureController::viewDidLoad() {
  creatTableview();
  std::weak_ptr<BloodPressureController> weakSelf = sharedAs<BloodPressureController>();
  // Each change to the kept readings reaches keptReadingsChanged through a weak pointer.
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, QVKeptReadings::kChangedNotification,
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->keptReadingsChanged(); }));
  setTitle("血压管理");
  auto record = ui::BarButtonItem::withTitle("手动记录");
  record->setTarget(this, &BloodPressureController::manuallyRecord);
  navigationItem().setRightBarButtonItem(record);
}

void BloodPressureController::creatTableview() {
  tableview_ = ui::Nib::outlet(std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped), "tableview");
  tableview_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  tableview_->setBackgroundColor(BloodPressureColors::kBackground);
  tableview_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableview_->setDataSource(this);
  tableview_->setDelegate(this);
  view()->addSubview(tableview_);
}

void BloodPressureController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  requestIndicatorData();
  // Counted before they go: one delivered before the first layout still has the history asked again.
  keptCount_ = QVKeptReadings::ofSignedInUser().size();
  QVKeptReadings::uploadAll();
  // The device view and tip bar are rebuilt on each appearance, matching their teardown when the
  // page disappears.
  init37SDK();
  buildTipBar();
}

void BloodPressureController::init37SDK() {
  sdk_ = std::make_shared<Mhealth37>();
  std::weak_ptr<BloodPressureController> weakSelf = sharedAs<BloodPressureController>();
  sdk_->press = fnd::weakly(weakSelf, &BloodPressureController::press);
  view()->addSubview(sdk_);
  // Any earlier timer is stopped first so that only one poll runs, and the timer stops itself once
  // the controller is gone.
  if (timer_) timer_->invalidate();
  timer_ = fnd::Timer::scheduled(kPollInterval, true, [weakSelf](fnd::Timer& t) {
    if (auto self = weakSelf.lock())
      self->bloothState();
    else
      t.invalidate();
  });
}

void BloodPressureController::buildTipBar() {
  // Removing the earlier bar keeps repeated appearances from stacking bars on the window.
  if (auto old = tipView_.lock()) old->removeFromSuperview();
  auto window = ui::Application::shared().keyWindowShared();
  // Without a key window no bar is built, and tipView_ and label_ keep what they held.
  if (!window) return;
  const ui::Size screen = ui::Application::screenSize();
  auto bar = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, screen.height - kTipBarHeight, screen.width, kTipBarHeight}),
                             "tipView");
  bar->setBackgroundColor(BloodPressureColors::kAccent);
  bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  auto text = ui::Nib::outlet(std::make_shared<ui::Label>(bar->bounds()), "label");
  text->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  text->setTextAlignment(ui::TextAlignment::Center);
  text->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  text->setTextColor(ui::Color::white());
  text->setFont(ui::Font::system(12));
  text->setAttributedText(promptText(ui::Font::system(12)));
  // Touches stay off until applyTipLook runs, so a tap cannot start a measurement before the
  // connection state is known.
  text->setUserInteractionEnabled(false);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(sharedAs<BloodPressureController>(), &BloodPressureController::bottomViewClick);
  text->addGestureRecognizer(tap);
  bar->setUserInteractionEnabled(false);
  bar->addSubview(text);
  window->addSubview(bar);
  tipView_ = bar;
  label_ = text;
  // First matches neither Prompt nor Ready, so the next applyTipLook always restyles the bar.
  tipLook_ = TipLook::First;
}

// Called by the timer on every tick: it refreshes the progress number and then maps the device's
// connection text onto a tip look. Any other text, or none yet, leaves the bar unchanged.
void BloodPressureController::bloothState() {
  if (!sdk_) return;
  if (auto cell = processcell_.lock()) setTextIfChanged(cell->processLabel, liveText());
  const auto& state = sdk_->connectState();
  if (!state) return;
  // A lost or failed connection needs the meter again, as a switched-off radio does.
  if (*state == "蓝牙已打开，请扫描外设" || *state == "蓝牙已关闭" || *state == "已断开连接" || *state == "连接失败")
    applyTipLook(TipLook::Prompt);
  else if (*state == "已连接到设备")
    applyTipLook(TipLook::Ready);
}

std::string BloodPressureController::liveText() const {
  // Returns the device data's Progress member as text, or "0" without a device or without that
  // member.
  const fnd::Json* progress = sdk_ ? fnd::member(sdk_->dataPro(), "Progress") : nullptr;
  return progress ? fnd::textValue(*progress) : "0";
}

void BloodPressureController::applyTipLook(TipLook look) {
  // The header text is set even when the look is unchanged, because the table may have rebuilt the
  // header.
  if (auto header = topview_.lock())
    setTextIfChanged(header->currentStatues, look == TipLook::Ready ? "链接成功,准备测量" : "请您链接设备");
  if (look == tipLook_) return;
  tipLook_ = look;
  auto bar = tipView_.lock();
  auto text = label_.lock();
  if (!bar || !text) return;
  if (look == TipLook::Ready) {
    bar->setBackgroundColor(BloodPressureColors::kCuffReady);
    text->setFont(ui::Font::system(18));
    text->setText("开始测量");
  } else {
    bar->setBackgroundColor(QVPalette::kAccent);
    // Back to the small font, so the whole prompt fits again after "开始测量".
    text->setFont(ui::Font::system(12));
    text->setAttributedText(promptText(text->font()));
  }
  // Either look turns touches on, so the first recognised state enables the tap.
  bar->setUserInteractionEnabled(true);
  text->setUserInteractionEnabled(true);
}

void BloodPressureController::bottomViewClick() {
  if (!sdk_) return;
  // Both device data objects are cleared, so liveText falls back to "0" until progress comes in.
  sdk_->setDataPro(fnd::Json::object());
  sdk_->setArrrrrrrr(fnd::Json::object());
  sdk_->startMessure();
  // press posts the matching "RemoveCoverView" once a reading arrives.
  fnd::NotificationCenter::defaultCenter().post("loadCoverView");
}

// Performs the same reset and start as the tap, without the cover-view broadcast.
void BloodPressureController::startMessure() {
  if (!sdk_) return;
  sdk_->setDataPro(fnd::Json::object());
  sdk_->setArrrrrrrr(fnd::Json::object());
  sdk_->startMessure();
}

void BloodPressureController::press(const fnd::Json& reading) {
  // A report without the three values (device info with no result) is no reading.
  for (const char* key : {"high", "low", "herad"}) {
    const fnd::Json* v = fnd::member(reading, key);
    if (!v || v->is_null()) return;
  }
  // Values are stored as text whatever their JSON type, and the device's "herad" becomes "hr".
  const fnd::Json dict = {{"hv", fnd::textValue(reading, "high")}, {"lv", fnd::textValue(reading, "low")},
          {"hr", fnd::textValue(reading, "herad")}};
  // The cuff's last pressure is no longer news: the big number becomes the reading's systolic.
  if (sdk_) sdk_->setDataPro({{"Progress", dict.at("hv")}});
  fnd::NotificationCenter::defaultCenter().post("RemoveCoverView");
  upLoadIndicatorWithDict(dict);
  if (!tableview_) return;
  // Rebuilding the rows recreates the measuring cell, which shows the newly kept reading through
  // showReading.
  tableview_->reloadData();
  // The new chart cells must be listening before the history's broadcast can come.
  tableview_->layoutIfNeeded();
}

void BloodPressureController::upLoadIndicatorWithDict(const fnd::Json& record) {
  // An empty record, or one that is not an object, is neither kept nor uploaded.
  if (!record.is_object() || record.empty()) return;
  // The reading is kept before the upload so it survives a failed upload, and its requestId later
  // tells whether it is still pending.
  const auto reading =
      QVKeptReadings::keep(fnd::textValue(record, "hv"), fnd::textValue(record, "lv"), fnd::textValue(record, "hr"));
  std::weak_ptr<BloodPressureController> weakSelf = sharedAs<BloodPressureController>();
  // The history is asked for once the upload has ended, whatever its outcome, so the charts
  // show the reading just taken when the server kept it (asked by keptReadingsChanged then).
  QVKeptReadings::upload(reading, [weakSelf, id = reading.requestId](const fnd::Json* reply) {
    // A null reply means no answer came at all, and the HUD then shows kKeptText.
    if (!reply) {
      ui::ProgressHUD::showError(kKeptText);
    } else if (!QVReplyStatus::succeeded(*reply)) {
      const std::string msg = QVReplyStatus::message(*reply);
      ui::ProgressHUD::showError(msg.empty() ? "网络不给力" : msg);
    }
    // A delivered reading had the history asked for as it left the kept ones.
    const auto kept = QVKeptReadings::ofSignedInUser();
    const bool stillKept = std::any_of(kept.begin(), kept.end(), [&](const auto& r) { return r.requestId == id; });
    if (auto self = weakSelf.lock(); self && stillKept) self->requestIndicatorData();
  });
}

void BloodPressureController::keptReadingsChanged() {
  const std::size_t kept = QVKeptReadings::ofSignedInUser().size();
  // A drop in the count means a reading reached the server, so 2 kept before and 1 now counts as
  // delivered; a rise, as keep adds one, does not.
  const bool delivered = kept < keptCount_;
  keptCount_ = kept;
  if (auto cell = processcell_.lock()) showReading(*cell);
  if (delivered) requestIndicatorData();
}

void BloodPressureController::showReading(MeasuringProcessCell& cell) {
  const auto kept = QVKeptReadings::ofSignedInUser();
  keptCount_ = kept.size();
  // The newest kept reading is shown ahead of the history's latest, because the server does not
  // have it yet.
  if (!kept.empty()) {
    setTextIfChanged(cell.highLabel, kept.back().hv);
    setTextIfChanged(cell.lowLabel, kept.back().lv);
    setTextIfChanged(cell.heartRateLabel, kept.back().hr);
  } else {
    // "0" before any history.
    const LatestReading shown = latest_.value_or(LatestReading{});
    setTextIfChanged(cell.highLabel, std::to_string(shown.systolic));
    setTextIfChanged(cell.lowLabel, std::to_string(shown.diastolic));
    setTextIfChanged(cell.heartRateLabel, std::to_string(shown.heartRate));
  }
  if (auto mark = cell.pendingLabel.lock()) {
    setTextIfChanged(mark, kept.empty() ? std::string() : pendingMark(kept.size()));
    // The mark is hidden exactly when nothing is pending, and setHidden runs only when that
    // changes.
    if (mark->isHidden() != kept.empty()) mark->setHidden(kept.empty());
  }
}

void BloodPressureController::requestIndicatorData() {
  std::weak_ptr<BloodPressureController> weakSelf = sharedAs<BloodPressureController>();
  // Both callbacks run only while the controller lives, and any transport error is treated as a
  // failure with no reply.
  QVHTTPSessionManager::GETWithPath(
      kHistoryPath, {{"token", QVAccount::currentToken()}}, false, false, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->historyReply(reply);
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->historyFailed(nullptr);
      }));
}

void BloodPressureController::historyReply(const fnd::Json& reply) {
  // A reply whose "type" reads true is dropped without touching the page.
  if (fnd::boolValue(reply, "type")) return;
  const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
  // A failed status, or a reply without a result object, counts as a failure, and the reply is
  // passed on for its message.
  if (!result) return historyFailed(&reply);
  if (tableview_) QVLoadFailure::clearRetryAbove(*tableview_);
  // From here on bloodDict is set, which is what cellForRowAtIndexPath and historyFailed test.
  bloodDict = *result;
  latest_ = fnd::map<LatestReading>(*result);
  // The charts update through this broadcast, since only the index path {0, 0} is rebuilt
  // afterwards.
  fnd::NotificationCenter::defaultCenter().post("bloodPressHeartRate", nullptr, *bloodDict);
  if (tableview_) tableview_->reloadRowsAtIndexPaths({ui::IndexPath{0, 0}});
}

// The figures and charts of an earlier reply stay; with none, the page offers the history again.
void BloodPressureController::historyFailed(const fnd::Json* reply) {
  // The message is always shown, but the retry offer appears only while no history has arrived.
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  if (bloodDict || !tableview_) return;
  std::weak_ptr<BloodPressureController> weakSelf = sharedAs<BloodPressureController>();
  QVLoadFailure::offerRetryAbove(*tableview_, said,
                                 fnd::weakly(weakSelf, &BloodPressureController::requestIndicatorData));
}

void BloodPressureController::manuallyRecord() {
  auto page = std::make_shared<ui::ViewController>();
  page->setTitle("手动录入");
  manualWebView_ = ui::Nib::outlet(std::make_shared<net::WebView>(page->view()->bounds()), "manualWebView");
  manualWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  manualWebView_->setDelegate(ui::DelegateRef<net::WebViewDelegate>(this));
  page->view()->setBackgroundColor(ui::Color::white());
  page->view()->addSubview(manualWebView_);
  // The manual-entry page is a server web page that receives the current token in its query.
  manualWebView_->loadRequest(net::serverAddress() + "/page/device/hand.html?token=" + QVAccount::currentToken());
  page->setHidesBottomBarWhenPushed(true);
  // Without a navigation controller the page is built but never shown.
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void BloodPressureController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // The bar sits on the window, so it has to leave with the page or it would stay over the next
  // screen.
  if (auto bar = tipView_.lock()) bar->removeFromSuperview();
}

void BloodPressureController::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  // Polling stops while the page is hidden, and viewWillAppear builds both the timer and the
  // device view again.
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (sdk_) sdk_->removeFromSuperview();
  sdk_.reset();
}

int BloodPressureController::numberOfSectionsInTableView(ui::TableView*) { return 3; }

int BloodPressureController::numberOfRowsInSection(ui::TableView*, int) { return 1; }

std::shared_ptr<ui::TableViewCell> BloodPressureController::cellForRowAtIndexPath(ui::TableView*,
                                                                                 const ui::IndexPath& ip) {
  std::shared_ptr<ui::TableViewCell> cell;
  if (ip.section == 0) {
    // Each call makes a new cell rather than dequeuing one, so processcell_ points to the last
    // measuring cell made.
    auto measuring = MeasuringProcessCell::creatMeasuringProcessCell();
    if (measuring) {
      showReading(*measuring);
      // A cell rebuilt after a reading (the history's reload) starts with the reading's systolic, not "0".
      setTextIfChanged(measuring->processLabel, liveText());
      processcell_ = measuring;
    }
    cell = measuring;
  } else if (ip.section == 1) {
    auto bars = BloodPressureCell::CreatBloodPressureCell();
    // A chart cell made after the history's broadcast would otherwise stay empty.
    if (bars && bloodDict) bars->bloodHeartRate(*bloodDict);
    cell = bars;
  } else {
    auto pulse = HeartChangeCell::CreatHeartChangeCell();
    if (pulse && bloodDict) pulse->bloodHeartRateb(*bloodDict);
    cell = pulse;
  }
  // A cell that failed to load is replaced by a plain one, because the table needs a cell for
  // every row.
  if (!cell) cell = std::make_shared<ui::TableViewCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

std::optional<double> BloodPressureController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  // Sections out of range leave the table's default height.
  if (ip.section < 0 || ip.section > 2) return std::nullopt;
  return kRowHeights[ip.section];
}

std::optional<double> BloodPressureController::heightForHeaderInSection(ui::TableView*, int section) {
  // Only section 0 has a header, the TopView; the other sections get the minimal 0.01.
  return section == 0 ? TopView::kHeight : kNoHeader;
}

std::optional<double> BloodPressureController::heightForFooterInSection(ui::TableView*, int section) {
  if (section < 0 || section > 2) return std::nullopt;
  return kFooterHeights[section];
}

std::shared_ptr<ui::View> BloodPressureController::viewForHeaderInSection(ui::TableView*, int section) {
  if (section != 0) return nullptr;
  auto header = TopView::CreatedTopView();
  // A header rebuilt after the connection is ready shows the ready text at once instead of waiting
  // for the next poll.
  if (header && tipLook_ == TipLook::Ready)
    setTextIfChanged(header->currentStatues, "链接成功,准备测量");
  topview_ = header;
  return header;
}

void BloodPressureController::willDisplayCell(ui::TableView*, ui::TableViewCell* cell, const ui::IndexPath&) {
  // Every row gets zero separator insets.
  if (cell) cell->setSeparatorInset({0, 0, 0, 0});
}
