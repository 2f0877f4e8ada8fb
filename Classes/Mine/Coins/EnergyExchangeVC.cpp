/*
 * Builds the older coins page in code as its interface file and wires it to EnergyExchangeVC; the
 * record lists' loading and paging come from QVCoinRecordsController. buildEnergyExchangePage
 * creates the views, registers each as a named outlet and, when the owner is an EnergyExchangeVC,
 * fills its fields and aims both tab buttons at btnClick. viewDidLoad then runs setuptableview,
 * which ends in setupTabs, before setupRefresh, so both lists have their delegate and data source
 * before their headers start the first loads. The two lists share one frame, and the tabs decide
 * which of them shows by hiding or showing the earn list on top.
 */
#include "Mine/Coins/EnergyExchangeVC.h"

#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <string>

namespace {

constexpr ui::Color kEarnedText = ui::Color::hex(0xee832d);  // the earned line and the chosen option
constexpr ui::Color kOptionFill = ui::Color::hex(0xf5ac3c);  // the tip and the options

constexpr double kWidth = 375;
// The page extends under the navigation bar; its file starts its content below it.
constexpr double kTop = 64;
// Stacked under the bar: the tip spans 64 to 164 and the earned label 164 to 214, so the tabs
// start at 214 and the lists at 214 + 40 = 254.
constexpr double kTabsTop = kTop + 150, kTabsHeight = 40;
constexpr double kListsTop = kTabsTop + kTabsHeight;

// Half the page wide, so the tab at x 0 and the one at x 187.5 together fill the row; the name is
// the outlet name and the tag tells the two tabs apart.
std::shared_ptr<ui::Button> tabButton(double x, const char* title, int tag, const char* name) {
  auto b = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{x, kTabsTop, kWidth / 2, kTabsHeight}), name);
  b->setTitle(title);
  b->setTitleColor(ui::Color::white());
  b->titleLabel()->setFont(ui::Font::system(15));
  b->setTag(tag);
  return b;
}

}  // namespace

// Without an EnergyExchangeVC owner the views are still built and returned, but no fields are
// filled and no targets are set.
std::vector<ui::NibObject> buildEnergyExchangePage([[maybe_unused]] ui::Responder* owner) {
  auto* page = dynamic_cast<EnergyExchangeVC*>(owner);
  const double H = 667;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, kWidth, H});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto tip = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, kTop, kWidth, 100}), "toptipView");
  tip->setBackgroundColor(kOptionFill);
  tip->setAutoresizingMask(ui::FlexibleWidth);
  auto energy = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 20, kWidth, 60}), "myEnergy");
  energy->setFont(ui::Font::boldSystem(44));
  energy->setTextColor(ui::Color::white());
  energy->setTextAlignment(ui::TextAlignment::Center);
  energy->setAutoresizingMask(ui::FlexibleWidth);
  tip->addSubview(energy);
  root->addSubview(tip);

  auto earn = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, kTop + 100, kWidth, 50}), "getEnergyLabel");
  earn->setText("赚取金币");
  earn->setFont(ui::Font::system(15));
  earn->setTextColor(kEarnedText);
  earn->setTextAlignment(ui::TextAlignment::Center);
  earn->setBackgroundColor(ui::Color::white());
  earn->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(earn);

  auto gain = tabButton(0, "获取记录", 1, "exchangeBtn");
  auto spend = tabButton(kWidth / 2, "兑换记录", 2, "exchangeRecBtn");
  root->addSubview(gain);
  root->addSubview(spend);

  // Both lists take the same frame below the tabs, 667 − 254 = 413 high; getTable is added second,
  // so it lies over conTable and hides it while shown.
  auto conTable = ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, kListsTop, kWidth, H - kListsTop}), "conTable");
  auto getTable =
      ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, kListsTop, kWidth, H - kListsTop}), "getRecordTab");
  for (const auto& t : {conTable, getTable}) {
    t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    t->setClipsToBounds(true);  // the idle refresh header stays out of sight above the rows
    root->addSubview(t);
  }

  // myEnergy is held strongly, while the other fields are weak and depend on the root view keeping
  // the views alive.
  if (page) {
    page->myEnergy = energy;
    page->toptipView = tip;
    page->getEnergyLabel = earn;
    page->exchangeBtn = gain;
    page->exchangeRecBtn = spend;
    page->getRecordTab = getTable;
    page->conTable = conTable;
    gain->addTarget(page, &EnergyExchangeVC::btnClick, ui::ControlEvents::TouchUpInside);
    spend->addTarget(page, &EnergyExchangeVC::btnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

// loadView asks ui::Nib for this builder under the same name, "EnergyExchangeVC".
BEXO_NIB(EnergyExchangeVC) { return buildEnergyExchangePage(owner); }

EnergyExchangeVC::EnergyExchangeVC() = default;

void EnergyExchangeVC::loadView() { ui::Nib::loadView(*this, "EnergyExchangeVC"); }

// setupRefresh must come after setuptableview: its headers begin refreshing, and the replies
// reload lists that need their data source by then.
void EnergyExchangeVC::viewDidLoad() {
  setTitle("我的金币");
  setuptableview();
  setupRefresh();
}

// The base first reloads both first pages quietly, except on the first appearance; the total is
// written from totleScore each time.
void EnergyExchangeVC::viewWillAppear(bool animated) {
  QVCoinRecordsController::viewWillAppear(animated);
  if (myEnergy) myEnergy->setText(std::to_string(totleScore));
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

// The earn tab starts selected to match the earn list, which lies on top and shows first; both
// tabs take plain colour images for their normal and selected states.
void EnergyExchangeVC::setupTabs() {
  const auto normal = ui::Image::fromColor(kOptionFill);
  const auto selected = ui::Image::fromColor(kEarnedText.withAlpha(0.8f));
  for (const auto& weak : {exchangeBtn, exchangeRecBtn}) {
    auto b = weak.lock();
    if (!b) continue;
    b->setBackgroundImage(normal, ui::ControlState::Normal);
    b->setBackgroundImage(selected, ui::ControlState::Selected);
  }
  if (auto b = exchangeBtn.lock()) b->setSelected(true);
  if (auto tip = toptipView.lock()) {
    tip->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &EnergyExchangeVC::toptipTapClick);
    tip->addGestureRecognizer(tap);
  }
  if (auto label = getEnergyLabel.lock()) {
    label->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &EnergyExchangeVC::exchangeClick);
    label->addGestureRecognizer(tap);
  }
}

// A tap on the earn tab selects it and deselects the other; any other sender selects the spend
// tab. When the earn tab is not selected, the earn list is hidden, which reveals the spend list
// beneath it.
void EnergyExchangeVC::btnClick(ui::Button* sender) {
  auto earn = exchangeBtn.lock();
  auto spend = exchangeRecBtn.lock();
  if (!sender || !earn || !spend) return;
  const bool earnTapped = sender == earn.get();
  earn->setSelected(earnTapped);
  spend->setSelected(!earnTapped);
  if (auto t = getRecordTab.lock()) t->setHidden(!earn->isSelected());
}

// A tap on the tip area opens the coin shop through the base.
void EnergyExchangeVC::toptipTapClick() { shoppingMarketClick(); }
