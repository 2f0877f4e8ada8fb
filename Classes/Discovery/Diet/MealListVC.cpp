/*
 * Builds the meal list page from its interface file and shows each list item in a "DietListCell"
 * row. A tap opens DishPracticesVC for that item's JSON, and the list's source is logged first.
 */
#include "Discovery/Diet/MealListVC.h"

#include "Discovery/Diet/DishPracticesVC.h"
#include "foundation/Log.h"
#include "ui/NavigationController.h"

MealListVC::MealListVC() = default;
MealListVC::~MealListVC() = default;

BEXO_NIB(MealListVC) { return DietListPage::buildView(owner); }

void MealListVC::loadView() { ui::Nib::loadView(*this, "MealListVC"); }

void MealListVC::registerCell(ui::TableView& table) { table.registerNib(kCellIdentifier, "DietListCell"); }

void MealListVC::openItem(ui::TableView& table, const ui::IndexPath& ip, const DietScene::List& list,
                          const DietScene::Item& item) {
  table.deselectRowAtIndexPath(ip, false);
  // When the list has no source, only the "cellDict" prefix is logged.
  fnd::log("cellDict" + (list.source ? fnd::compactJson(*list.source) : std::string()));
  auto dish = std::make_shared<DishPracticesVC>();
  // An item without a source still opens the dish page, with an empty object.
  dish->setDishDict(item.source ? *item.source : fnd::Json::object());
  if (auto nav = navigationController()) nav->pushViewController(dish, true);
}
