#pragma once
// TableViewHeightCache: row heights measured on template cells. For each reuse identifier the
// cache keeps one template, made once by the table's registered factory (it is never shown);
// a row's height is the template configured by the caller's callback, laid out at the table's
// width and asked for sizeThatFits().height. The result is kept per index path, so the
// callback runs once per row; a change of the table's width forgets every height.
//
// The template may be configured differently from the cell shown for the same row (a longer
// text that the shown cell abbreviates, say): the caller decides what is measured.
//
//   std::optional<double> heightForRowAtIndexPath(ui::TableView* t, const ui::IndexPath& ip) {
//     return heights_.heightForCell("DishCell", ip, [&](ui::TableViewCell& c) { fill(c, ip); });
//   }
//
// Reload the table and call invalidate() together when the rows change. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/IndexPath.h"

namespace ui {

class TableView;
class TableViewCell;

class TableViewHeightCache {
 public:
  using Configure = std::function<void(TableViewCell& cell)>;

  // Holds the table weakly: a cache outliving its table measures nothing (0).
  explicit TableViewHeightCache(const std::shared_ptr<TableView>& table);
  ~TableViewHeightCache();

  // The cached height of the row, else the measured one (then cached). An identifier the
  // table does not know measures a default-style cell.
  double heightForCell(const std::string& identifier, const IndexPath& ip, const Configure& configure);
  // Measures without the cache (a row whose content differs each time it is asked).
  double measure(const std::string& identifier, const Configure& configure);

  bool hasHeight(const IndexPath& ip) const { return heights_.count(ip) != 0; }
  void invalidate(const IndexPath& ip) { heights_.erase(ip); }
  void invalidateAll() { heights_.clear(); }

  // The template of an identifier (made on first use); null without a table.
  TableViewCell* templateCell(const std::string& identifier);

 private:
  double tableWidth() const;

  std::weak_ptr<TableView> table_;
  std::map<std::string, std::shared_ptr<TableViewCell>> templates_;
  std::map<IndexPath, double> heights_;
  double width_ = -1;
};

}  // namespace ui
