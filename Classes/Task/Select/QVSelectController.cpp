/*
 * Builds and drives the habit picker: a page built in code takes the place of the interface file,
 * the chips come from the label request, and choosing chips fills labels_ and turns the
 * suggestions button on. That button asks for suggestions for labels_ and slides a blurred cover,
 * holding a table, onto the key window. Rows ticked there go into targetArray_, up to
 * kMostSuggestions, and are copied into the footer. The footer's button posts both id lists and,
 * on success, makes the tab frame the root, as skip does at once. Network callbacks hold the
 * controller weakly, so a reply that comes after the screen is gone changes none of its state.
 */
#include "Task/Select/QVSelectController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVRootScreens.h"
#include "Core/UIColorExtension.h"
#include "Task/Select/QVSelectColors.h"
#include "Task/Select/QVSelecteCell.h"
#include "Task/Select/QVSuggestCell.h"
#include "Task/Select/QVSuggestHeaderView.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/FlowLayout.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/DarkBlurView.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace {

using UIColorExtension::getColor;

// The same path is read with GET for the chips and posted to with the chosen ids when the user
// gets tasks.
constexpr const char* kLabelPath = "/rest/3.0/task/label/";
constexpr const char* kSuggestionPath = "/rest/3.0/task/label/tasks/";
// Shown for kLimitMessageSeconds when a tap would take the chosen suggestions past
// kMostSuggestions.
constexpr const char* kLimitMessage =
    "亲，每个人的精力有限，为了达到最佳使用效果，专家建议在同一时间段内同时 进行的任务最好不要超过六个哦～ ";

// Comma-separated ids with no trailing comma: {3, 7, 12} gives "3,7,12", and an empty list gives
// no text.
std::string joined(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) {
    if (!text.empty()) text += ',';
    text += std::to_string(id);
  }
  return text;
}

// The callers check this before each push_back, so the id lists never hold duplicates.
bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Removes every copy of id, so a deselect always leaves the id out of the list.
void erase(std::vector<int>& ids, int id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }

// Chosen chips take the label's own colour, no border and white text; unchosen ones are white with
// a grey outline. Reused cells are repainted on each dequeue so they never keep an old look. If
// the cell's label is gone, only the background and border change.
void paintChip(QVSelecteCell& cell, bool chosen) {
  auto label = cell.contentLabel.lock();
  if (chosen) {
    cell.setBackgroundColor(getColor(cell.habitLabel.lcolor));
    cell.setBorderColor(ui::Color::clear());
    if (label) label->setTextColor(ui::Color::white());
  } else {
    cell.setBackgroundColor(ui::Color::white());
    cell.setBorderColor(QVSelectColors::kChipOutline);
    if (label) label->setTextColor(QVPalette::kTextSecondary);
  }
}

// A one-line caption, centred, that stretches with its parent's width.
std::shared_ptr<ui::Label> textLabel(const ui::Rect& frame, const char* text, const ui::Font& font,
                                     ui::Color colour) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setText(text);
  label->setFont(font);
  label->setTextColor(colour);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::FlexibleWidth);
  return label;
}

}  // namespace

