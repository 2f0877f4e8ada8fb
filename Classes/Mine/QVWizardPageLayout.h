#pragma once
// The layout the wizard's birthday, height and weight pages share in their interface files: a
// prompt, an optional value line, the page's own input view and a round "下一步" button.
#include <memory>
#include <string>

#include "ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

struct QVWizardPageLayout {
  std::shared_ptr<ui::View> root;
  std::shared_ptr<ui::Label> valueLabel;  // null without a value line
  std::shared_ptr<ui::Button> next;

  // `input` is placed as it is framed; `nextName` is the button's outlet name.
  static QVWizardPageLayout make(const std::string& prompt, bool withValueLine, std::shared_ptr<ui::View> input,
                                 const std::string& nextName);
};
