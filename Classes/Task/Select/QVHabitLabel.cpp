/*
 * Works out a habit chip's width from its name, and maps the label reply's lid, lcolor and lname
 * keys onto the fields.
 */
#include "Task/Select/QVHabitLabel.h"

#include "ui/Font.h"
#include "ui/Label.h"

double QVHabitLabel::itemWidth() const {
  return ui::textSize(lname, ui::Font::system(14), {1e9, 30}).width + 20;
}

const fnd::Fields<QVHabitLabel>& QVHabitLabel::mapping() {
  using M = QVHabitLabel;
  static const fnd::Fields<M> fields{
      {"lid", &M::lid},
      {"lcolor", &M::lcolor},
      {"lname", &M::lname},
  };
  return fields;
}
