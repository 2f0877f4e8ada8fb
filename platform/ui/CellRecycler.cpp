/*
 * Defines the recycler's out-of-line steps. They edit the owner's visible-cell map in place
 * through the reference it holds. recycle is where every removal path ends, and only the two
 * instantiations at the bottom are compiled.
 */
#include "ui/CellRecycler.h"

#include "ui/CollectionViewCell.h"
#include "ui/TableViewCell.h"

namespace ui {

template <class Cell>
void CellRecycler<Cell>::recycle(const std::shared_ptr<Cell>& cell) {
  // A cell that has already moved into another view is left there, but it still goes to the pool.
  if (cell->superview() == &owner_) cell->removeFromSuperview();
  cell->setHighlighted(false);
  pool_.put(cell);
}

template <class Cell>
void CellRecycler<Cell>::recycleAll() {
  // The map is emptied before any cell is recycled; the clear() makes it empty whatever state the
  // move left behind.
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [ip, cell] : cells) recycle(cell);
}

template <class Cell>
void CellRecycler<Cell>::recycleAt(const IndexPath& ip) {
  if (auto it = visible_.find(ip); it != visible_.end()) {
    auto cell = it->second;
    visible_.erase(it);
    recycle(cell);
  }
}

template <class Cell>
void CellRecycler<Cell>::adopt(const std::shared_ptr<Cell>& cell) {
  // A linear search by pointer drops the cell from its old path, so no cell is listed under two
  // paths.
  for (auto it = visible_.begin(); it != visible_.end(); ++it)
    if (it->second == cell) {
      visible_.erase(it);
      break;
    }
  if (cell->superview() && cell->superview() != &owner_) cell->removeFromSuperview();
}

template class CellRecycler<TableViewCell>;
template class CellRecycler<CollectionViewCell>;

}  // namespace ui
