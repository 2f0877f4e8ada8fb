/*
 * Keeps the selected index paths in a set and calls show_ for each one that enters or leaves it.
 * Only tap() also calls the report callbacks; select, deselect and the allow setters never do.
 */
#include "ui/ItemSelection.h"

#include <vector>

namespace ui {

void ItemSelection::deselectAll() {
  // Loops over a copy because deselect erases from items_ while the loop runs.
  for (auto ip : std::set<IndexPath>(items_)) deselect(ip);
}

void ItemSelection::setAllowsSelection(bool a) {
  allows_ = a;
  if (!a) deselectAll();
}

void ItemSelection::setAllowsMultiple(bool a) {
  if (a == multiple_) return;
  multiple_ = a;
  deselectAll();
}

void ItemSelection::select(const IndexPath& ip) {
  if (!multiple_)
    for (auto p : std::set<IndexPath>(items_))
      if (p != ip) {
        items_.erase(p);
        show_(p, false);
      }
  items_.insert(ip);
  show_(ip, true);
}

void ItemSelection::deselect(const IndexPath& ip) {
  if (!items_.erase(ip)) return;
  show_(ip, false);
}

void ItemSelection::tap(const IndexPath& ip, const Report& selected, const Report& deselected) {
  if (multiple_) {
    if (contains(ip)) {
      deselect(ip);
      deselected(ip);
    } else {
      // A toggle on adds to the set without clearing others, so several items can be selected at
      // once.
      items_.insert(ip);
      show_(ip, true);
      selected(ip);
    }
    return;
  }
  // The reports may change the selection again; they go by what this tap did.
  std::vector<IndexPath> old;
  for (auto& p : items_)
    if (p != ip) old.push_back(p);
  for (auto& p : old) deselect(p);
  items_.insert(ip);
  show_(ip, true);
  for (auto& p : old) deselected(p);
  selected(ip);
}

void ItemSelection::remap(const std::function<std::optional<IndexPath>(const IndexPath&)>& to) {
  std::set<IndexPath> moved;
  // Items that `to` maps to the same place merge into one. No show_ call is made, so cells keep
  // whatever look they had.
  for (auto& p : items_)
    if (auto q = to(p)) moved.insert(*q);
  items_ = std::move(moved);
}

}  // namespace ui
