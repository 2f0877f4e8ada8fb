#pragma once
// What the ingredient page and the food page share: one section of a picture row, one row per
// FoodTag and one row per property with its icon, rows built once when the view loads. They
// differ only in where they read the picture, the tags and the properties.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Discovery/Diet/DietScene.h"
#include "foundation/Json.h"
#include "ui/Nib.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {
class TableViewHeightCache;
}

class FoodDetailPage : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  ~FoodDetailPage() override;

  struct Row {
    enum class Kind { Picture, Tag, Property } kind;
    std::string picture;           // Picture
    DietScene::FoodTag tag;        // Tag
    DietScene::Property property;  // Property
  };
  // The source's tags as shown, in order.
  const std::vector<DietScene::FoodTag>& tags() const { return foodTag_; }
  ui::TableViewHeightCache& heightCache() { return *heights_; }

  void viewDidLoad() override;

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kTitle = "食材详情";

 protected:
  FoodDetailPage();
  // The page's root view holding its table, made the outlet `outletName`.
  static std::vector<ui::NibObject> buildView(ui::Responder* owner, const char* outletName);
  virtual std::shared_ptr<ui::TableView> table() const = 0;
  virtual void setTable(const std::shared_ptr<ui::TableView>& table) = 0;
  // Where the rows come from: the picture address and the object holding tags and properties.
  virtual std::string picture() const = 0;
  virtual const fnd::Json& food() const = 0;

 private:
  // Builds the tags and the rows from the source; run once, at the end of viewDidLoad.
  void reconstructionRrray();
  // `measured`: the template's styling of a tag title rather than the shown one's.
  void configure(ui::TableViewCell& cell, const Row& row, bool measured, bool loadImages);
  static const char* identifierFor(const Row& row);

  std::vector<DietScene::FoodTag> foodTag_;
  std::vector<Row> foodArray_;
  std::vector<std::string> imageArray_;
  std::unique_ptr<ui::TableViewHeightCache> heights_;
};
