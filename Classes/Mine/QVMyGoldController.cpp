/*
 * Lays out the coin page in code and runs its balance request and tab switching. buildMyGoldPage
 * makes the views, fills the controller's weak outlets and wires the two tab buttons.
 * QVCoinRecordsController, the base, fills the two record lists, which it reaches through earnList
 * and spendList, and calls setupTabs. Each appearance asks the server for the total. A good reply
 * replaces the number in the band and is stored under "total_coin". A failure offers a retry over
 * the band, but only until a good reply has come.
 */
#include "Mine/QVMyGoldController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

constexpr double kWidth = 375;
constexpr double kBandHeight = 150;
constexpr double kTipTop = 160, kTipHeight = 44;
constexpr double kTabsTop = 214, kTabsHeight = 44;
// 214 + 44 + 1 = 259, so a one-point gap separates the tab strip from the lists.
constexpr double kListsTop = kTabsTop + kTabsHeight + 1;

// Each tab takes half the width (187.5 of 375), full strip height, and is given the outlet name
// the header uses.
std::shared_ptr<ui::Button> tabButton(double x, const char* title, const char* name) {
  auto b = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{x, 0, kWidth / 2, kTabsHeight}), name);
  b->setTitle(title);
  b->titleLabel()->setFont(ui::Font::system(15));
  return b;
}

// The underline is inset 52 on each side of its half: 187.5 - 104 = 83.5 wide, starting at x + 52,
// and 2 high on the strip's bottom edge (y 42).
std::shared_ptr<ui::View> marker(double x, const char* name) {
  auto v = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{x + 52, kTabsHeight - 2, kWidth / 2 - 104, 2}), name);
  v->setBackgroundColor(QVPalette::kAccent);
  return v;
}

// Both lists share one frame, so only the top one is seen; the tab clicks choose which one that
// is.
std::shared_ptr<ui::TableView> recordList(double height, const char* name) {
  auto t = ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, kListsTop, kWidth, height}), name);
  t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  t->setClipsToBounds(true);  // the idle refresh header stays out of sight above the rows
  return t;
}

}  // namespace

