#pragma once
// ItemSelection: the selected rows of a table view or items of a collection view, and the rules
// by which taps and calls change them. Internal to those two views.
//
// `show` puts each change on the item's cell (the view knows whether it has one). Only tap()
// reports, through the callbacks it is given, and only after every cell shows the new selection.
#include <functional>
#include <optional>
#include <set>

#include "ui/IndexPath.h"

namespace ui {

class ItemSelection {
 public:
  using Show = std::function<void(const IndexPath&, bool selected)>;
  using Report = std::function<void(const IndexPath&)>;

  explicit ItemSelection(Show show) : show_(std::move(show)) {}

  bool allowsSelection() const { return allows_; }
  // Off deselects everything.
  void setAllowsSelection(bool a);
  bool allowsMultiple() const { return multiple_; }
  // A change deselects everything.
  void setAllowsMultiple(bool a);

  const std::set<IndexPath>& items() const { return items_; }
  bool contains(const IndexPath& ip) const { return items_.count(ip) > 0; }

  // Without reports. Unless multiple selection is on, select replaces the selection.
  void select(const IndexPath& ip);
  void deselect(const IndexPath& ip);
  // With multiple selection a tap toggles the item. Otherwise it replaces the selection, then
  // reports `deselected` for each item that left it and `selected` for this one (also when it was
  // selected already).
  void tap(const IndexPath& ip, const Report& selected, const Report& deselected);

  // Bookkeeping that shows nothing: the cells are gone, or get their look when they are made.
  void clear() { items_.clear(); }
  // Moves every item where `to` says; nullopt drops it.
  void remap(const std::function<std::optional<IndexPath>(const IndexPath&)>& to);

 private:
  void deselectAll();

  Show show_;
  std::set<IndexPath> items_;
  bool allows_ = true;
  bool multiple_ = false;
};

}  // namespace ui
