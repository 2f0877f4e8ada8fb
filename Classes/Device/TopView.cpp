/*
 * Builds TopView in code for the "TopView" interface: a status label on the left and a
 * right-aligned clock on the right. awakeFromNib starts a repeating 0.05-second timer that calls
 * tick, which rewrites the clock only when the minute changes.
 */
#include "Device/TopView.h"

#include <cmath>

#include "Core/QVPalette.h"
#include "Device/BloodPressureColors.h"
#include "foundation/Date.h"
#include "ui/Application.h"

BEXO_NIB(TopView) {
  const double W = ui::Application::screenSize().width;
  auto v = std::make_shared<TopView>(ui::Rect{0, 0, W, TopView::kHeight});
  v->setBackgroundColor(BloodPressureColors::kBackground);
  v->setAutoresizingMask(ui::FlexibleWidth);

  // The width leaves 145 points on the right: the clock's 115 points starting at W − 130, plus its
  // 15-point margin.
  auto status = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 0, W - 145, TopView::kHeight}), "currentStatues");
  status->setFont(ui::Font::system(13));
  status->setTextColor(QVPalette::kTextSecondary);
  status->setText("请您链接设备");
  v->addSubview(status);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 130, 0, 115, TopView::kHeight}), "currentTime");
  time->setFont(ui::Font::system(13));
  time->setTextColor(QVPalette::kTextHint);
  time->setTextAlignment(ui::TextAlignment::Right);
  // A flexible left margin keeps the clock at the right edge when the width changes.
  time->setAutoresizingMask(ui::FlexibleLeftMargin);
  v->addSubview(time);

  // Weak outlets; the view keeps the labels as its subviews.
  v->currentStatues = status;
  v->currentTime = time;
  return {v};
}

TopView::TopView() = default;
TopView::TopView(const ui::Rect& frame) : ui::View(frame) {}

TopView::~TopView() {
  if (timer_) timer_->invalidate();
}

std::shared_ptr<TopView> TopView::CreatedTopView() { return ui::Nib::loadAs<TopView>("TopView"); }

void TopView::awakeFromNib() {
  // Called at once so the clock shows before the timer first fires.
  tick();
  std::weak_ptr<TopView> weakSelf = sharedAs<TopView>();
  // Once the view is gone the timer invalidates itself.
  timer_ = fnd::Timer::scheduled(0.05, true, [weakSelf](fnd::Timer& t) {
    if (auto self = weakSelf.lock())
      self->tick();
    else
      t.invalidate();
  });
}

void TopView::tick() {
  auto label = currentTime.lock();
  if (!label) return;
  // The text only changes with the minute; formatting twenty times a second would be waste.
  const fnd::Date now = fnd::now();
  // E.g. 125 seconds gives minute 2. shownMinute_ starts at INT64_MIN, so the first tick always
  // writes.
  const auto minute = static_cast<int64_t>(std::floor(now / 60));
  if (minute == shownMinute_) return;
  shownMinute_ = minute;
  label->setText(fnd::formatDate(now, "MM-dd HH:mm"));
}
