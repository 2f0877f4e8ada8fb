/*
 * Builds the retry button with its identifier, a grey 15-point title and a tap action that calls
 * the retry callback.
 */
#include "Circle/Views/QVLoadFailedView.h"

#include "Core/UIColorExtension.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace QVLoadFailedView {

std::shared_ptr<ui::Button> make(const ui::Rect& frame, std::function<void()> retry) {
  auto view = std::make_shared<ui::Button>(frame);
  view->setIdentifier(kIdentifier);
  view->setTitle(kText);
  view->titleLabel()->setFont(ui::Font::system(15));
  view->setTitleColor(UIColorExtension::getColor("999999"));
  // Flexible width and height keep it filling its area when the parent resizes.
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  view->addAction([retry = std::move(retry)](ui::Control&) {
    // An empty retry function makes the tap do nothing.
    if (retry) retry();
  }, ui::ControlEvents::TouchUpInside);
  return view;
}

}  // namespace QVLoadFailedView
