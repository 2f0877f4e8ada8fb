/*
 * Binds the ingredient page to its "IngredientsVC" interface file and hands the detail page the
 * FoodItem's "imageUrl" as its picture.
 */
#include "Discovery/Diet/IngredientsVC.h"

IngredientsVC::IngredientsVC() = default;
IngredientsVC::~IngredientsVC() = default;

BEXO_NIB(IngredientsVC) { return IngredientsVC::buildView(owner); }

void IngredientsVC::loadView() { ui::Nib::loadView(*this, "IngredientsVC"); }

std::string IngredientsVC::picture() const { return DietScene::text(ingredDict_, "imageUrl"); }
