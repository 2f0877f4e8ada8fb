#pragma once
// The praisers list ("赞") of one post: every user who praised it, page by page ("pn" "0" first,
// then 1, 2, … from the list-end footer). A row opens that user's trends page. A failed page says
// "网络不给力..." (a refusal its "msg") and changes nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "Circle/Model/QVPraiseModel.h"
#include "ui/TableViewController.h"

namespace ui {
class RefreshFooter;
}

class QVPraiseController : public ui::TableViewController {
 public:
  QVPraiseController();

  // The post whose praisers are listed.
  void setMid(int64_t v) { mid_ = v; }

  // The praisers shown, one row each.
  const std::vector<std::shared_ptr<QVPraiseModel>>& praiseArray() const { return praiseArray_; }

  void viewDidLoad() override;

  void requestPraiseData();
  void requestMorePraiseData();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void willDisplayCell(ui::TableView* tableView, ui::TableViewCell* cell, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  static constexpr const char* kPraisePath = "/rest/3.0/message/praise/";
  static constexpr const char* kReuseIdentifier = "praiseCell";

 private:
  // With no praisers shown: what was said over "点击重试" under the list, which asks again.
  void firstPageFailed(const std::string& said);
  std::shared_ptr<ui::RefreshFooter> footer_;
  int64_t mid_ = 0;
  std::vector<std::shared_ptr<QVPraiseModel>> praiseArray_;
  // The last page asked for with a number after the first.
  int page_ = 0;
};
