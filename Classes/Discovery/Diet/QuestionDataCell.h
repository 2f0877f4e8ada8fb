#pragma once
// One option row of the questionnaire, laid out by its interface file ("QuestionDataCell"): the
// row's background, the option text and the check mark of a chosen option.
#include <memory>
#include <string>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

class QuestionDataCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  ~QuestionDataCell() override;

  std::weak_ptr<ui::View> queView;
  std::weak_ptr<ui::Label> questionTitle;
  std::weak_ptr<ui::ImageView> chiceImage;

  // The option text, and the chosen look (#FFC000 and the check mark) or the plain one.
  void showOption(const std::string& text, bool chosen);

  static constexpr const char* kCheckImage = "ic_questionnaire_claw";
  static constexpr double kHeight = 56;
};
