#pragma once
// IndexPath: a row of a table section or an item of a collection section. Ordered by section,
// then row. Header-only.
#include <compare>
#include <string>

namespace ui {

struct IndexPath {
  int section = 0;
  int row = 0;

  static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
  static constexpr IndexPath forItem(int item, int section) { return {section, item}; }

  constexpr int item() const { return row; }
  constexpr auto operator<=>(const IndexPath&) const = default;
  std::string description() const { return "{" + std::to_string(section) + ", " + std::to_string(row) + "}"; }
};

}  // namespace ui
