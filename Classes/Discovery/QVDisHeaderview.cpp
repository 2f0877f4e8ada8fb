/*
 * Builds and drives a two-tile header: an activity tile and a health-circle tile, the second
 * carrying a small round counter badge. The interface block lays out both tiles and the badge, and
 * awakeFromNib rounds and hides the badge and subscribes to two broadcasts. A push whose type
 * reads "10" shows the badge with the count stored in user defaults, deferred to the main queue;
 * any other push, or the hide broadcast, hides it. A generation counter, raised by every
 * broadcast, lets a deferred show drop itself when something newer has arrived.
 */
#include "Discovery/QVDisHeaderview.h"

#include <nlohmann/json.hpp>

#include "Core/QVPalette.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

constexpr ui::Color kHeaderBadge = ui::Color::hex(0xff3b30);  // the badge in the header

// Makes one tile registered as an outlet under name. It holds a 36-point icon centred horizontally
// near the top and a centred title line below it that spans the tile's full width.
std::shared_ptr<ui::View> entry(const char* name, ui::Rect frame, const char* image, const char* title) {
  auto v = ui::Nib::outlet(std::make_shared<ui::View>(frame), name);
  v->setBackgroundColor(ui::Color::white());
  auto icon = std::make_shared<ui::ImageView>(ui::Rect{frame.width() / 2 - 18, 14, 36, 36});
  icon->setImage(ui::Image::named(image));
  v->addSubview(icon);
  auto label = std::make_shared<ui::Label>(ui::Rect{0, 58, frame.width(), 18});
  label->setText(title);
  label->setFont(ui::Font::system(14));
  label->setTextColor(QVPalette::kTextPrimary);
  label->setTextAlignment(ui::TextAlignment::Center);
  v->addSubview(label);
  return v;
}

}  // namespace

BEXO_NIB(QVDisHeaderview) {
  const double W = 375, H = 90;
  auto header = std::make_shared<QVDisHeaderview>(ui::Rect{0, 0, W, H});
  header->setBackgroundColor(QVPalette::kBackground);
  // The two tiles split the width with a one-point seam between them. Their autoresizing masks let
  // each stretch while staying pinned to its own outer edge.
  auto activity = entry("ActivityView", {0, 0, W / 2 - 0.5, H}, "ic_discovery_activity", "活动");
  activity->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleRightMargin);
  header->addSubview(activity);
  auto circle = entry("healthCircleView", {W / 2 + 0.5, 0, W / 2 - 0.5, H}, "ic_discovery_circle", "健康圈");
  circle->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleLeftMargin);
  header->addSubview(circle);
  // Placed in the circle tile's coordinates, just right of that tile's horizontal centre; it stays
  // hidden until a count arrives.
  auto badge = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{(W / 2 - 1) / 2 + 12, 10, 14, 14}), "discoveryIdentify");
  badge->setBackgroundColor(kHeaderBadge);
  circle->addSubview(badge);
  auto count = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, 14, 14}), "dicoveryLabelIdentify");
  count->setFont(ui::Font::system(9));
  count->setTextColor(ui::Color::white());
  count->setTextAlignment(ui::TextAlignment::Center);
  count->setAdjustsFontSizeToFitWidth(true);
  badge->addSubview(count);
  header->ActivityView = activity;
  header->healthCircleView = circle;
  header->discoveryIdentify = badge;
  header->dicoveryLabelIdentify = count;
  return {header};
}

// Observers were registered under this object in awakeFromNib, so they are removed before it is
// destroyed.
QVDisHeaderview::~QVDisHeaderview() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<QVDisHeaderview> QVDisHeaderview::creatDisHeaderView() {
  return ui::Nib::loadAs<QVDisHeaderview>("QVDisHeaderview");
}

void QVDisHeaderview::awakeFromNib() {
  if (auto badge = discoveryIdentify.lock()) {
    badge->setCornerRadius(7);
    badge->setClipsToBounds(true);
    badge->setHidden(true);
  }
  // Both observers hold the header only weakly, so a registration never keeps it alive.
  std::weak_ptr<QVDisHeaderview> weakSelf = std::static_pointer_cast<QVDisHeaderview>(shared());
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.addObserver(weakSelf, "pushNotification",
                     fnd::weakly(weakSelf, &QVDisHeaderview::discoveryNotificationReceived));
  center.addObserver(
      weakSelf, "hiddenDiscoveryIdentifiry",
      fnd::weakly(weakSelf, [](const auto& self, const fnd::Notification&) { self->hiddenDiscoveryViewMethod(); }));
}

void QVDisHeaderview::discoveryNotificationReceived(const fnd::Notification& note) {
  // Every push raises the generation first, so any show still queued from an earlier push sees a
  // mismatch and does nothing, even when this push only hides the badge.
  const uint64_t generation = ++generation_;
  // Only an object payload whose type field reads as the text "10" counts. An array, a null or any
  // other type hides the badge.
  const bool comment = note.userInfo.is_object() && fnd::textValue(note.userInfo, "type") == "10";
  if (!comment) {
    if (auto badge = discoveryIdentify.lock()) badge->setHidden(true);
    return;
  }
  // The tab frame raises the stored count for this same broadcast; reading it once every
  // observer has run shows the raised count whichever observer runs first.
  std::weak_ptr<QVDisHeaderview> weakSelf = std::static_pointer_cast<QVDisHeaderview>(shared());
  // The count is read on a later main-queue turn rather than inline. If the header is gone, or
  // another push or hide arrived meanwhile, the show is skipped. Example: push A takes generation
  // 1, a hide makes it 2, and A's block sees 1 ≠ 2 and leaves the badge hidden.
  fnd::dispatchMain(fnd::weakly(weakSelf, [generation](const auto& self) {
    if (self->generation_ == generation) self->showCount();
  }));
}

void QVDisHeaderview::showCount() {
  // The count is printed exactly as stored, including zero, and then the badge is unhidden.
  const auto count = fnd::UserDefaults::standard().integerForKey("discoverySumCount");
  if (auto label = dicoveryLabelIdentify.lock()) label->setText(std::to_string(count));
  if (auto badge = discoveryIdentify.lock()) badge->setHidden(false);
}

void QVDisHeaderview::hiddenDiscoveryViewMethod() {
  // Raising the generation here cancels any show still queued from an earlier push.
  ++generation_;
  if (auto badge = discoveryIdentify.lock()) badge->setHidden(true);
}
