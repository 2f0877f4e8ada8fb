/*
 * Builds the limit-snacks check-in panel in code and runs its once-a-day check-in and its share
 * flow. The builder lays out the ring, the tap target and done view (each with the same caption),
 * the day strip, a share button and two corner buttons, and wires the buttons to this view's
 * handlers. The check-in posts and switches to the done ring; `setSnacksViewModel` keeps the task
 * fields the compose page needs. Sharing puts a full-screen cover on the key window with a card
 * and four platform buttons, and a tap on the cover or on any button removes it.
 */
#include "Task/CheckIn/QVLimitSnacksView.h"

#include "Circle/QVCircleEntry.h"
#include "Core/QVPalette.h"
#include "Core/UIViewExtension.h"
#include "Mine/QVMineEntry.h"
#include "Task/CheckIn/QVCheckInPanelParts.h"
#include "foundation/Log.h"
#include "render/Painter.h"
#include "render/TextLayout.h"
#include "services/Share.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace parts = QVCheckInPanelParts;

namespace {

// Indexed by the button tag that `shareBtnClick` reads: tag 0 opens the circle's compose page,
// tags 1 to 3 go to the share platforms.
const char* const kPlatformButtons[4] = {"ic_task_share_quovia.png", "ic_task_share_weixin.png",
                                         "ic_task_share_qq.png", "ic_task_share_circle.png"};

}  // namespace

std::vector<ui::NibObject> buildLimitSnacksPanel(ui::Responder*) {
  auto panel = std::make_shared<QVLimitSnacksView>(ui::Rect{0, 0, parts::kWidth, parts::kHeight});
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth);
  auto ring = parts::ring("bgImageView", "ic_snacks_circle");
  auto tap = parts::tapTarget("点击打卡");
  tap->addSubview(parts::label({0, 52, parts::kRing.width(), 26}, 16, QVPalette::kAccent, "", "今天没吃零食"));
  auto done = parts::doneView();
  done->addSubview(parts::label({0, 52, parts::kRing.width(), 26}, 16, QVPalette::kTextHint, "", "今天没吃零食"));
  auto strip = parts::dayStrip(250, "bottomCollectionview");
  auto share = std::make_shared<ui::Button>(ui::Rect{137.5, 184, 100, 32});
  share->setIdentifier("shareBtn");
  share->setTitle("晒一晒");
  share->titleLabel()->setFont(ui::Font::system(14));
  share->setTitleColor(ui::Color::white());
  share->setBackgroundColor(QVPalette::kGold);
  share->setCornerRadius(16);
  share->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  auto circle = parts::cornerButton(false, "ic_taskdetails_circle", "healthCircleBtn");
  auto pk = parts::cornerButton(true, "ic_taskdetails_pk", "pkBtn");
  share->addTarget(panel.get(), &QVLimitSnacksView::shareBtn, ui::ControlEvents::TouchUpInside);
  circle->addTarget(panel.get(), &QVLimitSnacksView::healthCircleBtn, ui::ControlEvents::TouchUpInside);
  pk->addTarget(panel.get(), &QVLimitSnacksView::pkBtn, ui::ControlEvents::TouchUpInside);
  // The strip fourth from the end.
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{ring, tap, done, strip, share, circle, pk})
    panel->addSubview(view);
  panel->bgImageView = ring;
  panel->setCheckInViews(tap, done);
  panel->setUpDayStrip(strip, QVDayCellKind::Mark, "limiSnacksCell", 0.0);
  return {panel};
}

// Forwards to the builder above, which is a friend because it sets the private `bgImageView`.
BEXO_NIB(QVLimitSnacksView) { return buildLimitSnacksPanel(owner); }

QVLimitSnacksView::~QVLimitSnacksView() {
  // The cover sits on the key window, not under this panel, so it must be taken off explicitly
  // when the panel goes.
  if (coverView) coverView->removeFromSuperview();
}

std::shared_ptr<QVLimitSnacksView> QVLimitSnacksView::CreatLimitSnacksView() {
  return ui::Nib::loadAs<QVLimitSnacksView>("QVLimitSnacksView");
}

