/*
 * Turns DietListPage into the fruit and meat list. It registers DietListCell for the rows, and
 * opening an item pushes a FruitDetailController given that item's JSON.
 */
#include "Discovery/Diet/FruitController.h"

#include "Core/UITableViewTLCategory.h"
#include "Discovery/Diet/DietListCell.h"
#include "Discovery/Diet/FruitDetailController.h"
#include "ui/NavigationController.h"

FruitController::FruitController() = default;
FruitController::~FruitController() = default;

BEXO_NIB(FruitController) { return DietListPage::buildView(owner); }

void FruitController::loadView() { ui::Nib::loadView(*this, "FruitController"); }

void FruitController::registerCell(ui::TableView& table) {
  UITableViewTLCategory::registerCellsWithClasses(table, {UITableViewTLCategory::cellClass<DietListCell>()});
}

void FruitController::openItem(ui::TableView&, const ui::IndexPath&, const DietScene::List&,
                               const DietScene::Item& item) {
  auto detail = std::make_shared<FruitDetailController>();
  // An item without a source passes an empty object, so the food page reads no picture, tags or
  // properties.
  detail->setDetailDict(item.source ? *item.source : fnd::Json::object());
  // Without a navigation controller the food page is made but not shown.
  if (auto nav = navigationController()) nav->pushViewController(detail, true);
}
