/*
 * Builds, lays out and fills the discovery tab's header, and routes its taps. The constructor
 * creates every subview once, tags each with an identifier and keeps only weak pointers to them.
 * layoutSubviews stacks fixed-height bands from the top and takes widths from the current bounds.
 * setCellArray and setTestArray store their data and fill the first two items and the first three
 * entries, blanking any slot that has no data. Tap handlers read those stored arrays back by
 * index. A missing item or entry, or one without a link, ignores taps; the right tile needs only
 * an entry to exist.
 */
#include "Discovery/QVDiscoveryView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVHealthListDetailController.h"
#include "Core/QVLinkEscaping.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/UIViewExtension.h"
#include "Discovery/Diet/DietPlanVC.h"
#include "Discovery/Diet/QuestionVC.h"
#include "Discovery/QVDiscoveryColors.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVHealthAssistantController.h"
#include "Discovery/QVScrollViewInfoController.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace {

// Tags a new view with its identifier, attaches it to parent and hands it back so the caller can
// style it and keep a weak pointer to it.
template <class V>
std::shared_ptr<V> add(ui::View& parent, const char* name, std::shared_ptr<V> view) {
  view->setIdentifier(name);
  parent.addSubview(view);
  return view;
}

std::shared_ptr<ui::Label> label(ui::View& parent, const char* name, double size, ui::Color colour) {
  auto l = add(parent, name, std::make_shared<ui::Label>());
  l->setFont(ui::Font::system(size));
  l->setTextColor(colour);
  return l;
}

// A white tile; the first item row and the left and right entry tiles ask for the half-point
// outline.
std::shared_ptr<ui::View> tile(ui::View& parent, const char* name, bool bordered) {
  auto v = add(parent, name, std::make_shared<ui::View>());
  v->setBackgroundColor(ui::Color::white());
  if (bordered) {
    v->setBorderWidth(0.5);
    v->setBorderColor(QVDiscoveryColors::kTileOutline);
  }
  return v;
}

// Interaction is switched on so the view passes touches to the new tap recognizer, which calls
// action on target.
template <class T>
void onTap(ui::View& view, T* target, void (T::*action)()) {
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(target, action);
  view.setUserInteractionEnabled(true);
  view.addGestureRecognizer(tap);
}

// Index past the end yields null, which the fill and tap code treat as an empty slot.
template <class T>
std::shared_ptr<T> at(const std::vector<std::shared_ptr<T>>& v, std::size_t k) {
  return k < v.size() ? v[k] : nullptr;
}

}  // namespace