// The chips under a short prompt; the suggestions button and skip at the bottom.
std::vector<ui::NibObject> buildSelectPage(ui::Responder* owner) {
  // A null picker means the owner is not this controller: the views are still built, but no outlet
  // or button action is wired.
  auto* picker = dynamic_cast<QVSelectController*>(owner);
  // Laid out on a 375×667 canvas, and the autoresizing masks fit it to the real size. At 667 the
  // chips run from y 170 with height 667 − 340 = 327, the suggestions button sits at y 517 with
  // width 295, and skip sits at x 127.5.
  const double W = 375, H = 667;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  root->addSubview(textLabel({0, 92, W, 28}, "选择你想养成的习惯", ui::Font::boldSystem(20), QVPalette::kTextPrimary));
  root->addSubview(textLabel({0, 124, W, 20}, "可以多选，我们会为你推荐合适的健康任务", ui::Font::system(13), QVPalette::kTextHint));

  auto layout = std::make_shared<ui::FlowLayout>();
  auto chips = ui::Nib::outlet(std::make_shared<ui::CollectionView>(ui::Rect{0, 170, W, H - 170 - 170}, layout),
                               "collectionView");
  chips->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(chips);

  auto suggest = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{40, H - 150, W - 80, 44}), "checkSuggestbtn");
  suggest->setTitle("查看推荐任务");
  suggest->setTitleColor(ui::Color::white());
  suggest->titleLabel()->setFont(ui::Font::system(17));
  suggest->setCornerRadius(22);
  suggest->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(suggest);

  auto skip = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{(W - 120) / 2, H - 94, 120, 36}), "skipBtnClick");
  skip->setTitle("跳过");
  skip->setTitleColor(QVPalette::kTextHint);
  skip->titleLabel()->setFont(ui::Font::system(15));
  skip->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin);
  root->addSubview(skip);

  // Only here do the controller's weak outlets and both button actions get set; the friend
  // declaration is what allows it.
  if (picker) {
    picker->collectionView = chips;
    picker->collectionViewLayout = layout;
    picker->checkSuggestbtn = suggest;
    suggest->addTarget(picker, &QVSelectController::checkSuggestBtn, ui::ControlEvents::TouchUpInside);
    skip->addTarget(picker, &QVSelectController::skipBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVSelectController) { return buildSelectPage(owner); }

QVSelectController::QVSelectController() = default;

QVSelectController::~QVSelectController() {
  // The cover lives on the key window, not in this screen's view.
  if (coverView_) coverView_->removeFromSuperview();
}

void QVSelectController::loadView() { ui::Nib::loadView(*this, "QVSelectController"); }

// The collection view is set up before the label request, so the reply's reloadData finds its data
// source. The button starts off until a chip is chosen.
void QVSelectController::viewDidLoad() {
  setTitle("请选择");
  setupCollectionView();
  gettaskLabel();
  setSuggestButtonLive(false);
}

void QVSelectController::setupCollectionView() {
  auto chips = collectionView.lock();
  if (!chips) return;
  chips->registerNib("selectCell", "QVSelecteCell");
  chips->setBackgroundColor(ui::Color::white());
  if (auto layout = collectionViewLayout.lock()) {
    layout->setMinimumLineSpacing(15);
    // Chips of uneven widths read as a tag cloud: every row starts at the left.
    layout->setLineAlignment(ui::FlowLineAlignment::Leading);
  }
  // Multiple selection turns each tap into a select or a deselect callback, and these keep labels_
  // in step.
  chips->setAllowsMultipleSelection(true);
  chips->setDataSource(this);
  chips->setDelegate(this);
}

void QVSelectController::gettaskLabel() {
  std::weak_ptr<QVSelectController> weakSelf = sharedAs<QVSelectController>();
  QVHTTPSessionManager::GETWithPath(
      kLabelPath, {{"token", QVAccount::currentToken()}}, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        // A failed status and a missing row list are handled alike: both go to labelsFailed along
        // with the reply.
        const fnd::Json* rows = QVReplyStatus::succeeded(reply) ? QVListReply::rows(reply) : nullptr;
        if (!self) return;
        if (!rows) return self->labelsFailed(&reply);
        // The new reply replaces the whole chip list, and any retry prompt over the chips is
        // cleared.
        self->habitArray_ = fnd::mapArray<QVHabitLabel>(*rows);
        QVLoadFailure::clearRetryOver(*self->view());
        if (auto chips = self->collectionView.lock()) chips->reloadData();
      },
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->labelsFailed(nullptr);
      }));
}

// Without its habits the picker has nothing to pick: it says so in their place and asks again
// on a tap. Habits once shown stay.
void QVSelectController::labelsFailed(const fnd::Json* reply) {
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  auto chips = collectionView.lock();
  // A retry is offered only when a message was shown, no habits are on screen yet and the chips
  // view still exists. It sits over the chips' frame and reruns gettaskLabel through the weak
  // pointer.
  if (said.empty() || !habitArray_.empty() || !chips) return;
  std::weak_ptr<QVSelectController> weakSelf = sharedAs<QVSelectController>();
  QVLoadFailure::offerRetryOver(*view(), chips->frame(), said,
                                fnd::weakly(weakSelf, &QVSelectController::gettaskLabel));
}

