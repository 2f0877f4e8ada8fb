#pragma once
// ItemPress<Cell>: the row or item a finger is down on in a table or collection view. Its cell
// stays highlighted while the finger is down; the finger lifting inside that cell makes a tap.
// Internal to those views, and made only for TableViewCell and CollectionViewCell (see
// ItemPress.cpp).
#include <map>
#include <memory>
#include <optional>

#include "ui/IndexPath.h"
#include "ui/Responder.h"

namespace ui {

class View;

template <class Cell>
class ItemPress {
 public:
  // The owner's visible cells.
  using Cells = std::map<IndexPath, std::shared_ptr<Cell>>;

  // Presses the item whose cell, a subview of `owner`, holds the view the touch began on.
  // Nothing when the touch began elsewhere.
  void begin(const Touch& touch, const View* owner, const Cells& cells);
  // Ends the press. Gives the item to tap when the touch lifted inside its cell.
  std::optional<IndexPath> end(const TouchSet& touches, const Cells& cells);
  // Ends the press without a tap.
  void cancel(const Cells& cells);
  // Forgets the press without touching its cell (the cell is gone, or is being let go).
  void reset() { pressed_.reset(); }

 private:
  std::optional<IndexPath> pressed_;
};

}  // namespace ui
