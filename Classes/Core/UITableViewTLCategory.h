#pragma once
// UITableView(TLCategory): cell registration by class name, as a free function.
//
// A cell "class" is its name and a factory making one:
//   UITableViewTLCategory::registerCellsWithClasses(*tableView, {
//       UITableViewTLCategory::cellClass<DietListCell>(),
//       UITableViewTLCategory::cellClass<IngredientsCell>()});
// after which tableView->dequeueReusableCell("DietListCell", indexPath) gives one.
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "ui/Responder.h"
#include "ui/TableView.h"

namespace UITableViewTLCategory {

struct CellClass {
  std::string name;
  ui::TableView::CellFactory factory;
};

// The class C under its own name (without namespace). The factory passes the name as the
// reuse identifier when C takes (style, identifier), as TableView::registerClass<C> does.
template <class C>
CellClass cellClass() {
  static_assert(std::is_base_of_v<ui::TableViewCell, C>);
  std::string name = ui::shortTypeName(typeid(C));
  auto factory = [name]() -> std::shared_ptr<ui::TableViewCell> {
    if constexpr (std::is_constructible_v<C, ui::TableViewCellStyle, std::string>)
      return std::make_shared<C>(ui::TableViewCellStyle::Default, name);
    else
      return std::make_shared<C>();
  };
  return {std::move(name), std::move(factory)};
}

// For each class in order: when an interface file of its name exists (ui::Nib::exists), that
// file is registered for the reuse identifier equal to the name, else the class's factory is.
// A class without a name is skipped (there is no identifier to register it under).
void registerCellsWithClasses(ui::TableView& tableView, const std::vector<CellClass>& classes);

}  // namespace UITableViewTLCategory
