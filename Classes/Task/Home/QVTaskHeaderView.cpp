/*
 * Builds the header for the "QVTaskHeaderView" interface file, then drives it from a QVTaskSign.
 * setTaskSignModel writes the coin line and the total and asks for a layout; layoutSubviews swaps
 * the badge for the score plate once is_signin is 1. A tap on the badge posts the sign-in and
 * starts the flip, and a delayed block then shows the plate and rolls the score up to ScoreNum.
 * The rules button lays a cover over the key window, which cancelClick or the destructor takes
 * away.
 */
#include "Task/Home/QVTaskHeaderView.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "widgets/RollingNumberView.h"
#include "widgets/SpringAnimation.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Uses the same text form as the stored "total_coin": 3000 gives "3000" and 12.5 gives "12.5".
std::string plainNumber(double value) { return fnd::textValue(fnd::Json(value)); }

// A tap on `view` calls `action` on `target`; the view keeps the recognizer.
void addTap(ui::View& view, QVTaskHeaderView* target, void (QVTaskHeaderView::*action)()) {
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(target, action);
  view.addGestureRecognizer(tap);
}

}  // namespace

// A purple band: the round sign-in badge at its centre, or, once signed in, the coin total on a
// white plate; today's and tomorrow's coins below, the rules link at the right.
BEXO_NIB(QVTaskHeaderView) {
  // Laid out at 375 points wide. The centred views keep their place at other widths through their
  // flexible left and right margins.
  const double W = 375;
  auto header = std::make_shared<QVTaskHeaderView>(ui::Rect{0, 0, W, 200});
  header->setBackgroundColor(QVPalette::kAccent);

  // bgView and the score plate start hidden and appear only after sign-in, either through
  // layoutSubviews or through the flip.
  auto bg = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W / 2 - 80, 30, 160, 100}), "bgView");
  bg->setBackgroundColor(QVPalette::kAccentLight);
  bg->setCornerRadius(8);
  bg->setHidden(true);
  bg->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  header->addSubview(bg);

  auto plate = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{W / 2 - 70, 55, 140, 50}), "scoreBgView");
  plate->setBackgroundColor(ui::Color::white());
  plate->setCornerRadius(25);
  plate->setHidden(true);
  plate->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  header->addSubview(plate);
  auto score = ui::Nib::outlet(std::make_shared<ui::RollingNumberView>(ui::Rect{0, 0, 140, 50}), "scoreAnimateView");
  plate->addSubview(score);

  // A 100-point disc (its corner radius is half its side) centred at W/2. It holds the badge
  // picture and the "签到" title, and it takes the sign-in tap.
  auto back = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{W / 2 - 50, 30, 100, 100}), "checkBackView");
  back->setBackgroundColor(QVPalette::kGold);
  back->setCornerRadius(50);
  back->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  header->addSubview(back);
  auto head = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Image::named("ic_sign_badge")), "headImgView");
  head->setFrame({20, 14, 60, 48});
  head->setContentMode(ui::ContentMode::ScaleAspectFit);
  back->addSubview(head);
  auto check = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, 64, 100, 22}), "checkBtn");
  check->setTitle("签到");
  check->setTitleColor(ui::Color::white());
  check->titleLabel()->setFont(ui::Font::boldSystem(16));
  check->setUserInteractionEnabled(false);  // the badge takes the tap
  back->addSubview(check);

  auto line = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 145, W, 20}), "signScoreLabel");
  line->setFont(ui::Font::system(14));
  line->setTextColor(ui::Color::white());
  line->setTextAlignment(ui::TextAlignment::Center);
  line->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(line);

  // The outlet is named after its action; the button is wired to it here, not in awakeFromNib.
  auto rules = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 85, 170, 75, 22}), "CheckRuleClick");
  rules->setTitle("签到规则");
  rules->setTitleColor(ui::Color::white().withAlpha(0.8f));
  rules->titleLabel()->setFont(ui::Font::system(12));
  rules->setAutoresizingMask(ui::FlexibleLeftMargin);
  rules->addTarget(header.get(), &QVTaskHeaderView::CheckRuleClick, ui::ControlEvents::TouchUpInside);
  header->addSubview(rules);

  // The outlets are weak, so each view stays alive only through the view tree it was added to.
  header->bgView = bg;
  header->headImgView = head;
  header->checkBtn = check;
  header->checkBackView = back;
  header->scoreBgView = plate;
  header->scoreAnimateView = score;
  header->signScoreLabel = line;
  return {header};
}

