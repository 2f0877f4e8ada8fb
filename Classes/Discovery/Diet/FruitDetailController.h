#pragma once
// The food page ("食材详情") of one fruit or meat item: its picture, and the tags and properties
// of its content with their icons. Opened from the fruit and meat lists.
#include "Discovery/Diet/FoodDetailPage.h"

class FruitDetailController : public FoodDetailPage {
 public:
  FruitDetailController();
  ~FruitDetailController() override;

  // The scene item (its "itemContent" in the food form), set by the opener before the push.
  void setDetailDict(fnd::Json item) { detailDict_ = std::move(item); }
  const fnd::Json& detailDict() const { return detailDict_; }

  void loadView() override;
  static std::vector<ui::NibObject> buildView(ui::Responder* owner) { return FoodDetailPage::buildView(owner, "tableView"); }

 protected:
  std::shared_ptr<ui::TableView> table() const override { return tableView.lock(); }
  void setTable(const std::shared_ptr<ui::TableView>& t) override { tableView = t; }
  std::string picture() const override;
  const fnd::Json& food() const override;

 private:
  std::weak_ptr<ui::TableView> tableView;  // outlet
  fnd::Json detailDict_;
};