// When owner is not a QVMyGoldController, the views are still built but no outlet is filled and no
// tab target is set. Only the root is returned. Every other view hangs beneath it, and the
// controller's outlets are weak, so the root's hierarchy is what keeps them alive.
std::vector<ui::NibObject> buildMyGoldPage([[maybe_unused]] ui::Responder* owner) {
  auto* page = dynamic_cast<QVMyGoldController*>(owner);
  // 667 - 64 = 603, so each list is 603 - 259 = 344 high before autoresizing fits the root to the
  // real view.
  const double H = 667 - 64;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, kWidth, H});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto band = std::make_shared<ui::View>(ui::Rect{0, 0, kWidth, kBandHeight});
  band->setBackgroundColor(QVPalette::kAccent);
  band->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(band);
  auto caption = std::make_shared<ui::Label>(ui::Rect{0, 30, kWidth, 20});
  caption->setText("金币余额");
  caption->setFont(ui::Font::system(14));
  caption->setTextColor(ui::Color::white().withAlpha(0.8f));
  caption->setTextAlignment(ui::TextAlignment::Center);
  caption->setAutoresizingMask(ui::FlexibleWidth);
  band->addSubview(caption);
  // Left empty here; viewDidLoad writes the opener's total and a good balance reply overwrites it.
  auto gold = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 58, kWidth, 60}), "goldLabel");
  gold->setFont(ui::Font::boldSystem(48));
  gold->setTextColor(QVPalette::kGold);
  gold->setTextAlignment(ui::TextAlignment::Center);
  gold->setAutoresizingMask(ui::FlexibleWidth);
  band->addSubview(gold);

  auto tip = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, kTipTop, kWidth, kTipHeight}), "topTipView");
  tip->setBackgroundColor(ui::Color::white());
  tip->setAutoresizingMask(ui::FlexibleWidth);
  auto tipText = std::make_shared<ui::Label>(ui::Rect{15, 0, kWidth - 60, kTipHeight});
  tipText->setText("如何赚取金币？");
  tipText->setFont(ui::Font::system(15));
  tipText->setTextColor(QVPalette::kTextPrimary);
  tip->addSubview(tipText);
  auto arrow = std::make_shared<ui::Label>(ui::Rect{kWidth - 35, 0, 20, kTipHeight});
  arrow->setText(">");
  arrow->setFont(ui::Font::system(16));
  arrow->setTextColor(QVPalette::kTextHint);
  arrow->setTextAlignment(ui::TextAlignment::Right);
  arrow->setAutoresizingMask(ui::FlexibleLeftMargin);
  tip->addSubview(arrow);
  root->addSubview(tip);

  auto tabs = std::make_shared<ui::View>(ui::Rect{0, kTabsTop, kWidth, kTabsHeight});
  tabs->setBackgroundColor(ui::Color::white());
  auto gain = tabButton(0, "获取记录", "gainRecordBtn");
  auto consume = tabButton(kWidth / 2, "消费记录", "consumeRecordBtn");
  auto left = marker(0, "leftIdentifyView");
  auto right = marker(kWidth / 2, "rightIdentifyView");
  // The page opens on the earn tab, so only the left underline shows; setupTabs selects the
  // matching button.
  right->setHidden(true);
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{gain, consume, left, right}) tabs->addSubview(v);
  root->addSubview(tabs);

  auto consumeList = recordList(H - kListsTop, "consumeRecordTableView");
  auto gainList = recordList(H - kListsTop, "gainRecordTableView");
  // The spend list is added first and the earn list second, so the earn list lies on top. Hiding
  // it is what reveals the spend list.
  root->addSubview(consumeList);
  root->addSubview(gainList);

  if (page) {
    page->goldLabel = gold;
    page->topTipView = tip;
    page->gainRecordBtn = gain;
    page->consumeRecordBtn = consume;
    page->leftIdentifyView = left;
    page->rightIdentifyView = right;
    page->gainRecordTableView = gainList;
    page->consumeRecordTableView = consumeList;
    gain->addTarget(page, &QVMyGoldController::gainRecordBtnClick, ui::ControlEvents::TouchUpInside);
    consume->addTarget(page, &QVMyGoldController::consumeRecordBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

// Hands the nib's owner to buildMyGoldPage, which is what the outlets are filled from.
BEXO_NIB(QVMyGoldController) { return buildMyGoldPage(owner); }

QVMyGoldController::QVMyGoldController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

void QVMyGoldController::loadView() { ui::Nib::loadView(*this, "QVMyGoldController"); }

// By now loadView has run the builder, so the outlets can be locked. The shop entry is a label
// with a tap recogniser rather than a button, sized to its text.
void QVMyGoldController::viewDidLoad() {
  setTitle("我的金币");
  view()->setBackgroundColor(QVPalette::kTabBackground);

  auto shop = std::make_shared<ui::Label>();
  shop->setIdentifier("shoppingMarket");
  shop->setText("兑换商城");
  shop->setFont(ui::Font::system(15));
  shop->setTextColor(QVPalette::kTextSecondary);
  shop->sizeToFit();
  shop->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVMyGoldController::shoppingMarketClick);
  shop->addGestureRecognizer(tap);
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(shop));

  // Shows the total passed in through setTotleScore until the server's total arrives.
  if (auto gold = goldLabel.lock()) gold->setText(std::to_string(totleScore));
  setuptableview();
  setupRefresh();
}

// The bar is shown again on every appearance. The total is asked anew each time as well, so coming
// back from the shop shows the balance after an exchange.
void QVMyGoldController::viewWillAppear(bool animated) {
  QVCoinRecordsController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  getBalanceRequest();
}

