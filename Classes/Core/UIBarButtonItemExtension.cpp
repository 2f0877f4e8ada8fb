/*
 * Builds the image button that itemWithImage wraps, sizing it to whichever background image the
 * button currently shows.
 */
#include "Core/UIBarButtonItemExtension.h"

#include "ui/Image.h"

namespace UIBarButtonItemExtension {

std::shared_ptr<ui::Button> makeImageButton(std::string_view image, std::string_view highImage) {
  auto button = std::make_shared<ui::Button>();
  button->setBackgroundImage(ui::Image::named(image), ui::ControlState::Normal);
  button->setBackgroundImage(ui::Image::named(highImage), ui::ControlState::Highlighted);
  ui::ImagePtr current = button->currentBackgroundImage();
  // The size is read only after both images are set; with no current image the size is zero.
  button->setSize(current ? current->size() : ui::Size{});
  return button;
}

}  // namespace UIBarButtonItemExtension
