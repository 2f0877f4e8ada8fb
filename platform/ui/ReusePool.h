#pragma once
// ReusePool<V>: the reuse queues of a table or collection view. It holds the factories registered
// by identifier and the views the owner has let go of, by their reuseIdentifier (at most 32 for
// each), and hands the pooled ones back after prepareForReuse. Internal to those views, and made
// only for TableViewCell, TableViewHeaderFooterView and CollectionViewCell (see ReusePool.cpp).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

template <class V>
class ReusePool {
 public:
  using Factory = std::function<std::shared_ptr<V>()>;

  void registerFactory(const std::string& identifier, Factory factory);
  // A factory that gives the last top-level object of the interface file `nibName` (ui::Nib)
  // when that is a V. A missing file, or one without a V, logs "<owner>: interface file
  // "<nibName>" holds no <kind>" and gives a default V.
  void registerNib(const std::string& identifier, const std::string& nibName, const char* owner, const char* kind);
  // A pooled view, or else a new one from the factory that gets the identifier as its
  // reuseIdentifier. Null when there is neither, or when the factory gives null.
  std::shared_ptr<V> dequeue(const std::string& identifier);
  // Keeps a view for dequeue, unless it has no reuseIdentifier or its queue is full.
  void put(std::shared_ptr<V> view);

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<V>>> pooled_;
};

}  // namespace ui
