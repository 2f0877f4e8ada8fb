/*
 * Supplies FoodDetailPage's sources from the item: the picture from its "imageUrl" and the tags
 * and properties from its "itemContent" object.
 */
#include "Discovery/Diet/FruitDetailController.h"

FruitDetailController::FruitDetailController() = default;
FruitDetailController::~FruitDetailController() = default;

BEXO_NIB(FruitDetailController) { return FruitDetailController::buildView(owner); }

void FruitDetailController::loadView() { ui::Nib::loadView(*this, "FruitDetailController"); }

std::string FruitDetailController::picture() const { return DietScene::text(detailDict_, "imageUrl"); }

const fnd::Json& FruitDetailController::food() const { return DietScene::object(detailDict_, "itemContent"); }