// coverView is a strong pointer, so without this the rules would stay on the window after the
// header is gone.
QVTaskHeaderView::~QVTaskHeaderView() {
  // The rules lie on the key window, not in this view.
  if (coverView) coverView->removeFromSuperview();
}

std::shared_ptr<QVTaskHeaderView> QVTaskHeaderView::taskHeaderView() {
  return ui::Nib::loadAs<QVTaskHeaderView>("QVTaskHeaderView");
}

// For example, signin_coin 10 and next_coin 15 give "今日+10 明日+15". The total is cut to an int
// (12.5 becomes 12), and the swap to the plate waits for the next layout.
void QVTaskHeaderView::setTaskSignModel(const QVTaskSign& model) {
  taskSignModel = model;
  if (auto label = signScoreLabel.lock())
    label->setText("今日+" + plainNumber(model.signin_coin) + " 明日+" + plainNumber(model.next_coin));
  ScoreNum = static_cast<int>(model.total_coin());
  setNeedsLayout();
}

void QVTaskHeaderView::awakeFromNib() {
  // Taps on the badge sign in; taps on the background image or on the rolling number post
  // "bgViewClick".
  if (auto v = checkBackView.lock()) addTap(*v, this, &QVTaskHeaderView::tapClick);
  if (auto v = bgView.lock()) addTap(*v, this, &QVTaskHeaderView::bgViewClick);
  if (auto v = scoreAnimateView.lock()) addTap(*v, this, &QVTaskHeaderView::bgViewClick);
}

// Runs on every layout pass, so the touch flags and the score style are applied again each time.
// It only ever hides the badge and never shows it again.
void QVTaskHeaderView::layoutSubviews() {
  ui::View::layoutSubviews();
  auto back = checkBackView.lock();
  auto head = headImgView.lock();
  auto bg = bgView.lock();
  auto score = scoreAnimateView.lock();
  // The tap recognizers added in awakeFromNib need these views to take touches.
  for (ui::View* v : {static_cast<ui::View*>(back.get()), static_cast<ui::View*>(head.get()),
                      static_cast<ui::View*>(bg.get()), static_cast<ui::View*>(score.get())})
    if (v) v->setUserInteractionEnabled(true);
  if (score) {
    score->setTextColor(ui::Color::black());
    score->setFont(ui::Font::system(28));
  }
  if (taskSignModel.is_signin != 1) return;
  if (head) head->setHidden(true);
  if (back) back->setHidden(true);
  if (auto check = checkBtn.lock()) check->setHidden(true);
  if (bg) bg->setHidden(false);
  if (auto plate = scoreBgView.lock()) plate->setHidden(false);
  // While a roll is under way the value is left alone, so a layout pass during the flip's roll
  // does not jump the number to its end.
  if (score && !score->isRolling(fnd::Clock::current().now())) score->setValue(ScoreNum);
}

