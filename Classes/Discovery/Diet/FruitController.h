#pragma once
// The fruit and meat lists of the diet plan ("水果超人", "无肉不欢"): one partner scene document
// shown as its picture over one section per list; a row opens the food page for that item.
#include "Discovery/Diet/DietListPage.h"

class FruitController : public DietListPage {
 public:
  FruitController();
  ~FruitController() override;

  void loadView() override;

 protected:
  void registerCell(ui::TableView& table) override;
  void openItem(ui::TableView& table, const ui::IndexPath& ip, const DietScene::List& list,
                const DietScene::Item& item) override;
};
