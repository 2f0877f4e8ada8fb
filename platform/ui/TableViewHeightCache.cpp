/*
 * Measures row heights by configuring one offscreen template cell per reuse identifier at the
 * table's width and reading its sizeThatFits, caching the result per index path. heightForCell
 * first drops every cached height if the width changed, then checks the cache, then measures. The
 * table is held weakly, so uncached lookups give 0 once it is gone.
 */
#include "ui/TableViewHeightCache.h"

#include <cmath>

#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace ui {

TableViewHeightCache::TableViewHeightCache(const std::shared_ptr<TableView>& table) : table_(table) {}

TableViewHeightCache::~TableViewHeightCache() = default;

double TableViewHeightCache::tableWidth() const {
  auto t = table_.lock();
  return t ? t->bounds().width() : 0;
}

TableViewCell* TableViewHeightCache::templateCell(const std::string& identifier) {
  auto it = templates_.find(identifier);
  if (it != templates_.end()) return it->second.get();
  auto t = table_.lock();
  if (!t) return nullptr;
  // A pooled cell is as good as a new one: it leaves the pool for good.
  auto cell = t->dequeueReusableCell(identifier, IndexPath{});
  return templates_.emplace(identifier, std::move(cell)).first->second.get();
}

double TableViewHeightCache::measure(const std::string& identifier, const Configure& configure) {
  TableViewCell* cell = templateCell(identifier);
  if (!cell) return 0;
  double w = tableWidth();
  if (cell->superview()) cell->removeFromSuperview();
  // Only the width matters before sizeThatFits, so the template keeps its own height, or 44 when
  // it has none.
  cell->setFrame({0, 0, w, cell->bounds().height() > 0 ? cell->bounds().height() : TableViewCell::kDefaultHeight});
  if (configure) configure(*cell);
  // Configuring may change texts without touching the frame: lay out again regardless.
  cell->setNeedsLayout();
  cell->contentView()->setNeedsLayout();
  cell->layoutIfNeeded();
  double h = cell->sizeThatFits({w, 0}).height;
  return std::isfinite(h) && h >= 0 ? h : TableViewCell::kDefaultHeight;
}

double TableViewHeightCache::heightForCell(const std::string& identifier, const IndexPath& ip,
                                           const Configure& configure) {
  double w = tableWidth();
  // The starting width of −1 makes the first call record the real width.
  if (w != width_) {
    heights_.clear();
    width_ = w;
  }
  if (auto it = heights_.find(ip); it != heights_.end()) return it->second;
  if (table_.expired()) return 0;
  double h = measure(identifier, configure);
  heights_[ip] = h;
  return h;
}

}  // namespace ui
