/*
 * Hosts a non-scrolling collection strip inside a table cell, with the cell acting as the strip's
 * data source and delegate: one tile per service in treatMentArray. Setting the array invalidates
 * the layout and reloads the strip. Each tile's width is the screen width divided by the service
 * count, so the tiles fill the row. A tap either opens the service's in-app web page on the
 * current navigation stack or, when the service needs a phone the account lacks, shows a binding
 * prompt. Both of these exits are static, so other discovery screens reuse them.
 */
#include "Discovery/QVDisTreatmentServerCell.h"

#include <algorithm>

#include "Core/QVAccount.h"
#include "Core/QVLinkEscaping.h"
#include "Core/UIViewExtension.h"
#include "Discovery/QVDiscoveryModels.h"
#include "Discovery/QVScrollViewInfoController.h"
#include "Discovery/QVTreatmentCollectionCell.h"
#include "Mine/QVMineEntry.h"
#include "foundation/Weakly.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/FlowLayout.h"
#include "ui/NavigationController.h"

BEXO_NIB(QVDisTreatmentServerCell) {
  const double W = 375, H = QVDisTreatmentServerCell::kRowHeight;
  auto cell = std::make_shared<QVDisTreatmentServerCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto layout = std::make_shared<ui::FlowLayout>();
  // Zero spacing keeps the tiles edge to edge, so n tiles of width screen/n fit exactly across the
  // row.
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  auto strip = ui::Nib::outlet(std::make_shared<ui::CollectionView>(ui::Rect{0, 0, W, H}, layout),
                               "treatMentCollectionView");
  strip->setBackgroundColor(ui::Color::white());
  // Scrolling is off because the tiles are sized to fit the row's width.
  strip->setScrollEnabled(false);
  cell->contentView()->addSubview(strip);
  cell->treatMentCollectionView = strip;
  return {cell};
}

// The strip outlet exists only after nib loading, so the data source, the delegate and the tile
// nib are wired here. Without the strip, nothing is wired.
void QVDisTreatmentServerCell::awakeFromNib() {
  auto strip = treatMentCollectionView.lock();
  if (!strip) return;
  strip->setDataSource(ui::DelegateRef<ui::CollectionViewDataSource>(this));
  strip->setDelegate(ui::DelegateRef<ui::CollectionViewDelegate>(this));
  strip->registerNib(kTileIdentifier, "QVTreatmentCollectionCell");
}

void QVDisTreatmentServerCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Keeps the strip filling the cell's content area after every layout pass.
  if (auto strip = treatMentCollectionView.lock()) strip->setFrame(contentView()->bounds());
}

void QVDisTreatmentServerCell::setTreatMentArray(std::vector<std::shared_ptr<QVDisType>> services) {
  treatMentArray = std::move(services);
  if (auto strip = treatMentCollectionView.lock()) {
    // Invalidating first makes the layout ask again for item sizes, which depend on the count.
    // Example: going from 3 to 4 services on a 375-point screen shrinks each tile from 125 to
    // 93.75 points.
    strip->collectionViewLayout()->invalidateLayout();
    strip->reloadData();
  }
}

int QVDisTreatmentServerCell::numberOfItemsInSection(ui::CollectionView*, int) { return int(treatMentArray.size()); }

std::shared_ptr<ui::CollectionViewCell> QVDisTreatmentServerCell::cellForItemAtIndexPath(ui::CollectionView* strip,
                                                                                         const ui::IndexPath& ip) {
  auto dequeued = strip->dequeueReusableCell(kTileIdentifier, ip);
  auto tile = std::dynamic_pointer_cast<QVTreatmentCollectionCell>(dequeued);
  // The tile is filled only when it has the expected class and the index is in range; otherwise
  // the dequeued cell is returned unfilled.
  if (tile && std::size_t(ip.item()) < treatMentArray.size()) tile->setCellModel(treatMentArray[std::size_t(ip.item())]);
  return dequeued;
}

std::optional<ui::Size> QVDisTreatmentServerCell::sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                                         const ui::IndexPath&) {
  // Clamping the count to 1 avoids a division by zero on an empty array. The width follows the
  // screen, not the strip's own frame.
  const double n = double(std::max<std::size_t>(treatMentArray.size(), 1));
  return ui::Size{ui::Application::screenSize().width / n, kRowHeight};
}

void QVDisTreatmentServerCell::didSelectItemAtIndexPath(ui::CollectionView*, const ui::IndexPath& ip) {
  // Taps outside the array and taps on null entries are ignored.
  if (std::size_t(ip.item()) >= treatMentArray.size() || !treatMentArray[std::size_t(ip.item())]) return;
  const QVDisType& service = *treatMentArray[std::size_t(ip.item())];
  // A service that asks for a bound phone opens for a user who has one.
  auto account = QVAccount::accountFromSandBox();
  // The prompt appears only when the service has a link, its mp field is "phone", and no stored
  // account with a phone exists. A missing account counts as having no phone.
  if (service.hasU && service.mp == "phone" && !(account && account->hasPhone())) {
    // Only a weak reference is handed to the prompt, so its button does nothing if the navigation
    // stack is gone by the time it is tapped.
    std::weak_ptr<ui::NavigationController> nav = UIViewExtension::getCurrentNavController(*this);
    showPhoneBindingPrompt(nav);
    return;
  }
  openServicePage(*this, service);
}

void QVDisTreatmentServerCell::openServicePage(const ui::View& from, const QVDisType& service) {
  auto nav = UIViewExtension::getCurrentNavController(from);
  // Without a navigation controller, no page is opened.
  if (!nav) return;
  auto page = std::make_shared<QVScrollViewInfoController>();
  page->setTitle(service.n);
  page->setUrlstr(QVEscapeLink(service.u));
  nav->pushViewController(page, true);
}

void QVDisTreatmentServerCell::showPhoneBindingPrompt(std::weak_ptr<ui::NavigationController> nav) {
  auto front = UIViewExtension::getCurrentVC();
  // Without a front controller, the prompt is skipped.
  if (!front) return;
  auto alert = std::make_shared<ui::AlertController>("提示", "请您到我的账号绑定手机号");
  alert->addAction(ui::AlertAction::make("以后再说", ui::AlertActionStyle::Cancel));
  alert->addAction(ui::AlertAction::make("绑定手机", ui::AlertActionStyle::Default,
                                         fnd::weakly(nav, [](const auto& n, ui::AlertAction&) {
                                           n->pushViewController(QVMakeAccountBindingPage(), true);
                                         })));
  front->presentViewController(alert, true);
}