QVDiscoveryView::QVDiscoveryView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());

  auto top = tile(*this, "healthTopView", false);
  healthTopView = top;
  auto yellow = add(*top, "yellowView", std::make_shared<ui::View>());
  yellow->setBackgroundColor(QVPalette::kGold);
  yellowView = yellow;
  auto name = label(*top, "healthNameLabel", 14.6, QVPalette::kTextSecondary);
  name->setText("健康小助手");
  name->setAdjustsFontSizeToFitWidth(true);
  healthNameLabel = name;
  auto more = add(*top, "moreView", std::make_shared<ui::View>());
  // The more area, its button and its arrow all call moreBtnClick, so a tap anywhere in the bar's
  // rightmost 100 points opens the full list.
  onTap(*more, this, &QVDiscoveryView::moreBtnClick);
  moreView = more;
  auto moreButton = add(*more, "moreBtton", std::make_shared<ui::Button>());
  moreButton->setTitle("更多");
  moreButton->setTitleColor(QVPalette::kTextHint);
  moreButton->titleLabel()->setFont(ui::Font::system(14.6));
  moreButton->addTarget(this, &QVDiscoveryView::moreBtnClick, ui::ControlEvents::TouchUpInside);
  moreBtton = moreButton;
  auto arrow = add(*more, "arrowImgView", std::make_shared<ui::ImageView>(ui::Image::named("ic_nextstep")));
  onTap(*arrow, this, &QVDiscoveryView::moreBtnClick);
  arrowImgView = arrow;

  // Builds one health-item row: a tile with its tap action, a cropped picture, a title with
  // unlimited lines and a date label, each stored into the weak pointers passed by reference.
  auto row = [&](const char* view, const char* img, const char* title, const char* time, bool bordered,
                 void (QVDiscoveryView::*action)(), std::weak_ptr<ui::View>& v, std::weak_ptr<ui::ImageView>& i,
                 std::weak_ptr<ui::Label>& t, std::weak_ptr<ui::Label>& d) {
    auto r = tile(*this, view, bordered);
    onTap(*r, this, action);
    auto picture = add(*r, img, std::make_shared<ui::ImageView>());
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    auto text = label(*r, title, 14.6, QVPalette::kTextPrimary);
    text->setNumberOfLines(0);
    v = r;
    i = picture;
    t = text;
    d = label(*r, time, 12.6, QVPalette::kTextHint);
  };
  row("firstView", "firstImgView", "firstTitleLabel", "firstTimeLabel", true, &QVDiscoveryView::healthFirstViewClick,
      firstView, firstImgView, firstTitleLabel, firstTimeLabel);
  row("twoView", "twoImgView", "twoTitleLabel", "twoTimeLabel", false, &QVDiscoveryView::healthTwoViewClick, twoView,
      twoImgView, twoTitleLabel, twoTimeLabel);

  seperateView = add(*this, "seperateView", std::make_shared<ui::View>());
  auto testTop = tile(*this, "testTopView", false);
  testTopView = testTop;
  auto testYellow = add(*testTop, "testYellowView", std::make_shared<ui::View>());
  testYellow->setBackgroundColor(QVPalette::kGold);
  testYellowView = testYellow;
  auto testName = label(*testTop, "testNameLabel", 14.6, QVPalette::kTextSecondary);
  testName->setText("测评");
  testName->setAdjustsFontSizeToFitWidth(true);
  testNameLabel = testName;

  // Builds one entry tile with an outline, an aspect-fit icon, a title and a description, stored
  // into the given weak pointers.
  auto half = [&](const char* view, const char* icon, const char* title, const char* desc,
                  void (QVDiscoveryView::*action)(), std::weak_ptr<ui::View>& v, std::weak_ptr<ui::ImageView>& i,
                  std::weak_ptr<ui::Label>& t, std::weak_ptr<ui::Label>& d) {
    auto h = tile(*this, view, true);
    onTap(*h, this, action);
    auto image = add(*h, icon, std::make_shared<ui::ImageView>());
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    v = h;
    i = image;
    t = label(*h, title, 16, QVPalette::kTextPrimary);
    d = label(*h, desc, 13.3, QVPalette::kTextHint);
  };
  half("leftView", "leftIconImgView", "leftTitleLabel", "leftDescLabel", &QVDiscoveryView::testLeftViewClick, leftView,
       leftIconImgView, leftTitleLabel, leftDescLabel);
  half("rightView", "rightIconImgView", "rightTitleLabel", "rightDescLabel", &QVDiscoveryView::testRightViewClick,
       rightView, rightIconImgView, rightTitleLabel, rightDescLabel);

  auto bottom = tile(*this, "testBottomView", false);
  onTap(*bottom, this, &QVDiscoveryView::tesBottomViewClick);
  testBottomView = bottom;
  auto bottomIcon = add(*bottom, "bottomIconImgView", std::make_shared<ui::ImageView>());
  bottomIcon->setContentMode(ui::ContentMode::ScaleAspectFit);
  bottomIconImgView = bottomIcon;
  bottomTitleLabel = label(*bottom, "bottomTitleLabel", 14.6, QVPalette::kTextPrimary);
  testBottomLineView = add(*this, "testBottomLineView", std::make_shared<ui::View>());
}

