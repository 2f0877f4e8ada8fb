#pragma once
// Control: the base of buttons and the other touch-driven controls. State (enabled, selected,
// highlighted) and target–action.
//
// Targets:
//   button->addTarget(this, &QVLoginController::loginBtnClick, ControlEvents::TouchUpInside);
//   button->addTarget(sharedPtrOrWeakPtr, &Model::changed, ControlEvents::ValueChanged);
//   button->addAction([](Control& sender) { … }, ControlEvents::TouchUpInside);
// The member may take no argument or one pointer to a control type (the sender, cast to that
// type). A raw-pointer target must be a responder and is held through its lifetime token; a
// shared/weak target is held weakly. Actions of targets that are gone are skipped.
//
// Touch handling: a touch down highlights; moving more than 70 points outside the bounds
// unhighlights; lifting inside that area sends TouchUpInside, outside TouchUpOutside. A
// disabled control is not hit (the touch goes to the view behind it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/View.h"

namespace ui {

enum class ControlState : unsigned { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };
constexpr ControlState operator|(ControlState a, ControlState b) {
  return ControlState(unsigned(a) | unsigned(b));
}
constexpr bool has(ControlState s, ControlState flag) { return (unsigned(s) & unsigned(flag)) != 0; }

enum class ControlEvents : unsigned {
  TouchDown = 1u << 0,
  TouchDownRepeat = 1u << 1,
  TouchDragInside = 1u << 2,
  TouchDragOutside = 1u << 3,
  TouchDragEnter = 1u << 4,
  TouchDragExit = 1u << 5,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
  PrimaryActionTriggered = 1u << 13,
  EditingDidBegin = 1u << 16,
  EditingChanged = 1u << 17,
  EditingDidEnd = 1u << 18,
  EditingDidEndOnExit = 1u << 19,
  AllTouchEvents = 0x00000FFFu,
  AllEditingEvents = 0x000F0000u,
  AllEvents = 0xFFFFFFFFu,
};
constexpr ControlEvents operator|(ControlEvents a, ControlEvents b) {
  return ControlEvents(unsigned(a) | unsigned(b));
}
constexpr bool intersects(ControlEvents a, ControlEvents b) { return (unsigned(a) & unsigned(b)) != 0; }

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  Control();
  explicit Control(const Rect& frame);
  ~Control() override;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool e);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  ControlState state() const;

  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a);
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a);

  template <class T, class M>
  void addTarget(T* target, M action, ControlEvents events) {
    static_assert(std::is_base_of_v<Responder, T>, "raw-pointer targets must be responders");
    addEntry(target->lifetimeToken(), target, bind(target, action), events, keyOf(action));
  }
  template <class T, class M>
  void addTarget(const std::shared_ptr<T>& target, M action, ControlEvents events) {
    addEntry(std::weak_ptr<const void>(target), target.get(), bind(target.get(), action), events, keyOf(action));
  }
  template <class T, class M>
  void addTarget(const std::weak_ptr<T>& target, M action, ControlEvents events) {
    addTarget(target.lock(), action, events);
  }
  // Returns an id for removeAction.
  std::uint64_t addAction(Action action, ControlEvents events);
  void removeAction(std::uint64_t id);
  // Removes the actions of `target` for the events (null target: every action for them).
  void removeTarget(const void* target, ControlEvents events = ControlEvents::AllEvents);
  std::size_t actionCount(ControlEvents events = ControlEvents::AllEvents) const;
  bool hasTarget(const void* target, ControlEvents events = ControlEvents::AllEvents) const;

  // Calls the actions registered for any of the events, in the order they were added.
  void sendActionsForControlEvents(ControlEvents events);

  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  // Tracking hooks for subclasses (points in this control's coordinates).
  virtual bool beginTracking(const Touch& touch);
  virtual bool continueTracking(const Touch& touch);
  virtual void endTracking(const Touch* touch);
  virtual void cancelTracking();

  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  View* hitTest(Point point) override;

  static constexpr double kTouchSlop = 70;  // points outside the bounds that still count as inside

 protected:
  // Called after enabled, selected or highlighted changed.
  virtual void stateDidChange() {}

 private:
  struct Entry {
    std::uint64_t id;
    std::weak_ptr<const void> alive;
    const void* target;
    Action fn;
    ControlEvents events;
    bool hasTarget;
    std::string key;
  };
  template <class M>
  struct ArgOf;
  template <class C, class R, class A>
  struct ArgOf<R (C::*)(A)> {
    using type = A;
  };
  template <class C, class R, class A>
  struct ArgOf<R (C::*)(A) const> {
    using type = A;
  };
  template <class T, class M>
  static Action bind(T* t, M action) {
    if constexpr (std::is_invocable_v<M, T*>) {
      return [t, action](Control&) { (t->*action)(); };
    } else {
      using Arg = typename ArgOf<M>::type;
      return [t, action](Control& c) { (t->*action)(dynamic_cast<Arg>(&c)); };
    }
  }
  // Adding the same target and member again only adds the events, as on the phone (cells that
  // set their targets on every reuse do not pile up actions).
  void addEntry(std::weak_ptr<const void> alive, const void* target, Action fn, ControlEvents events,
                std::string key);
  template <class M>
  static std::string keyOf(M m) {
    return std::string(reinterpret_cast<const char*>(&m), sizeof(m));
  }
  bool isInsideSlop(Point p) const;

  bool enabled_ = true, selected_ = false, highlighted_ = false;
  bool tracking_ = false, touchInside_ = false;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace ui
