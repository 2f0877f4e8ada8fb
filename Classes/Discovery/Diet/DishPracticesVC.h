#pragma once
// The dish page of a recipe or soup: the dish's picture, its title and introduction, its
// ingredients ("准备", each opening its ingredient page) with the notes on them below, and the
// preparation steps ("制作方法"). Shows the item it is given; sends nothing itself.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Discovery/Diet/DietScene.h"
#include "foundation/Json.h"
#include "ui/Nib.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {
class ImageView;
class Label;
class TableViewHeightCache;
}  // namespace ui

class DishPracticesVC : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  DishPracticesVC();
  ~DishPracticesVC() override;

  // The scene item (its "itemContent" in the dish form), set by the opener before the push.
  void setDishDict(fnd::Json item) { dishDict_ = std::move(item); }
  const fnd::Json& dishDict() const { return dishDict_; }

  // The three sections' material, made when the view loads.
  struct Sections {
    std::string title, introduction;
    std::vector<DietScene::FoodItem> foodItems;  // into the item's content
    std::vector<std::string> steps;
  };
  const Sections& dietArray() const { return sections_; }

  // The notes under the ingredients and their measured height.
  std::string notesText() const;
  double notesHeight() const;
  std::shared_ptr<ui::ImageView> headerImage() const { return headerImage_; }
  ui::TableViewHeightCache& heightCache() { return *heights_; }

  void loadView() override;
  void viewDidLoad() override;

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::string titleForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForFooterInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static std::vector<ui::NibObject> buildView(ui::Responder* owner);

  enum Section { kIntroduction = 0, kIngredients = 1, kSteps = 2 };
  static constexpr double kHeaderHeight = 150;
  static constexpr double kSectionTitleHeight = 40;
  static constexpr double kNoHeight = 0.1;
  static constexpr double kNotesFontSize = 14;

 private:
  // Fills a cell of the row; `numbered` steps for the template that measures the steps row.
  void configure(ui::TableViewCell& cell, const ui::IndexPath& ip, bool numbered, bool loadImages);
  static const char* identifierFor(int section);

  std::shared_ptr<ui::TableView> dishTable;  // outlet
  fnd::Json dishDict_;
  fnd::Json foodDic_;  // the item's content (an object, empty when it has none)
  Sections sections_;
  std::shared_ptr<ui::ImageView> headerImage_;
  std::unique_ptr<ui::TableViewHeightCache> heights_;
};
