#pragma once
// What the task pages' overlays share: they live on the key window, a tap may take one away, and a
// page's part is held through its page (an aliasing pointer), so a reply or a delay that outlives
// the page does nothing. Main thread only.
#include <memory>

#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace QVTaskOverlay {

inline void add(const std::shared_ptr<ui::View>& view) {
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(view);
}

inline void remove(const std::shared_ptr<ui::View>& view) {
  if (view) view->removeFromSuperview();
}

// A tap on `view` takes it away; the recogniser keeps neither it nor its page.
inline void tapTakesAway(const std::shared_ptr<ui::View>& view) {
  std::weak_ptr<ui::View> weakView = view;
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addAction(fnd::weakly(weakView, [](const auto& shown, ui::GestureRecognizer&) { shown->removeFromSuperview(); }));
  view->addGestureRecognizer(tap);
}

// A weak hold of `part`, a member of `page`, gone with the page.
template <class Part>
std::weak_ptr<Part> heldBy(ui::ViewController& page, Part* part) {
  return std::shared_ptr<Part>(page.shared(), part);
}

}  // namespace QVTaskOverlay
