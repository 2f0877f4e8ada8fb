/*
 * Builds the three-meals photo panel and picks, from the time of day and today's meal marks, what
 * the camera, captions and time window show. The builder makes the title, the camera pictures, the
 * caption and time lines, the corner buttons and a colour legend of the three meals.
 * `setMealsDict` stores per-day meal records and reapplies today's state; `setMealsArray` rebuilds
 * the photo strip, with this view as its data source and delegate, and scrolls it to today. Strip
 * cells read the dates from the far end, so the front date lands at the right, and each takes its
 * day's record from `mealsDict_`.
 */
#include "Task/CheckIn/QVMealsView.h"

#include "Core/QVLineFlowLayout.h"
#include "Core/QVPalette.h"
#include "Task/CheckIn/QVCheckInColors.h"
#include "Task/CheckIn/QVCheckInPanelParts.h"
#include "Task/CheckIn/QVThreeMealsCell.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

BEXO_NIB(QVMealsView) {
  // Built at a width of 375; layout later sets the frame to the screen width, and the
  // flexible-width parts stretch with it.
  const double W = 375;
  auto v = std::make_shared<QVMealsView>(ui::Rect{0, 0, W, QVMealsView::kHeight});
  v->setBackgroundColor(ui::Color::white());
  v->setAutoresizingMask(ui::FlexibleWidth);

  auto top = QVCheckInPanelParts::label({0, 14, W, 20}, 15, QVPalette::kTextPrimary, "mealsTopLabel", "餐点拍照");
  top->setAutoresizingMask(ui::FlexibleWidth);
  v->addSubview(top);
  v->mealsTopLabel = top;

  v->addPictures({"threeMealsImg", "ic_threemeals_camera", "threeMealsImgDisable", "ic_threemeals_camera_disable"},
                 v->threeMealsImg, v->threeMealsImgDisable);

  auto take = QVCheckInPanelParts::label({0, 124, W, 20}, 15, QVPalette::kAccent, "takePhotoMealsLabel", "拍早餐");
  take->setAutoresizingMask(ui::FlexibleWidth);
  v->addSubview(take);
  v->takePhotoMealsLabel = take;
  auto time = QVCheckInPanelParts::label({0, 146, W, 16}, 12, QVPalette::kTextHint, "bottomTimeLabel", "6:00-9:00");
  time->setAutoresizingMask(ui::FlexibleWidth);
  v->addSubview(time);
  v->bottomTimeLabel = time;

  v->addCornerButtons<QVMealsView>("jumpToHealthCircle", &QVMealsView::jumpToHealthCircle, "pkBtnClick",
                                   &QVMealsView::pkBtnClick);

  // The legend over the strip: which bar is which meal.
  auto legend = QVCheckInPanelParts::label({15, 178, 40, 16}, 11, QVPalette::kTextOnFill, "leftThreeMealsLabel", "三餐");
  legend->setBackgroundColor(QVPalette::kAccent);
  v->addSubview(legend);
  v->leftThreeMealsLabel = legend;
  // Each legend row carries member pointers to its two outlets, so one loop can build the swatch
  // and label and store both.
  const struct {
    const char* swatch;
    const char* label;
    const char* text;
    ui::Color colour;
    std::weak_ptr<ui::View> QVMealsView::*swatchOutlet;
    std::weak_ptr<ui::Label> QVMealsView::*labelOutlet;
  } kLegend[] = {{"bottomBreakFast", "leftBreakFast", "早餐", QVCheckInColors::kBreakfast, &QVMealsView::bottomBreakFast,
                  &QVMealsView::leftBreakFast},
                 {"bottomLunchView", "leftLunch", "午餐", QVCheckInColors::kLunch, &QVMealsView::bottomLunchView,
                  &QVMealsView::leftLunch},
                 {"bottomDinnerView", "leftDinnerLabel", "晚餐", QVCheckInColors::kDinner, &QVMealsView::bottomDinnerView,
                  &QVMealsView::leftDinnerLabel}};
  // Rows start 165 from the right edge, 52 apart: at 375 wide, swatches at x = 210, 262 and 314
  // with labels 10 to their right; the flexible left margin keeps them at the right on wider
  // screens.
  double x = W - 165;
  for (const auto& item : kLegend) {
    auto swatch = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{x, 182, 8, 8}), item.swatch);
    swatch->setBackgroundColor(item.colour);
    swatch->setAutoresizingMask(ui::FlexibleLeftMargin);
    v->addSubview(swatch);
    auto label = QVCheckInPanelParts::label({x + 10, 178, 36, 16}, 11, QVPalette::kTextSecondary, item.label, item.text);
    label->setAutoresizingMask(ui::FlexibleLeftMargin);
    v->addSubview(label);
    (*v).*item.swatchOutlet = swatch;
    (*v).*item.labelOutlet = label;
    x += 52;
  }
  return {v};
}