void QVSelectController::setSuggestButtonLive(bool live) {
  auto button = checkSuggestbtn.lock();
  if (!button) return;
  // The accent colour and touch go together, so a grey button can never be tapped.
  button->setBackgroundColor(live ? QVPalette::kAccent : QVPalette::kInactive);
  button->setUserInteractionEnabled(live);
}

// ---- chips ----

int QVSelectController::numberOfItemsInSection(ui::CollectionView*, int) { return int(habitArray_.size()); }

std::shared_ptr<ui::CollectionViewCell> QVSelectController::cellForItemAtIndexPath(ui::CollectionView* cv,
                                                                                   const ui::IndexPath& ip) {
  auto cell = cv->dequeueReusableCellAs<QVSelecteCell>("selectCell", ip);
  // Past the end of the array the cell is returned unfilled instead of reading out of bounds.
  if (!cell || ip.row >= int(habitArray_.size())) return cell;
  const QVHabitLabel& label = habitArray_[std::size_t(ip.row)];
  cell->setHabitLabel(label);
  // The chosen look comes from labels_, not from the cell, so a recycled chip shows its current
  // state.
  paintChip(*cell, contains(labels_, label.lid));
  return cell;
}

std::optional<ui::Size> QVSelectController::sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                                   const ui::IndexPath& ip) {
  // The chip's width comes from its name, and its height is the cell's fixed height; an index past
  // the array gives no size.
  if (ip.row >= int(habitArray_.size())) return std::nullopt;
  return ui::Size{habitArray_[std::size_t(ip.row)].itemWidth(), QVSelecteCell::kHeight};
}

std::optional<ui::EdgeInsets> QVSelectController::insetForSectionAtIndex(ui::CollectionView*,
                                                                         ui::CollectionViewLayout*, int) {
  // 15 points of margin on the left and right of the chip area; none above or below.
  return ui::EdgeInsets{0, 15, 0, 15};
}

void QVSelectController::didSelectItemAtIndexPath(ui::CollectionView* cv, const ui::IndexPath& ip) {
  if (ip.row >= int(habitArray_.size())) return;
  const int lid = habitArray_[std::size_t(ip.row)].lid;
  if (!contains(labels_, lid)) labels_.push_back(lid);
  // Only a visible cell is repainted here; a cell scrolled off screen is painted by
  // cellForItemAtIndexPath when it comes back.
  if (auto cell = std::dynamic_pointer_cast<QVSelecteCell>(cv->cellForItemAtIndexPath(ip))) paintChip(*cell, true);
  setSuggestButtonLive(true);
}

void QVSelectController::didDeselectItemAtIndexPath(ui::CollectionView* cv, const ui::IndexPath& ip) {
  if (ip.row >= int(habitArray_.size())) return;
  erase(labels_, habitArray_[std::size_t(ip.row)].lid);
  if (auto cell = std::dynamic_pointer_cast<QVSelecteCell>(cv->cellForItemAtIndexPath(ip))) paintChip(*cell, false);
  // The button turns off only when the last chip is deselected. With two chosen, removing one
  // leaves it on.
  if (labels_.empty()) setSuggestButtonLive(false);
}

// ---- the suggestion cover ----

