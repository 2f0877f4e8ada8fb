/*
 * Makes a page's sport share card. ShareBtnClick snapshots the page's visible figures and puts a
 * dimmed cover on the key window. The cover holds the card with the headline, the snapshot, the
 * question and four share buttons. A button calls shareBtnClick with its index, which closes the
 * cover and renders the card without its buttons. Index 0 opens a circle compose page; 1 to 3 post
 * the image to a platform. The page is held weakly, and both entry points stop once it is gone.
 */
#include "Task/Pages/QVSportShareCard.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "Circle/QVCircleEntry.h"
#include "Mine/QVMineEntry.h"
#include "Task/Home/QVTaskUserModel.h"
#include "foundation/Log.h"
#include "foundation/Weakly.h"
#include "render/Painter.h"
#include "services/Share.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

constexpr ui::Color kShareQuestion = ui::Color::hex(0xffae01);  // the card's question

constexpr double kDrawAll = std::numeric_limits<double>::infinity();

// Room kept around the figures in the snapshot, and between the card's parts.
constexpr double kSnapshotMargin = 8;
constexpr double kCardGap = 10;

// Union, in the page view's coordinates, of the figures still alive and not hidden. With none, it
// is the whole page view. Otherwise it grows 8 points on each side and is clipped to the page: a
// figure at 20,100 sized 300×200 gives 12,92 sized 316×216.
ui::Rect figuresArea(ui::View& pageView, const std::vector<std::weak_ptr<ui::View>>& figures) {
  ui::Rect area;
  for (const auto& weak : figures)
    if (auto v = weak.lock(); v && !v->isHidden()) area = area.unionWith(v->convertRectTo(v->bounds(), &pageView));
  if (area.isEmpty()) return pageView.bounds();
  return area.insetBy(-kSnapshotMargin, -kSnapshotMargin).intersection(pageView.bounds());
}

// Indexed by button tag. Tag 0 is the circle compose page; tags 1 to 3 line up with kPlatforms in
// shareBtnClick.
const char* const kShareButtonImages[4] = {"ic_task_share_quovia.png", "ic_task_share_weixin.png",
                                           "ic_task_share_qq.png", "ic_task_share_circle.png"};

}  // namespace

QVSportShareCard::QVSportShareCard(std::weak_ptr<ui::ViewController> page, TaskInfo info)
    : page_(std::move(page)), info_(std::move(info)) {}

QVSportShareCard::~QVSportShareCard() {
  if (SharecoverView_) SharecoverView_->removeFromSuperview();
}

std::string QVSportShareCard::questionText(int taskID) {
  switch (taskID) {
    // Any id other than riding or running gets the walking question.
    case kTaskIdRiding: return "今天你完成骑行任务了吗？";
    case kTaskIdRunning: return "今天你完成跑步任务了吗？";
    default: return "今天你完成步行任务了吗？";
  }
}