// The sign-in request and the animation start together; the flip does not wait for a reply, and no
// reply or failure is handled.
void QVTaskHeaderView::tapClick() {
  QVHTTPSessionManager::POSTWithPath("/rest/3.0/incentive/signin/", {{"token", QVAccount::currentToken()}},
                                     true, true, true, {}, {});
  if (auto check = checkBtn.lock()) check->setHidden(true);
  // cos 2.0 is about -0.42, so the badge ends at 42% of its width, mirrored.
  if (auto back = checkBackView.lock()) {
    // Turning about the vertical axis, as seen face on: the badge narrows and turns its back.
    ui::animate(kFlipSeconds, [&] { back->setTransform(ui::AffineTransform::scale(std::cos(2.0), 1)); });
  }
  // The delayed block holds only a weak pointer, because the header may be gone once kFlipSeconds
  // have passed.
  std::weak_ptr<QVTaskHeaderView> weakSelf = sharedAs<QVTaskHeaderView>();
  fnd::dispatchAfter(kFlipSeconds, fnd::weakly(weakSelf, [](const auto& self) {
    if (auto head = self->headImgView.lock()) head->setHidden(true);
    if (auto back = self->checkBackView.lock()) back->setHidden(true);
    if (auto bg = self->bgView.lock()) bg->setHidden(false);
    if (auto plate = self->scoreBgView.lock()) plate->setHidden(false);
    // Passing true rolls the number up to ScoreNum instead of setting it at once, and
    // layoutSubviews leaves a running roll alone.
    if (auto score = self->scoreAnimateView.lock()) score->setValue(self->ScoreNum, true);
  }));
}

// The post carries no payload; listeners only learn that the plate was tapped.
void QVTaskHeaderView::bgViewClick() { fnd::NotificationCenter::defaultCenter().post("bgViewClick"); }

void QVTaskHeaderView::CheckRuleClick() {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  // Any cover already shown is removed first, so repeated taps leave only one on the window.
  if (coverView) coverView->removeFromSuperview();
  coverView = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  coverView->setIdentifier("coverView");
  coverView->setBackgroundColor(ui::Color::black().withAlpha(0.5f));

  // The rules image is 305 by 170, centred on the screen; on a 375 by 667 screen its origin is
  // (35, 248.5).
  const ui::Rect imageFrame{(W - 305) / 2, (H - 170) / 2, 305, 170};
  auto rules = std::make_shared<ui::ImageView>(ui::Image::named("bombbox"));
  rules->setIdentifier("rulesImage");
  coverView->addSubview(rules);

  // The 16-point close icon has its right edge on the image's right edge and sits 25 points above
  // the image. The 40-point closeArea covers the whole icon square and calls the same action,
  // giving a larger target.
  const ui::Rect closeFrame{imageFrame.maxX() - 16, imageFrame.y() - 25, 16, 16};
  auto close = std::make_shared<ui::Button>();
  close->setIdentifier("closeBtn");
  close->setImage(ui::Image::named("ic_close48x48"), ui::ControlState::Normal);
  close->addTarget(this, &QVTaskHeaderView::cancelClick, ui::ControlEvents::TouchUpInside);
  coverView->addSubview(close);

  auto area = std::make_shared<ui::Button>(ui::Rect{imageFrame.maxX() - 40, imageFrame.y() - 45, 40, 40});
  area->setIdentifier("closeArea");
  area->addTarget(this, &QVTaskHeaderView::cancelClick, ui::ControlEvents::TouchUpInside);
  coverView->addSubview(area);

  // With no key window the cover is still built and held in coverView, but it is not shown.
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(coverView);

  // Both springs are given this rect (150 by 85, with its origin at the screen centre) along with
  // their final frames. The image uses bounciness 20 and the close icon uses 10.
  const ui::Rect start{W / 2, H / 2, 150, 85};
  ui::SpringAnimation spring;
  spring.speed = 20;
  spring.bounciness = 20;
  spring.animateFrame(*rules, imageFrame, start);
  spring.bounciness = 10;
  spring.animateFrame(*close, closeFrame, start);
}

// The reset drops the last strong hold on the cover, so the destructor then has nothing to remove.
void QVTaskHeaderView::cancelClick() {
  if (coverView) coverView->removeFromSuperview();
  coverView.reset();
}