QVMealsView::~QVMealsView() = default;

std::shared_ptr<QVMealsView> QVMealsView::createMealsView() { return ui::Nib::loadAs<QVMealsView>("QVMealsView"); }

void QVMealsView::awakeFromNib() { setupMealUI(); }

void QVMealsView::setupMealUI() {
  attachCameraTap(threeMealsImg, &QVMealsView::threeMealsCamera);
  // Rounded corners go only on the outlets still connected.
  for (const auto& label : {leftThreeMealsLabel, leftBreakFast, leftLunch, leftDinnerLabel})
    if (auto l = label.lock()) {
      l->setCornerRadius(2);
      l->setClipsToBounds(true);
    }
  for (const auto& view : {bottomBreakFast, bottomLunchView, bottomDinnerView})
    if (auto v = view.lock()) v->setCornerRadius(2);
}

void QVMealsView::setMealsModel(const QVTaskUserModel& model) {
  storeTask(model, "setMealsModel");
  checkIn_->setTask(model);
}

void QVMealsView::setMealsDict(fnd::Json days) {
  record("setMealsDict");
  // Anything but a JSON object is replaced by an empty object, so a date lookup just finds
  // nothing.
  mealsDict_ = days.is_object() ? std::move(days) : fnd::Json::object();
  applyTodayState();
}

void QVMealsView::setMealsQuerytaskmodel(std::optional<QVQueryTaskData> today) {
  storeToday(std::move(today), "setMealsQuerytaskmodel");
}

void QVMealsView::setMealsArray(QVHistoryDates dates) {
  storeHistoryDates(std::move(dates), "setMealsArray");
  // The screen width is used because layout resizes the panel itself to the screen.
  const double W = ui::Application::screenSize().width;
  auto layout = std::make_shared<QVLineFlowLayout>();
  layout->setItemSize({50, 120});
  // Each call replaces the strip: the old one leaves the view tree before the new one is made.
  if (mealsStrip_) mealsStrip_->removeFromSuperview();
  mealsStrip_ = ui::Nib::outlet(std::make_shared<ui::CollectionView>(ui::Rect{0, 204, W, 120}, layout),
                                "bottomCollectionview");
  // Requires the panel to be owned by a shared pointer already, as `shared_from_this` does.
  mealsStrip_->setDataSource(std::static_pointer_cast<QVMealsView>(shared_from_this()));
  mealsStrip_->setDelegate(std::static_pointer_cast<QVMealsView>(shared_from_this()));
  mealsStrip_->setShowsHorizontalScrollIndicator(false);
  mealsStrip_->setBounces(false);
  mealsStrip_->setBackgroundColor(QVCheckInColors::kPhotoStrip);
  mealsStrip_->registerNib("threeMealsCell", "QVThreeMealsCell");
  // The new strip also fills the slot that `setBottomCollectionview` sets.
  bottomCollectionview_ = mealsStrip_;
  addSubview(mealsStrip_);
  scrollStripToToday();
}

void QVMealsView::scrollStripToToday() {
  if (!mealsStrip_) return;
  mealsStrip_->layoutIfNeeded();
  const double width = mealsStrip_->bounds().width();
  // Scrolls to the right end of the content, where today's cell sits; the layout call first brings
  // the content size up to date.
  mealsStrip_->scrollRectToVisible({mealsStrip_->contentSize().width - width, 0, width, 90}, false);
}

void QVMealsView::setBottomCollectionview(std::shared_ptr<ui::CollectionView> view) {
  record("setBottomCollectionview");
  bottomCollectionview_ = std::move(view);
}

void QVMealsView::layoutSubviews() {
  // Runs on every layout pass, so the strip returns to today each time.
  scrollStripToToday();
  QVCheckInPanel::layoutSubviews();
  // Pins the panel to the screen width and `kHeight` on every pass, whatever frame the parent gave
  // it.
  setFrame({0, 0, ui::Application::screenSize().width, kHeight});
}

void QVMealsView::showCamera(bool shown) {
  // The two pictures are kept opposite: one shown, the other hidden.
  if (auto camera = threeMealsImg.lock()) camera->setHidden(!shown);
  if (auto disabled = threeMealsImgDisable.lock()) disabled->setHidden(shown);
}

