/*
 * Keeps a control's enabled, selected and highlighted flags and a list of actions keyed by control
 * events, and turns touches into those events. Touch handlers highlight the control while the
 * touch is within the slop-enlarged bounds and call the tracking hooks subclasses override. They
 * fire TouchDown, the drag events, TouchUpInside/Outside or TouchCancel through
 * sendActionsForControlEvents. An entry either belongs to a target, held through a weak liveness
 * token and merged by target and key, or is a plain action known by the id addAction returns.
 */
#include "ui/Control.h"

#include <algorithm>

namespace ui {

Control::Control() = default;
Control::Control(const Rect& frame) : View(frame) {}
Control::~Control() = default;

void Control::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  // A disabled control is never left highlighted; the field is cleared directly, so the one redraw
  // and stateDidChange below cover both changes.
  if (!e) highlighted_ = false;
  setNeedsDisplay();  // the control and what it holds draw their state; the rest of the screen stays
  stateDidChange();
}

void Control::setSelected(bool s) {
  if (s == selected_) return;
  selected_ = s;
  setNeedsDisplay();
  stateDidChange();
}

void Control::setHighlighted(bool h) {
  if (h == highlighted_) return;
  highlighted_ = h;
  setNeedsDisplay();
  stateDidChange();
}

ControlState Control::state() const {
  unsigned s = 0;
  if (highlighted_) s |= unsigned(ControlState::Highlighted);
  if (!enabled_) s |= unsigned(ControlState::Disabled);
  if (selected_) s |= unsigned(ControlState::Selected);
  // Flags combine as bits; for example, a disabled, selected control gives Disabled|Selected, and
  // none set gives zero.
  return ControlState(s);
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
  if (a == hAlign_) return;
  hAlign_ = a;
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
  if (a == vAlign_) return;
  vAlign_ = a;
  setNeedsLayout();
}

void Control::addEntry(std::weak_ptr<const void> alive, const void* target, Action fn, ControlEvents events,
                       std::string key) {
  // A live entry for the same target and key only gains the new events, so adding a target twice
  // never fires it twice; an expired one is not reused.
  for (auto& e : entries_)
    if (e.hasTarget && e.target == target && e.key == key && !e.alive.expired()) {
      e.events = e.events | events;
      return;
    }
  entries_.push_back({nextId_++, std::move(alive), target, std::move(fn), events, true, std::move(key)});
}

std::uint64_t Control::addAction(Action action, ControlEvents events) {
  std::uint64_t id = nextId_++;
  // A null action still uses up an id but adds no entry, so removing that id later does nothing.
  if (action) entries_.push_back({id, {}, nullptr, std::move(action), events, false, {}});
  return id;
}

void Control::removeAction(std::uint64_t id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void Control::removeTarget(const void* target, ControlEvents events) {
  // A null target strips the events from every entry, plain actions included; entries left with no
  // events are dropped.
  for (auto& e : entries_)
    if (!target || (e.hasTarget && e.target == target)) e.events = ControlEvents(unsigned(e.events) & ~unsigned(events));
  std::erase_if(entries_, [](const Entry& e) { return unsigned(e.events) == 0; });
}

std::size_t Control::actionCount(ControlEvents events) const {
  return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                   [events](const Entry& e) { return intersects(e.events, events); }));
}

bool Control::hasTarget(const void* target, ControlEvents events) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.hasTarget && e.target == target && intersects(e.events, events) && !e.alive.expired();
  });
}

void Control::sendActionsForControlEvents(ControlEvents events) {
  auto self = weak_from_this().lock();  // an action may take this control off the screen
  // Looping over a copy lets an action add or remove entries during the loop without disturbing
  // it.
  auto entries = entries_;
  for (auto& e : entries) {
    if (!intersects(e.events, events)) continue;
    std::shared_ptr<const void> alive;
    if (e.hasTarget) {
      // Holding the locked token keeps the target alive through the call; an expired target is
      // skipped but stays in the list.
      alive = e.alive.lock();
      if (!alive) continue;
    }
    e.fn(*this);
  }
}

// Bounds grown by kTouchSlop on every side count as inside, so a finger drifting slightly past the
// edge still counts.
bool Control::isInsideSlop(Point p) const { return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p); }

bool Control::beginTracking(const Touch&) { return true; }
bool Control::continueTracking(const Touch&) { return true; }
void Control::endTracking(const Touch*) {}
void Control::cancelTracking() {}

void Control::touchesBegan(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  if (!t || !enabled_) return;
  auto self = weak_from_this().lock();
  touchInside_ = true;
  // The result decides whether continueTracking is called on later moves.
  tracking_ = beginTracking(*t);
  setHighlighted(true);
  ControlEvents ev = ControlEvents::TouchDown;
  // A tapCount above 1 sends TouchDownRepeat in the same call, so the second tap of a double tap
  // sends both events.
  if (t->tapCount > 1) ev = ev | ControlEvents::TouchDownRepeat;
  sendActionsForControlEvents(ev);
}

void Control::touchesMoved(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  if (!t || !enabled_) return;
  auto self = weak_from_this().lock();
  bool inside = isInsideSlop(t->locationIn(this));
  // Enter and Exit fire only when the touch crosses the edge; DragInside or DragOutside fire on
  // every move.
  if (inside != touchInside_) {
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? ControlEvents::TouchDragEnter : ControlEvents::TouchDragExit);
  }
  sendActionsForControlEvents(inside ? ControlEvents::TouchDragInside : ControlEvents::TouchDragOutside);
  // Once continueTracking returns false it is not called again for this touch.
  if (tracking_) tracking_ = continueTracking(*t);
}

void Control::touchesEnded(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  if (!t) return;
  auto self = weak_from_this().lock();
  bool inside = isInsideSlop(t->locationIn(this));
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  // State is reset before this check, so a control disabled mid-touch loses its highlight but gets
  // no endTracking and sends no up event.
  if (!enabled_) return;
  endTracking(t);
  sendActionsForControlEvents(inside ? ControlEvents::TouchUpInside : ControlEvents::TouchUpOutside);
}

void Control::touchesCancelled(const TouchSet&) {
  auto self = weak_from_this().lock();
  // A cancel reaches cancelTracking and TouchCancel only when a touch was tracked or left the
  // control highlighted.
  bool wasTracking = tracking_ || highlighted_;
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  if (!wasTracking) return;
  cancelTracking();
  sendActionsForControlEvents(ControlEvents::TouchCancel);
}

View* Control::hitTest(Point point) {
  // A disabled control returns null here, so neither it nor any subview is hit.
  if (!enabled_) return nullptr;
  return View::hitTest(point);
}

}  // namespace ui