void QVSelectController::checkSuggestBtn() {
  // The request goes out first. The showSuggestions call below draws whatever tasksArray_ already
  // holds (the previous reply, or nothing), and the reply redraws the list when it comes.
  askSuggestions();

  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  // A full-screen cover that starts one screen width to the right, off screen, and slides to x 0.
  coverView_ = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W, 0, W, H}), "coverView");
  coverView_->setUserInteractionEnabled(true);
  auto blur = std::make_shared<ui::DarkBlurView>(coverView_->bounds());
  blur->setAlpha(1);
  blur->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  coverView_->addSubview(blur);

  // The table starts at x 90 and runs to the right edge, 285 points wide on a 375-point screen,
  // leaving a strip of blur on the left.
  tableview_ = ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{kListX, 0, W - kListX, H}), "tableview");
  // A darker panel on the backdrop, so the page beneath does not read through the rows.
  tableview_->setBackgroundColor(ui::Color::black().withAlpha(0.45f));
  tableview_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableview_->setAllowsMultipleSelection(true);
  tableview_->setRowHeight(QVSuggestCell::kRowHeight);
  tableview_->registerNib("suggestCell", "QVSuggestCell");
  tableview_->setTableHeaderView(QVSuggestHeaderView::suggestHeaderView());
  footerView_ = QVSuggestFooterView::suggestFooterView();
  // With this controller as the delegate, the footer's get-task button arrives at suggestFooter.
  if (footerView_) footerView_->delegate = this;
  tableview_->setTableFooterView(footerView_);
  tableview_->setDataSource(this);
  tableview_->setDelegate(this);
  blur->addSubview(tableview_);
  showSuggestions();

  // The cover goes on the key window so it also covers the navigation bar; with no key window it
  // is built but never shown.
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(coverView_);
  auto cover = coverView_;
  ui::animate(kCoverInSeconds, [&] { cover->setX(0); });

  auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
  // A right swipe, the direction the cover came from, calls Swip to send it back.
  swipe->setDirection(ui::SwipeRight);
  swipe->addTarget(this, &QVSelectController::Swip);
  coverView_->addGestureRecognizer(swipe);
}