void QVDiscoveryView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double W = bounds().width();
  // A view that is already gone is skipped rather than placed.
  auto place = [](const std::weak_ptr<auto>& v, ui::Rect r) {
    if (auto view = v.lock()) view->setFrame(r);
  };
  place(healthTopView, {0, 0, W, 40});
  place(yellowView, {10, 12.5, 2.6, 15});
  // Name labels start after the 10-point inset, the 2.6-point gold bar and a 5-point gap, at 17.6.
  const double nameX = 10 + 2.6 + 5;
  place(healthNameLabel, {nameX, 13, W - nameX - 55, 14});
  // Button and arrow are placed in the more area's own coordinates, not the header's.
  place(moreView, {W - 100, 0, 100, 40});
  place(moreBtton, {20, 11.5, 55, 17});
  place(arrowImgView, {81, 12, 9, 17});

  // Item text starts after the 10-point inset, the 66.6-point picture and a 10.6-point gap, at
  // 87.2.
  const double textX = 10 + 66.6 + 10.6;
  auto row = [&](const std::weak_ptr<ui::View>& v, double y, const std::weak_ptr<ui::ImageView>& img,
                 const std::weak_ptr<ui::Label>& title, const std::weak_ptr<ui::Label>& time) {
    place(v, {0, y, W, 85.3});
    place(img, {10, 13, 66.6, 59.3});
    place(title, {textX, 15, W - textX - 10, 35});
    place(time, {textX, 15 + 35 + 10, 100, 10});
  };
  row(firstView, 40, firstImgView, firstTitleLabel, firstTimeLabel);
  row(twoView, 40 + 85.3, twoImgView, twoTitleLabel, twoTimeLabel);
  double y = 40 + 2 * 85.3;
  place(seperateView, {0, y, W, 12});
  y += 12;
  place(testTopView, {0, y, W, 40});
  place(testYellowView, {10, 12.5, 2.6, 15});
  place(testNameLabel, {nameX, 13, W - nameX, 14});
  y += 40;

  // Icons sit at x 28.6 and are 22 wide, so they end at 50.6; titles start 7.3 later, at 57.9.
  const double half = W / 2, iconMaxX = 28.6 + kEntryIconSide, titleX = iconMaxX + 7.3;
  auto tileAt = [&](const std::weak_ptr<ui::View>& v, double x, const std::weak_ptr<ui::ImageView>& icon,
                    const std::weak_ptr<ui::Label>& title, const std::weak_ptr<ui::Label>& desc) {
    place(v, {x, y, half, 92.6});
    place(icon, {28.6, 23.3, kEntryIconSide, kEntryIconSide});
    place(title, {titleX, 25.6, half - titleX, 16});
    place(desc, {29, 25.6 + 16 + 10, half - 29 - kDescRightMargin, 15});
    // The description is refit after each placement because its height depends on the width just
    // set.
    if (auto d = desc.lock()) fitDescription(*d);
  };
  tileAt(leftView, 0, leftIconImgView, leftTitleLabel, leftDescLabel);
  tileAt(rightView, half, rightIconImgView, rightTitleLabel, rightDescLabel);
  y += 92.6;
  place(testBottomView, {0, y, W, 40});
  // The third entry lines up with the two above it: its icon in their icons' column, its
  // title in their titles'.
  place(bottomIconImgView, {28.6, (40 - kEntryIconSide) / 2, kEntryIconSide, kEntryIconSide});
  place(bottomTitleLabel, {titleX, 12.5, W - titleX, 15});
  y += 40;
  place(testBottomLineView, {0, y, W, 12});
}

void QVDiscoveryView::setCellArray(std::vector<std::shared_ptr<QVDisInfosModel>> items) {
  cellArray = std::move(items);
  // A null item clears the picture and both texts, so a shorter list never leaves an earlier item
  // showing.
  auto fill = [](const std::shared_ptr<QVDisInfosModel>& item, const std::weak_ptr<ui::ImageView>& img,
                 const std::weak_ptr<ui::Label>& title, const std::weak_ptr<ui::Label>& time) {
    if (auto v = img.lock()) {
      if (item)
        net::setImageWithURL(v, net::imageHost() + item->i, nullptr);
      else
        v->setImage(nullptr);
    }
    if (auto l = title.lock()) l->setText(item ? item->c : "");
    if (auto l = time.lock()) l->setText(item ? item->dateText() : "");
  };
  fill(at(cellArray, 0), firstImgView, firstTitleLabel, firstTimeLabel);
  fill(at(cellArray, 1), twoImgView, twoTitleLabel, twoTimeLabel);
}

void QVDiscoveryView::showEntry(const std::shared_ptr<QVDisType>& e, const std::weak_ptr<ui::ImageView>& icon,
                                const std::weak_ptr<ui::Label>& title, const std::weak_ptr<ui::Label>* desc) {
  if (auto v = icon.lock()) {
    if (e)
      net::setImageWithURL(v, net::imageHost() + e->i, ui::Image::named("ic_circle_default avatar"));
    else
      v->setImage(nullptr);
  }
  if (auto l = title.lock()) l->setText(e ? e->n : "");
  // Only the two tiles pass a description; the bottom strip's title and icon are all it shows.
  if (desc)
    if (auto l = desc->lock()) {
      l->setText(e ? e->d : "");
      fitDescription(*l);
    }
}