// The total handed in can be older than a sign-in or an exchange (the shop is opened from here):
// the server's is shown once it arrives, and kept for the shop. A failure keeps what shows once
// the server's total has come; before that the total handed in may be a stand-in (0 when the
// tasks home knew none), so the band offers the load again in its place.
void QVMyGoldController::getBalanceRequest() {
  // Both callbacks are bound to a weak reference, so a reply that arrives after the page is gone
  // finds no page to update.
  std::weak_ptr<QVMyGoldController> weakSelf = sharedAs<QVMyGoldController>();
  QVHTTPSessionManager::GETWithPath(
      kBalancePath, {{"token", QVAccount::currentToken()}}, true, true, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // The status must be a success and the reply must carry an object whose "coin" is a
        // number. For example, {"coin": "12"} is a string, so it takes the failure path like a
        // missing field.
        const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
        const fnd::Json* coin = result ? fnd::member(*result, "coin") : nullptr;
        if (!coin || !coin->is_number()) return self->balanceFailed(&reply);
        // Set before anything else, so that later failures in balanceFailed leave the shown total
        // alone.
        self->balanceLoaded_ = true;
        // Takes away a retry that an earlier failure put over the band.
        QVLoadFailure::clearRetryOver(*self->view());
        self->setTotleScore(int(fnd::intValue(*coin)));
        if (auto gold = self->goldLabel.lock()) gold->setText(std::to_string(self->totleScore));
        auto& defaults = fnd::UserDefaults::standard();
        // Stored as text, for example 37 becomes "37", and synchronised at once.
        defaults.setString("total_coin", std::to_string(self->totleScore));
        defaults.synchronize();
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        // A transport failure has no reply to read a message from, so null is passed.
        self->balanceFailed(nullptr);
      }));
}

// Once any good total has come, failures are silent and the last number stays. Before that, the
// band is covered with the failure text and a retry that calls getBalanceRequest again. The retry
// is bound weakly to the page.
void QVMyGoldController::balanceFailed(const fnd::Json* reply) {
  if (balanceLoaded_) return;
  // The lists, asked at the same time, say a failed load themselves.
  const std::string said = QVLoadFailure::said(reply, "网络不给力");
  // When no text comes back for this reply, nothing is offered and the band keeps the total passed
  // in.
  if (said.empty()) return;
  std::weak_ptr<QVMyGoldController> weakSelf = sharedAs<QVMyGoldController>();
  // The retry covers the band alone, the full view width by 150 high, so the tip, tabs and lists
  // stay usable.
  QVLoadFailure::offerRetryOver(*view(), {0, 0, view()->bounds().width(), kBandHeight}, said,
                                fnd::weakly(weakSelf, &QVMyGoldController::getBalanceRequest));
}

// The tab titles change colour through the Selected state alone, so the click handlers only flip
// setSelected. The earn tab starts selected to match the underline that buildMyGoldPage leaves
// showing. The tip row gets its tap recogniser here, and that tap leads to exchangeClick.
void QVMyGoldController::setupTabs() {
  for (const auto& weak : {gainRecordBtn, consumeRecordBtn}) {
    auto b = weak.lock();
    if (!b) continue;
    b->setTitleColor(QVPalette::kTextPrimary, ui::ControlState::Normal);
    b->setTitleColor(QVPalette::kAccent, ui::ControlState::Selected);
  }
  if (auto gain = gainRecordBtn.lock()) gain->setSelected(true);
  if (auto tip = topTipView.lock()) {
    tip->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &QVMyGoldController::exchangeClick);
    tip->addGestureRecognizer(tap);
  }
}

// The spend list's hidden flag is never changed; it is the earn list's flag that decides which of
// the two stacked lists shows.
void QVMyGoldController::gainRecordBtnClick() {
  if (auto b = gainRecordBtn.lock()) b->setSelected(true);
  if (auto b = consumeRecordBtn.lock()) b->setSelected(false);
  if (auto v = leftIdentifyView.lock()) v->setHidden(false);
  if (auto v = rightIdentifyView.lock()) v->setHidden(true);
  if (auto t = gainRecordTableView.lock()) t->setHidden(false);
}

// Hiding the earn list uncovers the spend list that lies beneath it.
void QVMyGoldController::consumeRecordBtnClick() {
  if (auto b = gainRecordBtn.lock()) b->setSelected(false);
  if (auto b = consumeRecordBtn.lock()) b->setSelected(true);
  if (auto v = leftIdentifyView.lock()) v->setHidden(true);
  if (auto v = rightIdentifyView.lock()) v->setHidden(false);
  if (auto t = gainRecordTableView.lock()) t->setHidden(true);
}
