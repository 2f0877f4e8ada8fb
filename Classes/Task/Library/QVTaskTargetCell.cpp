/*
 * Builds in code the layout of the target row and fills it. showTarget writes the target's words
 * and reward, turns off the selection highlight and sets the tick. setChosen only swaps the tick
 * image, so a sheet can move the choice without refilling the row.
 */
#include "Task/Library/QVTaskTargetCell.h"

#include "Core/QVPalette.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVTaskTargetCell) {
  const double W = 375, H = QVTaskTargetCell::kHeight;
  auto cell = std::make_shared<QVTaskTargetCell>(ui::Rect{0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  const auto& content = cell->contentView();

  auto words = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 8, W - 70, 20}), "taskLabel");
  words->setFont(ui::Font::system(15));
  words->setTextColor(QVPalette::kTextPrimary);
  words->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(words);

  auto reward = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 29, W - 70, 14}), "taskreward");
  reward->setFont(ui::Font::system(12));
  reward->setTextColor(QVPalette::kTextHint);
  reward->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(reward);

  auto tick = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W - 41, 12, 26, 26}), "checkImageView");
  // Every new row starts with the grey tick; only setChosen(true) turns it yellow.
  tick->setImage(ui::Image::named(QVTaskTargetCell::kUnchosenTick));
  tick->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(tick);

  auto line = std::make_shared<ui::View>(ui::Rect{15, H - 0.5, W - 15, 0.5});
  line->setBackgroundColor(QVPalette::kSeparator);
  line->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  content->addSubview(line);

  cell->checkImageView = tick;
  cell->taskLabel = words;
  cell->taskreward = reward;
  return {cell};
}

void QVTaskTargetCell::showTarget(const TargetGroupsReply::Target& target, bool chosen) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // An outlet that is gone is skipped, and that part of the cell keeps its old content.
  if (auto label = taskLabel.lock()) label->setText(target.target_desc);
  if (auto label = taskreward.lock()) label->setText(rewardText(target.coin));
  setChosen(chosen);
}

void QVTaskTargetCell::setChosen(bool chosen) {
  if (auto tick = checkImageView.lock()) tick->setImage(ui::Image::named(chosen ? kChosenTick : kUnchosenTick));
}

std::string QVTaskTargetCell::rewardText(std::string_view coin) {
  // The coin text is joined as it came, so a coin of "5" gives "完成目标 +5".
  return "完成目标 +" + std::string(coin);
}

QVTaskTargetCell::~QVTaskTargetCell() = default;
