#pragma once
// UIBarButtonItem(Extension): image bar buttons, as a free function.
//
//   navigationItem().setRightBarButtonItem(UIBarButtonItemExtension::itemWithImage(
//       "ic_top_more", "ic_top_more", this, &QVTaskCommonController::moreBtnClick));
#include <memory>
#include <string_view>

#include "ui/Button.h"
#include "ui/NavigationItem.h"

namespace UIBarButtonItemExtension {

// A custom-type button with the bundle image `image` as its normal and `highImage` as its
// highlighted background image, sized to its current background image (zero without one).
std::shared_ptr<ui::Button> makeImageButton(std::string_view image, std::string_view highImage);

// A bar button item whose custom view is makeImageButton(image, highImage), the target's
// `action` added for touch-up-inside. Targets are as for ui::Control::addTarget: a responder
// pointer or a shared/weak pointer, held weakly.
template <class T, class M>
ui::BarButtonItemPtr itemWithImage(std::string_view image, std::string_view highImage, T&& target, M action) {
  auto button = makeImageButton(image, highImage);
  button->addTarget(std::forward<T>(target), action, ui::ControlEvents::TouchUpInside);
  return ui::BarButtonItem::withCustomView(button);
}

}  // namespace UIBarButtonItemExtension