void QVSportShareCard::ShareBtnClick() {
  auto page = page_.lock();
  if (!page) return;
  // Replaces a cover still shown from an earlier tap.
  if (SharecoverView_) SharecoverView_->removeFromSuperview();
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;

  const auto& pageView = page->view();
  // Layout is forced first so the figures' frames, and so the snapshot area, are current.
  pageView->layoutIfNeeded();
  snapshotArea_ = figuresArea(*pageView, info_.figures);
  ui::ImagePtr snapshot =
      ui::Image::render(snapshotArea_.size, ui::Application::screenScale(), [&](gfx::Painter& p) {
        // Shifts the page so the snapshot area's corner lands on the image origin; only that area
        // is kept.
        p.translate(-snapshotArea_.x(), -snapshotArea_.y());
        pageView->renderLocal(p, kDrawAll);
      });

  SharecoverView_ = std::make_shared<ui::View>(ui::Application::screenBounds());
  SharecoverView_->setIdentifier("SharecoverView");
  SharecoverView_->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // The tap holds the card weakly, so the cover does not keep it alive.
  tap->addTarget(std::weak_ptr<QVSportShareCard>(weak_from_this()), &QVSportShareCard::removeShareCover);
  SharecoverView_->addGestureRecognizer(tap);

  // On a 375×667 screen the card is 325×533.6, placed at x 25, y 66.7.
  const double cardW = W - 50, cardH = H * 0.8;
  bgimageView_ = std::make_shared<ui::ImageView>(ui::Rect{25, H * 0.1, cardW, cardH});
  bgimageView_->setIdentifier("bgimageView");
  bgimageView_->setUserInteractionEnabled(true);
  bgimageView_->setImage(ui::Image::named("bg_task_share"));

  // Four 45-point buttons leave cardW − 180 for five equal gaps. For cardW 325 each gap is 29, so
  // the buttons start at x 29, 103, 177 and 251.
  const double gap = (cardW - 180) / 5;
  std::weak_ptr<QVSportShareCard> weakSelf = weak_from_this();
  for (int i = 0; i < 4; ++i) {
    auto button = std::make_shared<ui::Button>(ui::Rect{gap + (gap + 45) * i, cardH - 70, 45, 45});
    button->setTag(i);
    button->setIdentifier(std::string("shareButton") + std::to_string(i));
    auto image = ui::Image::named(kShareButtonImages[i]);
    button->setBackgroundImage(image, ui::ControlState::Normal);
    button->setBackgroundImage(image, ui::ControlState::Highlighted);
    button->addAction(
        fnd::weakly(weakSelf, [i](const auto& self, ui::Control&) { self->shareBtnClick(i); }),
        ui::ControlEvents::TouchUpInside);
    bgimageView_->addSubview(button);
  }

  auto question = std::make_shared<ui::Label>(ui::Rect{0, H * 0.53, cardW, 20});
  question->setIdentifier("shareQuestionLabel");
  question->setTextAlignment(ui::TextAlignment::Center);
  question->setFont(ui::Font::system(16));
  question->setTextColor(kShareQuestion);
  question->setText(questionText(info_.taskID));
  bgimageView_->addSubview(question);

  auto target = std::make_shared<ui::Label>(ui::Rect{cardW * 0.5 - 60, 80, 120, 30});
  target->setIdentifier("shareTargetLabel");
  target->setTextColor(ui::Color::white());
  target->setText(info_.targetDescStr);
  target->setTextAlignment(ui::TextAlignment::Center);
  target->setFont(ui::Font::system(20));
  target->setCornerRadius(15);
  // The headline shows whole: the label grows with its text (within the card).
  const double targetW =
      std::min(cardW - 2 * kCardGap, std::max(120.0, target->sizeThatFits({cardW, 30}).width + 30));
  // The width is at least 120 and at most cardW − 20 (305 for cardW 325). Text fitting in 150
  // gives 180, placed at x 72.5.
  target->setFrame({(cardW - targetW) * 0.5, 80, targetW, 30});

  // Between the headline and the question, at the snapshot's own proportions.
  const double top = target->frame().maxY() + kCardGap;
  // The headline ends at y 110, so the snapshot starts at 120. The room up to the question at H ×
  // 0.53, less a gap, is 223.5 for H 667; it is zero when they overlap.
  const double room = std::max(0.0, question->frame().y() - kCardGap - top);
  const double aspect = snapshotArea_.height() / std::max(1.0, snapshotArea_.width());
  double shotW = std::min(300.0, cardW - 2 * kCardGap);
  // Narrows the snapshot when 300 wide would be too tall. Room 223.5 and aspect 1.2 give 360 high,
  // so the width becomes about 186.
  if (shotW * aspect > room) shotW = room / std::max(aspect, 1e-6);
  auto shot = std::make_shared<ui::ImageView>(ui::Rect{(cardW - shotW) * 0.5, top, shotW, shotW * aspect});
  shot->setIdentifier("shareSnapshot");
  shot->setImage(snapshot);
  shot->setCornerRadius(10);
  shot->setClipsToBounds(true);
  bgimageView_->addSubview(shot);
  // Added after the snapshot, so the headline draws above it where they meet.
  bgimageView_->addSubview(target);

  SharecoverView_->addSubview(bgimageView_);
  // Without a key window, the cover is built but not shown.
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(SharecoverView_);
}

