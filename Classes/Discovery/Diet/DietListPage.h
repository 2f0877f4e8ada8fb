#pragma once
// What the partner's two list pages share: one scene document shown as its picture over one
// section per list, 80-point rows of DietListCell; the pages differ in what a row opens.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Discovery/Diet/DietScene.h"
#include "foundation/Json.h"
#include "ui/Nib.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {
class ImageView;
}

class DietListPage : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  ~DietListPage() override;

  // The scene document, set by the opener before the push.
  void setCondic(fnd::Json doc);
  const fnd::Json& condic() const { return condic_; }
  // The document's lists, read on first use and kept.
  const std::vector<DietScene::List>& listArray();

  std::weak_ptr<ui::TableView> conTable;  // outlet
  // The picture at the head of the table.
  std::shared_ptr<ui::ImageView> headerImage() const { return headerImage_; }

  void viewDidLoad() override;

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::string titleForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  // The table and its outlet, as the pages' interface files lay them out.
  static std::vector<ui::NibObject> buildView(ui::Responder* owner);
  // A white page of the screen's size filled by one plain table, the outlet `outlet`: the layout
  // of the partner's table pages.
  static std::pair<std::shared_ptr<ui::View>, std::shared_ptr<ui::TableView>> tablePage(std::string outlet);
  // A `height`-point header over `table` showing the picture at `url` (when there is one), filled
  // and clipped.
  static std::shared_ptr<ui::ImageView> setPictureHeader(ui::TableView& table, double height, const std::string& url);

  static constexpr const char* kCellIdentifier = "DietListCell";
  static constexpr double kHeaderHeight = 150;
  static constexpr double kRowHeight = 80;
  static constexpr double kSectionHeaderHeight = 40;

 protected:
  DietListPage() = default;
  virtual void registerCell(ui::TableView& table) = 0;
  virtual void openItem(ui::TableView& table, const ui::IndexPath& ip, const DietScene::List& list,
                        const DietScene::Item& item) = 0;

 private:
  const DietScene::Item* itemAt(const ui::IndexPath& ip);

  fnd::Json condic_;
  std::optional<std::vector<DietScene::List>> lists_;
  std::shared_ptr<ui::ImageView> headerImage_;
};
