/*
 * Registers each named cell class in the given order, using an interface file of the same name
 * when one exists and the class's factory otherwise.
 */
#include "Core/UITableViewTLCategory.h"

#include "ui/Nib.h"

namespace UITableViewTLCategory {

void registerCellsWithClasses(ui::TableView& tableView, const std::vector<CellClass>& classes) {
  for (const auto& c : classes) {
    if (c.name.empty()) continue;
    if (ui::Nib::exists(c.name))
      tableView.registerNib(c.name, c.name);
    else
      tableView.registerClass(c.name, c.factory);
  }
}

}  // namespace UITableViewTLCategory
