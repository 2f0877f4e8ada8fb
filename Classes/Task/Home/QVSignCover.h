#pragma once
// The dimmer behind the sign-in reward: black at alpha 0.6 over the whole key window.
#include <memory>

#include "ui/View.h"

class QVSignCover : public ui::View {
 public:
  using ui::View::View;

  // A cover of the screen's size added to the key window (none without a key window).
  static std::shared_ptr<QVSignCover> show();
  // Removes every cover lying directly on the key window.
  static void hide();
};
