#pragma once
// The single row of a multiple-choice question, laid out by its interface file
// ("MultipleChoiceCell"): the container the questionnaire fills with its grid of option buttons.
#include <memory>

#include "ui/TableViewCell.h"

class MultipleChoiceCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  ~MultipleChoiceCell() override;

  std::weak_ptr<ui::View> choiceView;

  static constexpr double kHeight = 222;
};
