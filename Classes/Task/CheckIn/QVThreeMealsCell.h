#pragma once
// The day cell of the three-meals strip, laid out by its interface file ("QVThreeMealsCell"): the
// day's label under a small stack of bars, one for each meal photographed that day (breakfast
// ffc11b, lunch fe9814, dinner fe7214), stacked upwards from one base without gaps.
#include <memory>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "ui/CollectionViewCell.h"

namespace ui {
class Label;
class ShapeLayer;
}  // namespace ui

class QVThreeMealsCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;
  ~QVThreeMealsCell() override;

  std::weak_ptr<ui::Label> cellMealsLabel;

  // The day's record (none for a day without one): the bars of the meals it counts, the old
  // bars removed first.
  void setCellMealsDict(const fnd::Json* record);
  const fnd::Json& cellMealsDict() const { return cellMealsDict_; }

  // The bars in drawing order (null past the last drawn).
  std::shared_ptr<ui::ShapeLayer> mealsLayerOne, mealsLayerTwo, mealsLayerThree;

  // A meal counts when its value ("f", "s", "t") reads as the integer 1.
  static bool mealDone(const fnd::Json* record, const char* key);

 private:
  fnd::Json cellMealsDict_;
};