void QVLimitSnacksView::awakeFromNib() {
  attachCheckInTap([this] { PunchCard(); });
}

void QVLimitSnacksView::setSnacksViewModel(const QVTaskUserModel& model) {
  storeTask(model, "setSnacksViewModel");
  limitSnacksTargetValue = model.target_value;
  limitSnacksCircleID_ = model.circle_id;
  limitSnacksTaskID = model.task_id;
  limitSnacksTaskName = model.task_name;
  limitSnacksTargetID = model.target_id;
  limitSnacksTargetDesc = model.target_desc;
  // The single entry of the task-info list given to the compose page; each call rebuilds both.
  limitSnacksDictM = {{"tid", limitSnacksTaskID},
                      {"tn", limitSnacksTaskName},
                      {"tgid", limitSnacksTargetID},
                      {"tgd", limitSnacksTargetDesc}};
  limitSnacksArrayM_ = fnd::Json::array({limitSnacksDictM});
}

void QVLimitSnacksView::layoutSubviews() {
  QVCheckInPanel::layoutSubviews();
  layoutDayStrip();
  // Only a done value of exactly 1 switches to the disabled ring; layout never switches back.
  if (todayDone() == 1) showDoneState(bgImageView.lock().get(), kDisabledRing);
}

void QVLimitSnacksView::PunchCard() {
  postBoolCheckIn([this] { showDoneState(bgImageView.lock().get(), kDisabledRing); });
}

// ---- The share card ----

ui::ImagePtr QVLimitSnacksView::imageWithText(const ui::ImagePtr& image, const std::string& text, ui::Point point) {
  // A missing base image yields no card; `circleCard` passes an image loaded by name, so a missing
  // asset ends here too.
  if (!image) return nullptr;
  const ui::Size size = image->size();
  // Drawn at the image's own size and the screen scale; the text is boxed from `point` to the
  // lower-right corner, with negative sizes clamped to 0, and kept to one line.
  return ui::Image::render(size, ui::Application::screenScale(), [&](gfx::Painter& p) {
    image->draw(p, {0, 0, size.width, size.height});
    gfx::TextStyle style;
    style.font = ui::Font::system(20);
    style.maxLines = 1;
    p.drawText(text, style, QVPalette::kTextSecondary,
               {point.x, point.y, std::max(0.0, size.width - point.x), std::max(0.0, size.height - point.y)});
  });
}

ui::ImagePtr QVLimitSnacksView::coverCard() {
  auto base = ui::Image::named("bg_snacks_share");
  if (!base) return nullptr;
  // The badge sits at 39% across and 47.5% down: on a 600 by 800 image, at (234, 380).
  return imageWithText(base, "+10", {base->size().width * 0.39, base->size().height * 0.475});
}

ui::ImagePtr QVLimitSnacksView::thirdPartyCard() {
  auto base = ui::Image::named("bg_snacks_thirdparty");
  if (!base) return nullptr;
  return imageWithText(base, "+10", {base->size().width * 0.39, base->size().height * 0.475});
}

ui::ImagePtr QVLimitSnacksView::circleCard() {
  // Placed by the measures of the WeChat card, as the two were drawn to match.
  auto measure = ui::Image::named("bg_snacks_thirdparty");
  // Without the measuring image the size is zero and the badge goes at the top-left corner.
  const ui::Size size = measure ? measure->size() : ui::Size{};
  return imageWithText(ui::Image::named("bg_snacks_quovia"), "+10", {size.width * 0.42, size.height * 0.51});
}

bool QVLimitSnacksView::stopAtProfileGate() {
  // The navigation controller may be null when none is found from this view.
  return QVProfileGate(UIViewExtension::getCurrentNavController(*this).get());
}

