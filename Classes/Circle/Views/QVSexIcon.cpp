/*
 * Maps the sex code to a named image, and any other code to null.
 */
#include "Circle/Views/QVSexIcon.h"

ui::ImagePtr QVSexIcon(int code) {
  if (code == 0) return ui::Image::named("ic_circle_woman");
  if (code == 1) return ui::Image::named("ic_circle_man");
  return nullptr;
}
