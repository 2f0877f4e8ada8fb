#pragma once
// DelegateRef<T>: how scroll, table and collection views hold their delegates and data sources —
// weakly, never keeping them alive. Made from a shared_ptr or weak_ptr to anything that is a T,
// or from a raw pointer to a responder that is a T (held through the responder's lifetime
// token, so a controller can pass `this` from viewDidLoad or a view from its constructor).
//
//   table->setDataSource(this);            // in a controller or view
//   table->setDelegate(sharedController);  // any shared_ptr / weak_ptr
//
// lock() gives a handle that keeps a shared object alive for the length of one call and is
// empty once the object is gone.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "ui/Responder.h"

namespace ui {

template <class T>
class DelegateRef {
 public:
  class Locked {
   public:
    Locked() = default;
    Locked(std::shared_ptr<const void> keep, T* ptr) : keep_(std::move(keep)), ptr_(ptr) {}
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

   private:
    std::shared_ptr<const void> keep_;
    T* ptr_ = nullptr;
  };

  DelegateRef() = default;
  DelegateRef(std::nullptr_t) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  DelegateRef(const std::shared_ptr<U>& p) : alive_(p), ptr_(p.get()) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  DelegateRef(const std::weak_ptr<U>& p) : DelegateRef(p.lock()) {}
  template <class U>
    requires(std::is_convertible_v<U*, T*> && std::is_base_of_v<Responder, U>)
  DelegateRef(U* p) : ptr_(p), responder_(p) {
    if (p) alive_ = p->lifetimeToken();
  }
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  DelegateRef(const DelegateRef<U>& o) : alive_(o.alive_), ptr_(o.ptr_), responder_(o.responder_) {}

  Locked lock() const {
    auto token = alive_.lock();
    if (!token) return {};
    if (responder_) {
      auto weak = responder_->weak_from_this();
      if (auto owner = weak.lock()) return {std::move(owner), ptr_};
      // Owned once and now being destroyed: gone. Never owned yet (still being built): usable.
      bool everOwned = weak.owner_before(std::weak_ptr<Responder>{}) || std::weak_ptr<Responder>{}.owner_before(weak);
      if (everOwned) return {};
    }
    return {std::move(token), ptr_};
  }
  // The object while it lives, else null (no keep-alive: use lock() around calls).
  T* get() const { return alive_.expired() ? nullptr : ptr_; }
  bool expired() const { return alive_.expired(); }

 private:
  template <class>
  friend class DelegateRef;
  std::weak_ptr<const void> alive_;
  T* ptr_ = nullptr;
  Responder* responder_ = nullptr;
};

}  // namespace ui
