#pragma once
// CellRecycler<Cell>: how a table or collection view lets go of the cells it shows and takes the
// cell its data source hands over. A cell let go leaves the view, loses its highlight and goes
// back to the reuse pool. Internal to those views, and made only for TableViewCell and
// CollectionViewCell (see CellRecycler.cpp).
#include <map>
#include <memory>

#include "ui/IndexPath.h"
#include "ui/ReusePool.h"

namespace ui {

class View;

template <class Cell>
class CellRecycler {
 public:
  // The owner's visible cells.
  using Cells = std::map<IndexPath, std::shared_ptr<Cell>>;

  CellRecycler(View& owner, ReusePool<Cell>& pool, Cells& visible) : owner_(owner), pool_(pool), visible_(visible) {}

  void recycle(const std::shared_ptr<Cell>& cell);
  // Every visible cell.
  void recycleAll();
  // The visible cell at `ip`, if there is one.
  void recycleAt(const IndexPath& ip);
  // The visible cells whose paths `keep` turns down.
  template <class Keep>
  void recycleUnless(Keep keep) {
    for (auto it = visible_.begin(); it != visible_.end();) {
      if (keep(it->first)) {
        ++it;
        continue;
      }
      auto cell = it->second;
      it = visible_.erase(it);
      recycle(cell);
    }
  }
  // A cell handed over for a path: the same cell handed back for another row moves to this one,
  // and a cell of another view leaves it.
  void adopt(const std::shared_ptr<Cell>& cell);

 private:
  View& owner_;
  ReusePool<Cell>& pool_;
  Cells& visible_;
};

}  // namespace ui
