/*
 * Builds the no-staying-up panel from the shared panel parts and decides its state in two places.
 * Each layout pass reads the target hour T from the task model, fills the labels, and picks the
 * done, disabled or untouched ring from today's record. The tap handler checks the hour again
 * before it posts the check-in, and the post's success block turns the ring to the done state.
 */
#include "Task/CheckIn/QVMendStayUpView.h"

#include "Core/QVPalette.h"
#include "Task/CheckIn/QVCheckInPanelParts.h"
#include "foundation/Date.h"
#include "foundation/Text.h"

namespace parts = QVCheckInPanelParts;

namespace {

// The last `n` characters (not bytes) of a text.
std::string lastCharacters(const std::string& text, std::size_t n) {
  // Walks back from the end one character at a time, skipping UTF-8 continuation bytes (10xxxxxx).
  // For "ab" plus a three-byte character and n = 2, start goes 5→4→3→2 and then 2→1, giving "b"
  // plus that character. With fewer than n characters the whole text comes back; an empty text
  // gives an empty result.
  std::size_t start = text.size();
  for (std::size_t taken = 0; start > 0 && taken < n; ++taken) {
    do --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
  }
  return text.substr(start);
}

}  // namespace

BEXO_NIB(QVMendStayUpView) {
  auto panel = std::make_shared<QVMendStayUpView>(ui::Rect{0, 0, parts::kWidth, parts::kHeight});
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth);
  auto ring = parts::ring("bgimageview", "ic_aoye_circular");
  auto tap = parts::tapTarget("点击打卡");
  auto done = parts::doneView();
  auto times = parts::label({parts::kRing.x(), 58, parts::kRing.width(), 34}, 26, QVPalette::kAccent, "timesLabel");
  auto target = parts::label({15, 176, 345, 22}, 15, QVPalette::kTextPrimary, "targetLabelinfo");
  auto window = parts::label({15, 202, 345, 18}, 13, QVPalette::kTextHint, "punchCardTimeLabel");
  auto strip = panel->addWithCornerButtons({ring, tap, done, times, target, window});
  panel->bgimageview = ring;
  panel->setCheckInViews(tap, done);
  panel->timesLabel = times;
  panel->targetLabelinfo = target;
  panel->punchCardTimeLabel = window;
  panel->setUpDayStrip(strip, QVDayCellKind::Mark, "stayupCell", std::nullopt);
  return {panel};
}

QVMendStayUpView::~QVMendStayUpView() = default;

std::shared_ptr<QVMendStayUpView> QVMendStayUpView::CreatMendStayUpView() {
  return ui::Nib::loadAs<QVMendStayUpView>("QVMendStayUpView");
}

void QVMendStayUpView::awakeFromNib() {
  attachCheckInTap([this] { punchClick(); });
}

void QVMendStayUpView::layoutSubviews() {
  QVCheckInPanel::layoutSubviews();
  layoutDayStrip();
  // T is read again from the target value on every pass, so a changed model shows after the next
  // layout.
  puncardTime_ = targetHour(taskModel().target_value);
  if (auto label = targetLabelinfo.lock()) label->setText(lastCharacters(taskModel().target_desc, 4));
  const int h = fnd::hour(fnd::now());
  const int64_t a = todayDone();
  // Only 1 means done, and only 0 with the current hour outside T's window greys the ring; inside
  // the window, or for any other value, the ring keeps its image.
  if (a == 1)
    showDone();
  else if (a == 0 && windowHour(puncardTime_) != h)
    if (auto ring = bgimageview.lock()) ring->setImage(ui::Image::named(kDisabledRing));
  if (auto label = timesLabel.lock()) label->setText(std::to_string(puncardTime_) + ":00后");
  if (auto label = punchCardTimeLabel.lock()) label->setText(windowText(puncardTime_));
}

void QVMendStayUpView::punchClick() {
  const int T = targetHour(taskModel().target_value);
  // The hour is read again at the tap because the ring was chosen at the last layout, and the
  // window may have closed since then.
  if (windowHour(T) != fnd::hour(fnd::now())) {
    ui::ProgressHUD::showInfo("不在打卡时间", ui::ProgressHUDMaskType::Black);
    return;
  }
  postBoolCheckIn([this] { showDone(); });
}

void QVMendStayUpView::showDone() { showDoneState(bgimageview.lock().get(), kDisabledRing); }
