#pragma once
// The ingredient page ("食材详情") of one FoodItem of a dish: its picture, its tags and its
// properties with their icons. Opened from the dish page.
#include "Discovery/Diet/FoodDetailPage.h"

class IngredientsVC : public FoodDetailPage {
 public:
  IngredientsVC();
  ~IngredientsVC() override;

  // The FoodItem, set by the opener before the push.
  void setIngredDict(fnd::Json item) { ingredDict_ = std::move(item); }
  const fnd::Json& ingredDict() const { return ingredDict_; }

  void loadView() override;
  static std::vector<ui::NibObject> buildView(ui::Responder* owner) { return FoodDetailPage::buildView(owner, "foodTable"); }

 protected:
  std::shared_ptr<ui::TableView> table() const override { return foodTable; }
  void setTable(const std::shared_ptr<ui::TableView>& t) override { foodTable = t; }
  std::string picture() const override;
  const fnd::Json& food() const override { return ingredDict_; }

 private:
  std::shared_ptr<ui::TableView> foodTable;  // outlet
  fnd::Json ingredDict_;
};
