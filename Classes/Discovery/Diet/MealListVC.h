#pragma once
// The recipe and soup lists of the diet plan ("应季食单", "汤粥补水"): one partner scene
// document shown as its picture over one section per list; a row opens the dish page for that
// item.
#include "Discovery/Diet/DietListPage.h"

class MealListVC : public DietListPage {
 public:
  MealListVC();
  ~MealListVC() override;

  void loadView() override;

 protected:
  void registerCell(ui::TableView& table) override;
  void openItem(ui::TableView& table, const ui::IndexPath& ip, const DietScene::List& list,
                const DietScene::Item& item) override;
};