void QVSelectController::askSuggestions() {
  std::weak_ptr<QVSelectController> weakSelf = sharedAs<QVSelectController>();
  QVHTTPSessionManager::GETWithPath(
      kSuggestionPath, {{"labels", joined(labels_)}, {"token", QVAccount::currentToken()}}, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // A failed status is shown even if the screen has gone, since that path does not need the
        // controller.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply);
        auto self = weakSelf.lock();
        if (!self) return;
        self->tasksArray_ = fnd::mapArray<QVTasksModel>(QVReplyStatus::result(reply));
        self->showSuggestions();
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVSelectController::showSuggestions() {
  // A choice the list no longer offers cannot be seen or taken back, so it is not kept.
  std::vector<int> listed;
  // Example: with {5, 9} chosen and a new list that offers 9 and 11, only {9} is kept, and the
  // footer hears of it.
  for (int id : targetArray_) {
    bool offered = std::any_of(tasksArray_.begin(), tasksArray_.end(),
                               [id](const QVTasksModel& task) { return task.target_id == id; });
    if (offered) listed.push_back(id);
  }
  targetArray_ = std::move(listed);
  if (footerView_) footerView_->setSuggestArray(targetArray_);
  if (!tableview_) return;
  tableview_->reloadData();
  // Rows whose target is chosen are selected again without animation, so the table's selection
  // matches the ticks and the next tap on them deselects.
  for (std::size_t row = 0; row < tasksArray_.size(); ++row) {
    if (contains(targetArray_, tasksArray_[row].target_id)) tableview_->selectRowAtIndexPath({0, int(row)}, false);
  }
}

void QVSelectController::Swip() {
  if (!coverView_) return;
  auto cover = coverView_;
  const double W = ui::Application::screenSize().width;
  // Slides the cover back off to the right and takes it off the window once the animation ends.
  // coverView_ still points to it until the next opening replaces it.
  ui::animate(kCoverOutSeconds, [&] { cover->setX(W); }, [cover](bool) { cover->removeFromSuperview(); });
}

// ---- suggestions ----

int QVSelectController::numberOfRowsInSection(ui::TableView*, int) { return int(tasksArray_.size()); }

std::shared_ptr<ui::TableViewCell> QVSelectController::cellForRowAtIndexPath(ui::TableView* tv,
                                                                             const ui::IndexPath& ip) {
  auto cell = tv->dequeueReusableCell("suggestCell", ip);
  auto row = std::dynamic_pointer_cast<QVSuggestCell>(cell);
  if (!row || ip.row >= int(tasksArray_.size())) return cell;
  const QVTasksModel& task = tasksArray_[std::size_t(ip.row)];
  if (auto label = row->suggestLabel.lock()) label->setText(task.target_desc);
  // The tick image comes from targetArray_, so a recycled row shows whether its target is chosen.
  if (auto tick = row->checkImageView.lock())
    tick->setImage(ui::Image::named(contains(targetArray_, task.target_id) ? "ic_right_yellow52x52"
                                                                          : "ic_right_gray52x52"));
  return cell;
}

void QVSelectController::setTick(const ui::IndexPath& ip, bool chosen) {
  if (!tableview_) return;
  // Only a visible row can be reached; rows off screen get their tick from cellForRowAtIndexPath.
  auto row = std::dynamic_pointer_cast<QVSuggestCell>(tableview_->cellForRowAtIndexPath(ip));
  if (!row) return;
  if (auto tick = row->checkImageView.lock())
    tick->setImage(ui::Image::named(chosen ? "ic_right_yellow52x52" : "ic_right_gray52x52"));
}

void QVSelectController::didSelectRowAtIndexPath(ui::TableView* tv, const ui::IndexPath& ip) {
  if (ip.row >= int(tasksArray_.size())) return;
  // With six already chosen, a seventh tap is undone: the table's selection and the tick are
  // cleared, and the message shows. The count is checked before anything is added, so targetArray_
  // never goes past kMostSuggestions.
  if (int(targetArray_.size()) >= kMostSuggestions) {
    tv->deselectRowAtIndexPath(ip, false);
    setTick(ip, false);
    ui::ProgressHUD::showBusy(kLimitMessage, ui::ProgressHUDMaskType::Dark);
    // Captures nothing of the screen: the message and its mask go even when the screen has gone.
    fnd::dispatchAfter(kLimitMessageSeconds, [] { ui::ProgressHUD::dismiss(); });
    return;
  }
  const int target = tasksArray_[std::size_t(ip.row)].target_id;
  // The contains check keeps a target from being listed twice, even if a select callback repeats.
  if (!contains(targetArray_, target)) targetArray_.push_back(target);
  setTick(ip, true);
  // Each change is copied into the footer, which receives the whole list every time.
  if (footerView_) footerView_->setSuggestArray(targetArray_);
}

void QVSelectController::didDeselectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (ip.row >= int(tasksArray_.size())) return;
  // Removes the target and clears its tick, freeing a place under the limit.
  erase(targetArray_, tasksArray_[std::size_t(ip.row)].target_id);
  setTick(ip, false);
  if (footerView_) footerView_->setSuggestArray(targetArray_);
}

// ---- leaving ----

void QVSelectController::suggestFooter(QVSuggestFooterView*, ui::Button*) {
  // A null pass means a get-task post already holds the gate, so the tap does nothing. Both
  // callbacks capture the pass, which ties it to the request.
  auto pass = getTaskGate_.enter();
  if (!pass) return;
  ui::GifIndicator::show();
  std::weak_ptr<QVSelectController> weakSelf = sharedAs<QVSelectController>();
  QVHTTPSessionManager::POSTWithPath(
      kLabelPath, {{"labels", joined(labels_)}, {"target_ids", joined(targetArray_)}, {"token", QVAccount::currentToken()}}, true, true,
      true,
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& reply) {
        // The indicator is dismissed first on both paths, even when the screen is gone.
        ui::GifIndicator::dismiss();
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply);
        auto self = weakSelf.lock();
        if (!self) return;
        // The cover lives on the key window, not in this screen's view, so it must be removed
        // before the root changes or it would stay over the tab frame.
        if (self->coverView_) self->coverView_->removeFromSuperview();
        self->showTabFrame();
      },
      [pass](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        // The cover stays for another try; the user must hear why nothing happened.
        ui::ProgressHUD::showError("网络不给力", ui::ProgressHUDMaskType::Dark);
      });
}

// Skip sends nothing: the chosen chips and suggestions are dropped.
void QVSelectController::skipBtnClick() { showTabFrame(); }

void QVSelectController::showTabFrame() {
  // The wizard's stack, this screen included, goes with the old root.
  auto keep = sharedAs<QVSelectController>();
  QVRootScreens::showTabFrame();
}
