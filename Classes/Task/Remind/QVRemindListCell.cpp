/*
 * Builds the reminder-list row from its interface-file recipe and fills it from a QVRemindModel.
 * The switch's value-changed action is sent to the cell itself, which passes itself and the new
 * state to its delegate. The cell holds its record strongly and its subviews weakly. A reused cell
 * is pointed at another reminder by calling setRemind again.
 */
#include "Task/Remind/QVRemindListCell.h"

#include "Core/QVPalette.h"
#include "foundation/Json.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/Switch.h"

#include <nlohmann/json.hpp>

BEXO_NIB(QVRemindListCell) {
  const double W = 375, H = 75;
  auto cell = std::make_shared<QVRemindListCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{20, 12, 200, 30}), "timeLabel");
  time->setFont(ui::Font::system(26));
  time->setTextColor(QVPalette::kTextPrimary);
  cell->contentView()->addSubview(time);

  auto week = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{20, 44, W - 120, 20}), "weekLabel");
  week->setFont(ui::Font::system(13));
  week->setTextColor(QVPalette::kTextHint);
  week->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(week);

  auto onOff = ui::Nib::outlet(
      std::make_shared<ui::Switch>(ui::Rect{W - 20 - ui::Switch::kWidth, (H - ui::Switch::kHeight) / 2,
                                            ui::Switch::kWidth, ui::Switch::kHeight}),
      "remindSwitch");
  onOff->setOnTintColor(QVPalette::kAccent);
  onOff->setAutoresizingMask(ui::FlexibleLeftMargin);
  // The target is the cell, not the list, so the action can tell which record was flipped from
  // cell.remind.
  onOff->addTarget(cell, &QVRemindListCell::RemindSwitchCilck, ui::ControlEvents::ValueChanged);
  cell->contentView()->addSubview(onOff);

  // Rows sit apart on the list's grey without the table's separators.
  auto gap = std::make_shared<ui::View>(ui::Rect{0, H - 1, W, 1});
  gap->setBackgroundColor(QVPalette::kBackground);
  gap->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  cell->contentView()->addSubview(gap);

  cell->timeLabel = time;
  cell->weekLabel = week;
  cell->remindSwitch = onOff;
  return {cell};
}

void QVRemindListCell::setRemind(std::shared_ptr<QVRemindModel> model) {
  remind = std::move(model);
  // A null record is stored, but the texts and the switch keep what they last showed.
  if (!remind) return;
  if (auto label = timeLabel.lock()) label->setText(remind->time());
  if (auto label = weekLabel.lock()) label->setText(remind->daysChinese());
  // The status goes through the JSON helpers before the compare, so the switch reads it as a
  // number.
  if (auto onOff = remindSwitch.lock()) onOff->setOn(fnd::intValue(fnd::Json(remind->status)) == 1);
}

void QVRemindListCell::RemindSwitchCilck(ui::Switch* sender) {
  // A null sender reports nothing.
  if (!sender) return;
  // Nothing happens once the delegate is gone.
  if (auto d = delegate.lock()) d->remindListCellDidSwitch(*this, sender->isOn());
}
