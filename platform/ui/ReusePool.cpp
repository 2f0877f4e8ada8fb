/*
 * Implements the reuse queues for the three view types instantiated at the end: dequeue prefers a
 * pooled view, then the identifier's factory, and put refills the pool.
 */
#include "ui/ReusePool.h"

#include "foundation/Log.h"
#include "ui/CollectionViewCell.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {

namespace {
constexpr std::size_t kPoolLimit = 32;
}

template <class V>
void ReusePool<V>::registerFactory(const std::string& identifier, Factory factory) {
  factories_[identifier] = std::move(factory);
}

template <class V>
void ReusePool<V>::registerNib(const std::string& identifier, const std::string& nibName, const char* owner,
                               const char* kind) {
  // The interface file is loaded anew on each call of the factory; a failed load still yields a
  // default V so the owner gets a view.
  registerFactory(identifier, [nibName, owner, kind]() -> std::shared_ptr<V> {
    if (auto v = Nib::loadAs<V>(nibName)) return v;
    fnd::log(std::string(owner) + ": interface file \"" + nibName + "\" holds no " + kind);
    return std::make_shared<V>();
  });
}

template <class V>
std::shared_ptr<V> ReusePool<V>::dequeue(const std::string& identifier) {
  auto pool = pooled_.find(identifier);
  if (pool != pooled_.end() && !pool->second.empty()) {
    auto v = std::move(pool->second.back());
    pool->second.pop_back();
    // Pooled views come back last in, first out, and are reset before reuse; new ones from the
    // factory are not.
    v->prepareForReuse();
    return v;
  }
  auto f = factories_.find(identifier);
  if (f == factories_.end() || !f->second) return nullptr;
  auto v = f->second();
  if (v) v->setReuseIdentifier(identifier);
  return v;
}

template <class V>
void ReusePool<V>::put(std::shared_ptr<V> view) {
  // A view without an identifier could never be dequeued, so it is dropped, as are views beyond 32
  // for one identifier.
  if (view->reuseIdentifier().empty()) return;
  auto& pool = pooled_[view->reuseIdentifier()];
  if (pool.size() < kPoolLimit) pool.push_back(std::move(view));
}

template class ReusePool<TableViewCell>;
template class ReusePool<TableViewHeaderFooterView>;
template class ReusePool<CollectionViewCell>;

}  // namespace ui
