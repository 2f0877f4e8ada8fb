/*
 * Keeps each observation as a shared Observer record in one vector owned by Impl. A record stays
 * live until a remove call flags it or the thing it is bound to expires: its token, a shared int
 * whose only strong references are the caller's copies, or its owner's weak pointer. Both adding
 * and removing prune dead records first. post takes a snapshot of the matching live records and
 * calls each handler synchronously, checking liveness again before each call, so handlers may add
 * or end observations during a delivery. Every public call asserts that it runs on the main
 * thread.
 */
#include "foundation/NotificationCenter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "foundation/Checks.h"

namespace fnd {

namespace {
struct Observer {
  std::string name;
  NotificationCenter::Handler handler;
  // Held weakly, so the filter object is not kept alive by the observation; hasObject tells "no
  // filter" apart from a filter.
  std::weak_ptr<void> object;
  bool hasObject = false;
  // Exactly one of these decides how long the observation lasts.
  std::weak_ptr<void> owner;  // owner-bound
  // The owner's address taken at registration, which removeObserver compares with the pointer it
  // is given; it is null if the owner had already expired, and such a record is then dead and goes
  // at the next prune.
  const void* ownerKey = nullptr;
  std::weak_ptr<int> token;  // token-bound: alive while the caller holds the token
  bool tokenBound = false;
  bool removed = false;

  bool alive() const {
    if (removed) return false;
    return tokenBound ? !token.expired() : !owner.expired();
  }
};
}  // namespace

// No lock: every call checks that it runs on the main thread, and handlers call back in on it.
struct NotificationCenter::Impl {
  std::vector<std::shared_ptr<Observer>> observers;

  void prune() {
    observers.erase(std::remove_if(observers.begin(), observers.end(),
                                   [](auto& o) { return !o->alive(); }),
                    observers.end());
  }
};

NotificationCenter::NotificationCenter() : impl_(std::make_shared<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  // Allocated once and never deleted, so the centre is still usable while other static objects are
  // being destroyed.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Handler handler,
                                                          std::shared_ptr<void> object) {
  BEXO_ASSERT_MAIN_THREAD("fnd::NotificationCenter::addObserver");
  // The int is only something to point at: the observer keeps a weak_ptr to it, and the caller
  // gets it back as the opaque Token.
  auto token = std::make_shared<int>(0);
  auto o = std::make_shared<Observer>();
  o->name = name;
  o->handler = std::move(handler);
  o->hasObject = object != nullptr;
  o->object = object;
  o->token = token;
  o->tokenBound = true;
  // Dropping expired records on each registration keeps the vector from growing with dead
  // observations.
  impl_->prune();
  impl_->observers.push_back(std::move(o));
  return token;
}

void NotificationCenter::addObserver(const std::weak_ptr<void>& owner, const std::string& name,
                                     Handler handler, std::shared_ptr<void> object) {
  BEXO_ASSERT_MAIN_THREAD("fnd::NotificationCenter::addObserver");
  auto o = std::make_shared<Observer>();
  o->name = name;
  o->handler = std::move(handler);
  o->hasObject = object != nullptr;
  o->object = object;
  o->owner = owner;
  o->ownerKey = owner.lock().get();
  impl_->prune();
  impl_->observers.push_back(std::move(o));
}

void NotificationCenter::removeObserver(const void* owner) {
  BEXO_ASSERT_MAIN_THREAD("fnd::NotificationCenter::removeObserver");
  // Token-bound records are never matched here, even if their ownerKey happens to equal `owner`.
  for (auto& o : impl_->observers)
    if (!o->tokenBound && o->ownerKey == owner) o->removed = true;
  impl_->prune();
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  BEXO_ASSERT_MAIN_THREAD("fnd::NotificationCenter::removeObserver");
  for (auto& o : impl_->observers)
    if (!o->tokenBound && o->ownerKey == owner && o->name == name) o->removed = true;
  impl_->prune();
}

void NotificationCenter::removeAllObservers() {
  BEXO_ASSERT_MAIN_THREAD("fnd::NotificationCenter::removeAllObservers");
  // The records are flagged before the vector is cleared because a post already delivering holds
  // them in its snapshot, and the flag makes alive() false so it skips them.
  for (auto& o : impl_->observers) o->removed = true;
  impl_->observers.clear();
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object) {
  // The temporary empty object lives until this call returns, which covers the whole delivery.
  post(name, std::move(object), Json::object());
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object,
                              const Json& userInfo) {
  BEXO_ASSERT_MAIN_THREAD("fnd::NotificationCenter::post");
  // Snapshot, so observers may add or remove observations (or end their owner) while we deliver.
  std::vector<std::shared_ptr<Observer>> targets;
  {
      for (auto& o : impl_->observers) {
      if (o->name != name || !o->alive()) continue;
      // Compared by pointer identity: an observation filtered on an object gets only posts made
      // with that same shared object.
      if (o->hasObject && o->object.lock() != object) continue;
      targets.push_back(o);
    }
  }
  // userInfo is held by reference, so a handler must not keep the Notification beyond its call.
  Notification n{name, object, userInfo};
  for (auto& o : targets) {
    // Keep the owner alive for the call; skip observations ended by an earlier handler.
    std::shared_ptr<void> keep = o->tokenBound ? nullptr : o->owner.lock();
    // Checked after taking the owner lock, so an owner that expired or a record that was flagged
    // or whose token was dropped by an earlier handler is not called.
    if (!o->alive()) continue;
    auto handler = o->handler;
    handler(n);
  }
}

}  // namespace fnd