void QVSportShareCard::removeShareCover() {
  if (SharecoverView_) SharecoverView_->removeFromSuperview();
}

// Draws the background at its own size and the card over its top-left, squeezed to 90% of its
// height. With only one image, the result has that image's size; it is null only when both are
// missing.
ui::ImagePtr QVSportShareCard::addImage(const ui::ImagePtr& background, const ui::ImagePtr& card) {
  if (!background && !card) return nullptr;
  const ui::Size size = background ? background->size() : card->size();
  return ui::Image::render(size, ui::Application::screenScale(), [&](gfx::Painter& p) {
    if (background) background->draw(p, {0, 0, size.width, size.height});
    if (card) card->draw(p, {0, 0, card->size().width, card->size().height * 0.9});
  });
}

void QVSportShareCard::shareBtnClick(int tag) {
  removeShareCover();
  auto page = page_.lock();
  if (!page || !bgimageView_) return;

  // The button row falls away.
  const ui::Size cardSize = bgimageView_->bounds().size;
  auto card = bgimageView_;
  // Rendering 100 points less than the card's height leaves out the bottom strip, where the
  // buttons sit 70 from the bottom.
  ui::ImagePtr cardImage = ui::Image::render({cardSize.width, cardSize.height - 100}, ui::Application::screenScale(),
                                             [&](gfx::Painter& p) { card->renderLocal(p, kDrawAll); });
  ui::ImagePtr picture = addImage(ui::Image::named("bg_share_thirdparty"), cardImage);

  // Both tables are indexed by tag; tag 0 has no platform because it opens the compose page
  // instead.
  static const char* const kPlatforms[4] = {"", "wxsession", "qq", "wxtimeline"};
  static const int kImageMessage[4] = {0, 2, 1, 2};
  if (tag == 0) {
    auto nav = page->navigationController();
    // The compose page opens only when QVProfileGate returns false for this navigation controller.
    if (!QVProfileGate(nav.get())) {
      // Reset so the selection holds exactly this one composed picture.
      limitSnacksSelectedPhotos_.clear();
      limitSnacksSelectedPhotos_.push_back(addImage(ui::Image::named("bg_share_quovia"), cardImage));
      auto compose = QVMakeCompose(info_.circleID, info_.limitSnacksArrayM ? *info_.limitSnacksArrayM : fnd::Json::array(),
                                   1, std::make_shared<std::vector<ui::ImagePtr>>(limitSnacksSelectedPhotos_));
      if (nav) nav->pushViewController(compose, true);
    }
  } else if (tag >= 1 && tag <= 3) {
    // Tags outside 0 to 3 share nothing but still run the steps after this branch.
    const std::string platform = kPlatforms[tag];
    svc::Share::setMessageType(platform, kImageMessage[tag]);
    svc::ShareContent content;
    // A null picture leaves the content's image empty, and the post is still made.
    if (picture) {
      const auto png = picture->pngData();
      content.image.assign(png.begin(), png.end());
    }
    svc::Share::post(platform, content, [](int code) {
      if (code == svc::ShareCode::Success) fnd::log("分享成功！");
    });
  }
  // Runs for every tag, so onShared_ fires even when nothing was posted.
  svc::Share::hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
  if (onShared_) onShared_();
}

void QVSportShareCard::friendGroup(ui::ViewController& page, int64_t circleID) {
  // Pushes the health circle page for circleID only if the given page has a navigation controller.
  if (auto nav = page.navigationController()) nav->pushViewController(QVMakeHealthCircle(circleID), true);
}
