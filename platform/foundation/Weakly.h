#pragma once
// A callback that holds its object weakly: once the object is gone the call does nothing, and while
// a call runs the callback holds the object, so it outlives whatever the call lets go of.
//
//   center.addObserver(name, fnd::weakly(self, &Page::onNotice));
//   GETWithPath(..., fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
//     self->show(reply);
//   }), ...);
//
// `f` is a member function of the object, called on it, or a callable given the locked
// `std::shared_ptr` first and the call's arguments after it. The callback returns nothing: one that
// must answer something when the object is gone says so itself.
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace fnd {

template <class T, class F>
class Weakly {
 public:
  Weakly(std::weak_ptr<T> object, F f) : object_(std::move(object)), f_(std::move(f)) {}

  // Constrained, so that a function overloaded on its callback's signature still picks one.
  template <class... Args>
    requires std::invocable<F&, const std::shared_ptr<T>&, Args...>
  void operator()(Args&&... args) {
    call(object_, f_, std::forward<Args>(args)...);
  }
  template <class... Args>
    requires std::invocable<const F&, const std::shared_ptr<T>&, Args...>
  void operator()(Args&&... args) const {
    call(object_, f_, std::forward<Args>(args)...);
  }

 private:
  template <class G, class... Args>
  static void call(const std::weak_ptr<T>& weak, G& f, Args&&... args) {
    static_assert(std::is_void_v<std::invoke_result_t<G&, const std::shared_ptr<T>&, Args...>>,
                  "a weakly held callback returns nothing");
    if (const std::shared_ptr<T> object = weak.lock()) std::invoke(f, object, std::forward<Args>(args)...);
  }

  std::weak_ptr<T> object_;
  F f_;
};

template <class T, class F>
Weakly<T, std::decay_t<F>> weakly(std::weak_ptr<T> object, F&& f) {
  return {std::move(object), std::forward<F>(f)};
}

template <class T, class F>
Weakly<T, std::decay_t<F>> weakly(const std::shared_ptr<T>& object, F&& f) {
  return {object, std::forward<F>(f)};
}

}  // namespace fnd
