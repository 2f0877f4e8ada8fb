/*
 * Builds the day cell in code under the nib name "QVThreeMealsCell" and redraws its bars each time
 * a record is set. The old bars are removed first. Then each meal whose value is 1 gets a 7-wide
 * bar in its own colour, stored in the next free slot.
 */
#include "Task/CheckIn/QVThreeMealsCell.h"

#include <nlohmann/json.hpp>

#include "Core/QVPalette.h"
#include "Task/CheckIn/QVCheckInColors.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Nib.h"

BEXO_NIB(QVThreeMealsCell) {
  auto cell = std::make_shared<QVThreeMealsCell>(ui::Rect{0, 0, 50, 120});
  cell->setBackgroundColor(ui::Color::clear());
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 100, 50, 18}), "cellMealsLabel");
  label->setFont(ui::Font::system(11));
  label->setTextColor(QVPalette::kTextHint);
  label->setTextAlignment(ui::TextAlignment::Center);
  cell->contentView()->addSubview(label);
  cell->cellMealsLabel = label;
  return {cell};
}

QVThreeMealsCell::~QVThreeMealsCell() = default;

bool QVThreeMealsCell::mealDone(const fnd::Json* record, const char* key) {
  return record && std::to_string(fnd::intValue(*record, key)) == "1";
}

void QVThreeMealsCell::setCellMealsDict(const fnd::Json* record) {
  cellMealsDict_ = record ? *record : fnd::Json();
  for (auto* bar : {&mealsLayerOne, &mealsLayerTwo, &mealsLayerThree}) {
    if (*bar) (*bar)->removeFromSuperlayer();
    bar->reset();
  }
  static const struct {
    const char* key;
    ui::Color colour;
  } kMeals[] = {{"f", QVCheckInColors::kBreakfast}, {"s", QVCheckInColors::kLunch}, {"t", QVCheckInColors::kDinner}};
  std::shared_ptr<ui::ShapeLayer>* slots[] = {&mealsLayerOne, &mealsLayerTwo, &mealsLayerThree};
  const double H = bounds().height();
  int drawn = 0;
  for (const auto& meal : kMeals) {
    if (!mealDone(record, meal.key)) continue;
    auto bar = std::make_shared<ui::ShapeLayer>();
    // Bars stack upward without gaps. In a 120-high cell with only lunch and dinner done, lunch
    // starts at y 76 and dinner at y 50, and mealsLayerThree stays null.
    bar->setPath(ui::BezierPath::rect({21, H - 44 - 26.0 * drawn, 7, 26}));
    bar->setFillColor(meal.colour);
    addSublayer(bar);
    *slots[drawn++] = std::move(bar);
  }
}