void QVMealsView::applyTodayState() {
  const fnd::Json* today = fnd::member(mealsDict_, todayKey());
  // Breakfast, lunch and dinner are read from keys "f", "s" and "t" of today's record.
  const bool breakfast = QVThreeMealsCell::mealDone(today, "f");
  const bool lunch = QVThreeMealsCell::mealDone(today, "s");
  const bool dinner = QVThreeMealsCell::mealDone(today, "t");

  // nullptr leaves a text as it is; "" hides the time line.
  struct State {
    bool camera;
    const char* top;
    const char* take;
    const char* time;
  };
  State s;
  // Windows are tested in order and the first match wins; after 20:00 the last branch applies.
  // Example: at 12:00 with breakfast taken but not lunch, the camera shows, the title reads
  // breakfast taken and the caption asks for lunch, 11:00–13:00.
  if (isBetweenFromHour(0, 0, 6, 0)) s = {false, nullptr, "拍早餐", "6:00-9:00"};
  else if (isBetweenFromHour(6, 0, 9, 0))
    s = breakfast ? State{false, "早餐已拍", "拍午餐", "11:00-13:00"} : State{true, "餐点拍照", "拍早餐", "6:00-9:00"};
  else if (isBetweenFromHour(9, 0, 11, 0))
    s = breakfast ? State{false, "早餐已拍", "拍午餐", "11:00-13:00"} : State{false, "餐点拍照", "拍午餐", "11:00-13:00"};
  else if (isBetweenFromHour(11, 0, 13, 0))
    s = lunch       ? State{false, "午餐已拍", "拍晚餐", "17:00-20:00"}
        : breakfast ? State{true, "早餐已拍", "拍午餐", "11:00-13:00"}
                    : State{true, "餐点拍照", "拍午餐", "11:00-13:00"};
  else if (isBetweenFromHour(13, 0, 17, 0))
    s = lunch ? State{false, "午餐已拍", "拍晚餐", "17:00-20:00"} : State{false, "餐点拍照", "拍晚餐", "17:00-20:00"};
  else if (isBetweenFromHour(17, 0, 20, 0))
    s = dinner  ? State{false, "晚餐已拍", "明日再拍", ""}
        : lunch ? State{true, "午餐已拍", "拍晚餐", "17:00-20:00"}
                : State{true, "餐点拍照", "拍晚餐", "17:00-20:00"};
  else
    s = dinner ? State{false, "晚餐已拍", "明日再拍", ""} : State{false, "餐点已过", "明日再拍", ""};

  showCamera(s.camera);
  if (auto l = mealsTopLabel.lock(); l && s.top) l->setText(s.top);
  if (auto l = takePhotoMealsLabel.lock()) l->setText(s.take);
  if (auto l = bottomTimeLabel.lock()) {
    // An empty time hides the line instead of setting its text.
    if (*s.time) l->setText(s.time);
    else l->setHidden(true);
  }
}

void QVMealsView::threeMealsCamera() { openCamera(true); }

// After a photo is posted the camera is hidden, but only when the meals target is "1".
std::function<void()> QVMealsView::photoPostedBlock() {
  auto self = std::static_pointer_cast<QVMealsView>(shared_from_this());
  std::weak_ptr<QVMealsView> weakSelf = self;
  return [self, weakSelf] {
    if (self->mealsTargetValue() != "1") return;
    if (auto panel = weakSelf.lock()) panel->showCamera(false);
  };
}

void QVMealsView::jumpToHealthCircle(ui::Button*) { openHealthCircle(); }

void QVMealsView::pkBtnClick() { pkOpen(); }

QVPkRules QVMealsView::pkRules() const {
  // The PK rules use the diet title and the task's target days.
  return QVPkRules::panel(taskModel(), QVPkRules::kTitleDiet, fnd::Json(taskModel().target_days));
}

std::shared_ptr<ui::CollectionViewCell> QVMealsView::cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                           const ui::IndexPath& indexPath) {
  auto base = collectionView->dequeueReusableCell("threeMealsCell", indexPath);
  auto cell = std::dynamic_pointer_cast<QVThreeMealsCell>(base);
  const auto& dates = historyDates();
  // A cell of another type, or a row outside the dates, is returned as dequeued and left unfilled.
  if (!cell || indexPath.row < 0 || std::size_t(indexPath.row) >= dates.size()) return base;
  // Rows count from the far end: with 7 dates, row 0 shows dates[6] and row 6 shows dates[0], the
  // front entry.
  const std::string& date = dates[dates.size() - 1 - std::size_t(indexPath.row)];
  const std::string today = todayKey();
  if (auto label = cell->cellMealsLabel.lock()) {
    label->setText(dayLabelText(date, today));
    // Today's label is gold; every other day uses the hint colour.
    label->setTextColor(date == today ? QVPalette::kGold : QVPalette::kTextHint);
  }
  // Gives the cell whatever record `mealsDict_` holds for the date, which may be none.
  cell->setCellMealsDict(fnd::member(mealsDict_, date));
  return cell;
}

std::optional<ui::Size> QVMealsView::sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                           const ui::IndexPath&) {
  // No per-item size, so the layout's 50 by 120 item size applies.
  return std::nullopt;
}
