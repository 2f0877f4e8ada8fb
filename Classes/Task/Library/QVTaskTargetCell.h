#pragma once
// A target row of every target sheet, laid out by its interface file ("QVTaskTargetCell") and
// registered by each sheet under "checkCell": the target's words, its reward and a tick, yellow
// on the chosen row and grey on the others.
#include <memory>
#include <string>
#include <string_view>

#include "Task/Library/TargetGroupsReply.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVTaskTargetCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  // Out of line: it anchors the class in the file that registers its interface file, so any
  // program that uses the cell also links its layout.
  ~QVTaskTargetCell() override;

  std::weak_ptr<ui::ImageView> checkImageView;
  std::weak_ptr<ui::Label> taskLabel;
  std::weak_ptr<ui::Label> taskreward;

  // The sheets' common rules: the row's words and reward, no selection highlight, the tick
  // of a chosen or an unchosen row.
  void showTarget(const TargetGroupsReply::Target& target, bool chosen);
  void setChosen(bool chosen);

  // "完成目标 +%@" filled with the coins.
  static std::string rewardText(std::string_view coin);

  static constexpr const char* kReuseIdentifier = "checkCell";
  static constexpr const char* kChosenTick = "ic_right_yellow52x52";
  static constexpr const char* kUnchosenTick = "ic_right_gray52x52";
  static constexpr double kHeight = 50;
};
