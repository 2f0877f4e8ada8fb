#pragma once
// A row of the suggestion list: the target's text and a tick. Laid out by its interface file
// ("QVSuggestCell"); the picker registers it as "suggestCell" and sets both.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVSuggestCell : public ui::TableViewCell {
 public:
  QVSuggestCell();
  ~QVSuggestCell() override;

  // Outlets of the interface file.
  std::weak_ptr<ui::Label> suggestLabel;
  std::weak_ptr<ui::ImageView> checkImageView;

  static constexpr double kRowHeight = 56;
};