void QVLimitSnacksView::shareBtn(ui::Button*) {
  if (stopAtProfileGate()) return;
  const ui::Size screen = ui::Application::screenSize();
  auto card = coverCard();
  // A cover left from an earlier opening is removed before the new one replaces it.
  if (coverView) coverView->removeFromSuperview();
  coverView = std::make_shared<ui::View>(ui::Rect{0, 0, screen.width, screen.height});
  coverView->setIdentifier("coverView");
  coverView->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  coverView->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // A tap anywhere on the cover takes it away through `removeCoverView`.
  tap->addTarget(std::static_pointer_cast<QVLimitSnacksView>(shared()), &QVLimitSnacksView::removeCoverView);
  coverView->addGestureRecognizer(tap);
  // Without a key window the cover is built but never shown.
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(coverView);

  auto imageView = std::make_shared<ui::ImageView>(ui::Rect{30, screen.height * 0.15, screen.width - 60, screen.height * 0.7});
  imageView->setIdentifier("shareCardView");
  imageView->setImage(card);
  imageView->setUserInteractionEnabled(true);
  coverView->addSubview(imageView);
  // Four 45-point buttons with five equal gaps across the card: on a 315-wide card (375 screen), g
  // = (315 − 180) / 5 = 27, so the buttons start at x = 27, 99, 171 and 243, 70 points above the
  // card's bottom.
  const double g = (imageView->width() - 180) / 5;
  std::weak_ptr<QVLimitSnacksView> weakSelf = std::static_pointer_cast<QVLimitSnacksView>(shared());
  for (int i = 0; i < 4; ++i) {
    auto button = std::make_shared<ui::Button>(ui::Rect{g + (g + 45) * i, imageView->height() - 70, 45, 45});
    button->setTag(i);
    button->setIdentifier("shareBtnClick" + std::to_string(i));
    auto image = ui::Image::named(kPlatformButtons[i]);
    button->setBackgroundImage(image, ui::ControlState::Normal);
    button->setBackgroundImage(image, ui::ControlState::Highlighted);
    button->addTarget(weakSelf, &QVLimitSnacksView::shareBtnClick, ui::ControlEvents::TouchUpInside);
    imageView->addSubview(button);
  }
}

void QVLimitSnacksView::shareBtnClick(ui::Button* sender) {
  // Rebuilt on each tap: the circle card goes to the compose page, the third-party card to the
  // share platforms.
  limitSnacksSelectedPhotos = {};
  const ui::ImagePtr picture = thirdPartyCard();
  if (auto circle = circleCard()) limitSnacksSelectedPhotos.push_back(circle);
  const int tag = sender ? sender->tag() : -1;
  if (tag == 0) {
    // The profile gate is checked here as well as when the cover opened.
    if (!stopAtProfileGate()) {
      auto compose = QVMakeCompose(limitSnacksCircleID_, limitSnacksArrayM_, 1,
                                   std::make_shared<std::vector<ui::ImagePtr>>(limitSnacksSelectedPhotos));
      if (auto nav = UIViewExtension::getCurrentNavController(*this)) nav->pushViewController(compose, true);
    }
  } else if (tag >= 1 && tag <= 3) {
    // Indexed by tag; index 0 is never read because tag 0 takes the compose branch, and
    // "wxsession" and "wxtimeline" both use message type 2.
    static const char* const kPlatforms[4] = {"", "wxsession", "qq", "wxtimeline"};
    static const int kMessageTypes[4] = {0, 2, 1, 2};
    svc::Share::setMessageType(kPlatforms[tag], kMessageTypes[tag]);
    svc::ShareContent content;
    // Without the third-party image the share is posted with no image bytes.
    if (picture) {
      const auto png = picture->pngData();
      content.image.assign(png.begin(), png.end());
    }
    svc::Share::post(kPlatforms[tag], content, [](int code) {
      // Only success is logged; other codes are dropped.
      if (code == svc::ShareCode::Success) fnd::log("分享成功！");
    });
  }
  // Runs after every button, whichever branch was taken, and then the cover is removed.
  svc::Share::hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
  removeCoverView();
}

void QVLimitSnacksView::removeCoverView() {
  if (coverView) coverView->removeFromSuperview();
}
