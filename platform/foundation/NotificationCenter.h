#pragma once
// Named broadcasts with an object and JSON user info, delivered synchronously. Main thread only
// (observing and posting alike); another thread posts through fnd::dispatchMain.
// An observation lasts as long as its token, or as long as its owner when registered with one.
#include "foundation/Json.h"

#include <functional>
#include <memory>
#include <string>

namespace fnd {

struct Notification {
  std::string name;
  std::shared_ptr<void> object;  // may be null
  const Json& userInfo;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;
  // Opaque: destroying the last copy ends the observation.
  using Token = std::shared_ptr<void>;

  static NotificationCenter& defaultCenter();

  // object: when set, only broadcasts posted with that same object are delivered.
  [[nodiscard]] Token addObserver(const std::string& name, Handler handler,
                                  std::shared_ptr<void> object = nullptr);
  // Ends by itself when `owner` is gone; removeObserver(owner) ends it earlier.
  void addObserver(const std::weak_ptr<void>& owner, const std::string& name, Handler handler,
                   std::shared_ptr<void> object = nullptr);
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, const std::string& name);
  // Every observation, token- or owner-bound (a new process's centre); tokens held elsewhere
  // stay safe to drop.
  void removeAllObservers();

  void post(const std::string& name, std::shared_ptr<void> object = nullptr);
  void post(const std::string& name, std::shared_ptr<void> object, const Json& userInfo);

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace fnd