void QVDiscoveryView::fitDescription(ui::Label& desc) {
  desc.setNumberOfLines(2);
  desc.setLineBreakMode(ui::LineBreakMode::TruncateTail);
  const double fitted = desc.sizeThatFits({desc.width(), 1e9}).height;
  desc.setHeight(std::max(15.0, std::ceil(fitted)));
}

void QVDiscoveryView::setTestArray(std::vector<std::shared_ptr<QVDisType>> entries) {
  testArray = std::move(entries);
  showEntry(at(testArray, 0), leftIconImgView, leftTitleLabel, &leftDescLabel);
  showEntry(at(testArray, 1), rightIconImgView, rightTitleLabel, &rightDescLabel);
  showEntry(at(testArray, 2), bottomIconImgView, bottomTitleLabel, nullptr);
}

// With no navigation controller found for this view, the tap is dropped.
void QVDiscoveryView::push(std::shared_ptr<ui::ViewController> page) {
  if (auto nav = UIViewExtension::getCurrentNavController(*this)) nav->pushViewController(std::move(page), true);
}

// Opens the full health assistant list, a grouped table as QVMakeHealthAssistantPage also builds
// it.
void QVDiscoveryView::moreBtnClick() { push(std::make_shared<QVHealthAssistantController>(ui::TableViewStyle::Grouped)); }

void QVDiscoveryView::healthFirstViewClick() { openItem(0); }
void QVDiscoveryView::healthTwoViewClick() { openItem(1); }

// An item without a link is ignored; the link goes through QVAbsoluteLink before the detail page
// gets it.
void QVDiscoveryView::openItem(std::size_t k) {
  auto item = at(cellArray, k);
  if (!item || item->u.empty()) return;
  auto page = std::make_shared<QVHealthListDetailController>();
  page->setHealthListURLString(QVAbsoluteLink(item->u));
  push(page);
}

// The left tile and the bottom strip both open the in-app web page; only the strip titles it, and
// only for absolute links.
void QVDiscoveryView::testLeftViewClick() { openEntry(0, false); }
void QVDiscoveryView::tesBottomViewClick() { openEntry(2, true); }

// A link starting with "http" (so "https" too) is escaped and used as it is; any other link is
// escaped and appended to QVApiRoot().
void QVDiscoveryView::openEntry(std::size_t k, bool titledWhenAbsolute) {
  auto entry = at(testArray, k);
  if (!entry || entry->u.empty()) return;
  auto page = std::make_shared<QVScrollViewInfoController>();
  const bool absolute = entry->u.starts_with("http");
  page->setUrlstr(absolute ? QVEscapeLink(entry->u) : QVApiRoot() + QVEscapeLink(entry->u));
  if (absolute && titledWhenAbsolute) page->setTitle(entry->n);
  push(page);
}

void QVDiscoveryView::testRightViewClick() {
  // Without a right entry the tile is blank, and a blank tile does nothing.
  if (!at(testArray, 1)) return;
  requestDietPlanData();
}

void QVDiscoveryView::requestDietPlanData() {
  // The callback receives the header only as a weak pointer, so the request does not keep it
  // alive.
  auto weakSelf = std::weak_ptr<QVDiscoveryView>(std::static_pointer_cast<QVDiscoveryView>(shared()));
  QVHTTPSessionManager::GETWithPath(
      kUserIndexPath, {{"token", QVAccount::currentToken()}}, false, false, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showError(reply);
        // "physical" is looked up in the reply's result. A missing key, a non-text value or a
        // non-empty text all lead to the diet plan.
        const fnd::Json* physical = fnd::member(QVReplyStatus::result(reply), "physical");
        const bool unanswered = physical && physical->is_string() && physical->get_ref<const std::string&>().empty();
        if (unanswered) {
          auto question = std::make_shared<QuestionVC>("diet", "体质测评");
          self->push(question);
        } else {
          self->push(std::make_shared<DietPlanVC>());
        }
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}
